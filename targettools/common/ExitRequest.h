// The exit request to a running application's control port: one "commandDaemon" message with the
// command "exit", framed as four decimal digits of its length and the text. The caller learns whether
// the connection was made and whether the request went out.
//
// Calling order: ConnectControlPort; only when it gives 1, SendExitRequest.
#pragma once

#include "net/winsock.h"

#include <cstddef>

// The control socket: INVALID_SOCKET until a connection is attempted; it keeps the last socket made.
extern SOCKET g_controlSocket;
// How long SendExitRequest gives the application after sending (2000 ms; tests shorten it).
extern int g_exitRequestWaitMs;

// 1 when the text is four dot-separated decimal parts below 256 (an empty part is 0), with the bytes
// stored in address; 0 otherwise (address untouched).
int ParseDottedQuad(const char* text, unsigned char address[4]);
// 1 when the text is a dotted quad or a host name that resolves (its first address), else 0.
int ResolveHostAddress(const char* text, unsigned char address[4]);
// 1 when connected to g_toolOptions' port (low 16 bits) on its -ip host; no attempt for a port <= 0.
// The connection is given 5000 ms, or the milliseconds of VESKELHY_EXIT_CONNECT_MS.
int ConnectControlPort();
// Sends the exit request on the control socket, waits, and closes it: true when the whole request
// went out (callers that report nothing may ignore it).
bool SendExitRequest();

// Frames text as "%04d%s" into frame (frameSize bytes, the terminating zero included): the framed
// length, or -1 when the text needs more than four digits of length or does not fit.
int FrameMessage(const char* text, int length, char* frame, std::size_t frameSize);
// Builds the framed exit request into frame: its length (47), or -1.
int BuildExitRequest(char* frame, std::size_t frameSize);
