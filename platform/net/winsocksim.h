// Controls of the sockets shim for tests: what the library agrees on at start-up, and how often it
// is started.
#pragma once

#include "net/winsock.h"

// The highest version WSAStartup agrees on (default 2.2); below 1.0 every start-up fails.
void WinsockSetHighestVersion(WORD version);
// How many WSAStartup calls are not yet matched by WSACleanup.
int WinsockStartCount();
