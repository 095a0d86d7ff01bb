/*
 * Maps Winsock calls onto POSIX socket calls and keeps the Windows way of reporting failure. The
 * socket wrappers narrow the handle to a descriptor, make the system call and pass its return
 * value through one helper, which stores errno per thread for WSAGetLastError to read later.
 * Arguments that a wrapper refuses itself set the same error without reaching the system. Start-up
 * is only a process-wide count and version, and the socket calls do not check it.
 */
#include "net/winsock.h"
#include "net/winsocksim.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// The real functions, not the renaming macros of the header.
#undef select
#undef gethostbyname

namespace {

WORD g_highestVersion = MAKEWORD(2, 2);
int g_startCount = 0;
thread_local int t_lastError = 0;

// Ranks the major version, held in the low byte, above the minor one: 2.2 gives 514 and 1.2 gives
// 258. Comparing the raw words would put 1.2 (0x0201) above 2.0 (0x0002).
int VersionOrder(WORD version) {
    return LOBYTE(version) * 256 + HIBYTE(version);
}

// INVALID_SOCKET narrows to -1, which the system calls reject as a bad descriptor.
int Fd(SOCKET s) {
    return static_cast<int>(s);
}

// Keeps errno as the thread's last error when a call failed.
int Result(long result) {
    // errno is read at once, before another call can change it. A success leaves the previous
    // error in place.
    if (result < 0) {
        t_lastError = errno;
        return SOCKET_ERROR;
    }
    return static_cast<int>(result);
}

} // namespace

// A refusal is given only as the return value and does not set the last error. data may be null,
// and the start still counts.
int WSAStartup(WORD versionRequested, WSADATA* data) {
    if (VersionOrder(g_highestVersion) < VersionOrder(MAKEWORD(1, 0)) ||
        VersionOrder(versionRequested) < VersionOrder(MAKEWORD(1, 0))) {
        return WSAVERNOTSUPPORTED;
    }
    if (data != nullptr) {
        *data = {};
        data->wVersion = VersionOrder(versionRequested) < VersionOrder(g_highestVersion) ? versionRequested
                                                                                         : g_highestVersion;
        data->wHighVersion = g_highestVersion;
        std::strcpy(data->szDescription, "POSIX sockets");
        std::strcpy(data->szSystemStatus, "Running");
    }
    ++g_startCount;
    return 0;
}

int WSACleanup() {
    if (g_startCount == 0) {
        t_lastError = WSANOTINITIALISED;
        return SOCKET_ERROR;
    }
    --g_startCount;
    return 0;
}

int WSAGetLastError() {
    return t_lastError;
}

void WinsockSetHighestVersion(WORD version) {
    g_highestVersion = version;
}

int WinsockStartCount() {
    return g_startCount;
}

int closesocket(SOCKET s) {
    return Result(::close(Fd(s)));
}

int send(SOCKET s, const void* data, std::size_t length, int flags) {
    // The number of bytes sent comes back as an int, so a larger count could not be reported.
    if (length > INT_MAX) {
        t_lastError = EINVAL;
        return SOCKET_ERROR;
    }
    return Result(::send(Fd(s), data, length, flags | MSG_NOSIGNAL));
}

int recv(SOCKET s, void* data, std::size_t length, int flags) {
    if (length > INT_MAX) {
        t_lastError = EINVAL;
        return SOCKET_ERROR;
    }
    return Result(::recv(Fd(s), data, length, flags));
}

int connect(SOCKET s, const sockaddr* address, int addressLength) {
    int result = Result(::connect(Fd(s), address, static_cast<socklen_t>(addressLength)));
    // Only this errno value is translated; others, such as ECONNREFUSED, stay as they are.
    if (result == SOCKET_ERROR && t_lastError == EINPROGRESS) {
        t_lastError = WSAEWOULDBLOCK;
    }
    return result;
}

int setsockopt(SOCKET s, int level, int name, const void* value, int valueLength) {
    return Result(::setsockopt(Fd(s), level, name, value, static_cast<socklen_t>(valueLength)));
}

int getsockopt(SOCKET s, int level, int name, void* value, int* valueLength) {
    // A negative length would turn into a huge unsigned socklen_t.
    if (valueLength == nullptr || *valueLength < 0) {
        t_lastError = EINVAL;
        return SOCKET_ERROR;
    }
    socklen_t length = static_cast<socklen_t>(*valueLength);
    int result = Result(::getsockopt(Fd(s), level, name, value, &length));
    *valueLength = static_cast<int>(length);
    return result;
}

int ioctlsocket(SOCKET s, long command, u_long* argument) {
    if (command != static_cast<long>(FIONBIO) || argument == nullptr) {
        t_lastError = EINVAL;
        return SOCKET_ERROR;
    }
    // F_SETFL replaces the status flags as a set, so the current ones are read first and only
    // O_NONBLOCK is changed.
    const int flags = ::fcntl(Fd(s), F_GETFL);
    if (flags < 0) {
        return Result(flags);
    }
    return Result(::fcntl(Fd(s), F_SETFL, *argument != 0 ? flags | O_NONBLOCK : flags & ~O_NONBLOCK));
}

int WinsockSelect(int, fd_set* readSet, fd_set* writeSet, fd_set* exceptSet, const timeval* timeout) {
    int highest = -1;
    for (const fd_set* set : {readSet, writeSet, exceptSet}) {
        if (set == nullptr) {
            continue;
        }
        // Each scan goes down only to the highest socket found so far: with 5 in the first set and
        // 9 in the second, highest ends at 9 and select gets 10. With no sockets it stays -1 and
        // select gets 0.
        for (int fd = FD_SETSIZE - 1; fd > highest; --fd) {
            if (FD_ISSET(fd, set)) {
                highest = fd;
                break;
            }
        }
    }
    // Linux select writes the time left into its argument, so it is given a copy. A null timeout
    // is passed on as null and waits without limit.
    timeval wait{};
    if (timeout != nullptr) {
        wait = *timeout;
    }
    return Result(::select(highest + 1, readSet, writeSet, exceptSet, timeout != nullptr ? &wait : nullptr));
}

hostent* WinsockGetHostByName(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    // The empty name stands for the local computer, reached over loopback.
    return ::gethostbyname(*name == '\0' ? "localhost" : name);
}
