// Windows Sockets as the target tools use it, over POSIX sockets.
//
// SOCKET is an unsigned handle distinct from int, so the Windows-shaped overloads below (closesocket,
// send, recv, connect, setsockopt) are chosen whenever a SOCKET is passed. Two calls keep their Windows
// names but need Windows behaviour with the POSIX signature, so they are renamed to their shim:
// - select ignores its first argument (the sockets are taken from the sets) and never changes the
//   time-out it is given;
// - gethostbyname answers the empty name with the local computer.
// send always adds MSG_NOSIGNAL: a peer that went away gives an error result, never SIGPIPE.
#pragma once

#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/time.h>

using SOCKET = std::uintptr_t;
typedef unsigned short WORD;
#ifndef MAKEWORD
#define MAKEWORD(low, high) ((WORD)(((unsigned char)(low)) | ((WORD)((unsigned char)(high))) << 8))
#endif
#ifndef LOBYTE
#define LOBYTE(w) ((unsigned char)((w)&0xff))
#endif
#ifndef HIBYTE
#define HIBYTE(w) ((unsigned char)(((w) >> 8) & 0xff))
#endif

constexpr SOCKET INVALID_SOCKET = ~SOCKET(0);
constexpr int SOCKET_ERROR = -1;

// Error codes of WSAStartup and WSAGetLastError that the shim gives itself.
constexpr int WSAEWOULDBLOCK = 10035; // a non-blocking connect that is under way
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;

using u_long = unsigned long;

struct WSADATA {
    WORD wVersion;     // the version the caller is to use
    WORD wHighVersion; // the highest version the library knows
    char szDescription[257];
    char szSystemStatus[129];
};
using LPWSADATA = WSADATA*;

// Starts the library for the process (counted); 0 on success, else WSAVERNOTSUPPORTED. The version
// agreed on is the lower of the version asked for and the highest the library knows.
int WSAStartup(WORD versionRequested, WSADATA* data);
// Ends one start; SOCKET_ERROR (WSANOTINITIALISED) when the library was not started.
int WSACleanup();
// The error of the last failed call of this thread (errno, or the shim's own codes above).
int WSAGetLastError();

// Hold sockets as SOCKET: these overloads are then always the ones chosen. Byte counts are taken as
// std::size_t so that any integer count matches; a count beyond INT_MAX (a negative int) is an error.
int closesocket(SOCKET s);
int send(SOCKET s, const void* data, std::size_t length, int flags);
int recv(SOCKET s, void* data, std::size_t length, int flags);
int connect(SOCKET s, const sockaddr* address, int addressLength);
int setsockopt(SOCKET s, int level, int name, const void* value, int valueLength);
int getsockopt(SOCKET s, int level, int name, void* value, int* valueLength);
// Only FIONBIO: a non-zero argument makes the socket non-blocking, 0 blocking again.
int ioctlsocket(SOCKET s, long command, u_long* argument);

int WinsockSelect(int ignored, fd_set* readSet, fd_set* writeSet, fd_set* exceptSet, const timeval* timeout);
hostent* WinsockGetHostByName(const char* name);
#define select WinsockSelect
#define gethostbyname WinsockGetHostByName
