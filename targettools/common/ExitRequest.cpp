/*
 * Opens a TCP connection to the port and host of the global tool options and sends one framed exit
 * request over it. ConnectControlPort leaves the connected socket in g_controlSocket, from which
 * SendExitRequest takes it, so the two share state and run in that order. Host text is tried as a
 * dotted quad before any name lookup. Failures come back only as return values; nothing is
 * printed.
 */
#include "common/ExitRequest.h"

#include "common/RtsMessage.h"
#include "common/ToolOptions.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

SOCKET g_controlSocket = INVALID_SOCKET;
int g_exitRequestWaitMs = 2000;

namespace {

constexpr int kMessageCapacity = 256;
constexpr std::size_t kFrameSize = 256;
constexpr int kMaxFramedLength = 9999; // four decimal digits
constexpr int kConnectLimitMs = 5000;

// Connects within the limit (VESKELHY_EXIT_CONNECT_MS): an application that never completes the
// handshake must not hold the tool. The socket is blocking again afterwards.
bool ConnectWithinLimit(SOCKET s, const sockaddr_in& address) {
    u_long nonBlocking = 1;
    if (s >= FD_SETSIZE || ioctlsocket(s, FIONBIO, &nonBlocking) == SOCKET_ERROR) {
        return false;
    }
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == SOCKET_ERROR) {
        if (WSAGetLastError() != WSAEWOULDBLOCK) {
            return false;
        }
        const int limitMs = EnvironmentMilliseconds("VESKELHY_EXIT_CONNECT_MS", kConnectLimitMs);
        // Split into seconds and microseconds: 1500 ms becomes {1, 500000}.
        const timeval limit{limitMs / 1000, (limitMs % 1000) * 1000};
        fd_set writable;
        fd_set failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(s, &writable);
        FD_SET(s, &failed);
        int error = 0;
        int length = sizeof error;
        // select gives 0 when the limit runs out. A refused attempt can wake it too, so SO_ERROR
        // has the last word: only 0 there means connected.
        if (select(0, nullptr, &writable, &failed, &limit) <= 0 ||
            getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) == SOCKET_ERROR || error != 0) {
            return false;
        }
    }
    u_long blocking = 0;
    return ioctlsocket(s, FIONBIO, &blocking) != SOCKET_ERROR;
}

} // namespace

int ParseDottedQuad(const char* text, unsigned char address[4]) {
    if (text == nullptr) {
        return 0;
    }
    // Parts collect here first, so a text that fails halfway leaves the caller's address
    // untouched.
    unsigned char bytes[4] = {};
    int parts = 0;
    int value = 0;
    for (const char* p = text;; ++p) {
        if (*p >= '0' && *p <= '9') {
            value = value * 10 + (*p - '0');
            // Checked after every digit, so a long run of digits is rejected before value can
            // overflow: "256" fails at 25 * 10 + 6.
            if (value > 255) {
                return 0;
            }
        } else if (*p == '.') {
            // parts counts the dots seen. A fourth one, as in "1.2.3.4.5", is refused here, which
            // also keeps the index below 3; the last part is stored at the terminating zero.
            if (parts == 3) {
                return 0;
            }
            bytes[parts++] = static_cast<unsigned char>(value);
            value = 0;
        } else if (*p == '\0') {
            if (parts != 3) {
                return 0;
            }
            bytes[3] = static_cast<unsigned char>(value);
            std::memcpy(address, bytes, sizeof bytes);
            return 1;
        } else {
            return 0;
        }
    }
}

int ResolveHostAddress(const char* text, unsigned char address[4]) {
    if (text == nullptr) {
        return 0;
    }
    if (ParseDottedQuad(text, address) == 1) {
        return 1;
    }
    // The hostent belongs to the socket library: it is not freed here, and its bytes are copied
    // out before another lookup can overwrite them.
    const hostent* host = gethostbyname(text);
    if (host == nullptr || host->h_addr_list == nullptr || host->h_addr_list[0] == nullptr) {
        return 0;
    }
    // The lookup gives addresses of its own length; only four bytes fit the address.
    const std::size_t length = host->h_length > 0 && host->h_length < 4 ? host->h_length : 4;
    // Clears the bytes that an address shorter than four would leave unset.
    std::memset(address, 0, 4);
    std::memcpy(address, host->h_addr_list[0], length);
    return 1;
}

// The result alone tells success: after a failed lookup or connect, g_controlSocket still holds
// the closed socket's value.
int ConnectControlPort() {
    const ToolOptions& options = g_toolOptions;
    if (options.port <= 0) {
        return 0;
    }
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0) {
        return 0;
    }
    if (LOBYTE(data.wVersion) != 1 || HIBYTE(data.wVersion) != 1) {
        WSACleanup();
        return 0;
    }
    g_controlSocket = socket(AF_INET, SOCK_STREAM, 0);
    if (g_controlSocket == INVALID_SOCKET) {
        return 0;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(options.port & 0xffff));
    unsigned char host[4];
    if (ResolveHostAddress(options.ip.c_str(), host) != 1) {
        closesocket(g_controlSocket);
        return 0;
    }
    // The four bytes already stand in network order, first part first, so they are copied without
    // htonl.
    std::memcpy(&address.sin_addr.s_addr, host, sizeof host);
    if (!ConnectWithinLimit(g_controlSocket, address)) {
        closesocket(g_controlSocket);
        return 0;
    }
    return 1;
}

int FrameMessage(const char* text, int length, char* frame, std::size_t frameSize) {
    // The frame needs four digits, the text and a zero: with 256 bytes, 251 characters fit (251 +
    // 4 < 256) and 252 do not.
    if (text == nullptr || frame == nullptr || length < 0 || length > kMaxFramedLength ||
        static_cast<std::size_t>(length) + 4 >= frameSize) {
        return -1;
    }
    std::snprintf(frame, frameSize, "%04d", length);
    // Overwrites the zero that snprintf put after the digits, hence the new one below.
    std::memcpy(frame + 4, text, static_cast<std::size_t>(length));
    frame[length + 4] = '\0';
    return length + 4;
}

int BuildExitRequest(char* frame, std::size_t frameSize) {
    char text[kMessageCapacity + 1];
    RtsMessageBuffer buffer;
    buffer.size = kMessageCapacity;
    buffer.text = text;
    const RtsIntStrPair pair{-1, ""};
    const char* command = "exit";
    if (BuildCommandDaemon(&buffer, &pair, &command) != kRtsOk) {
        return -1;
    }
    // position serves as the text's length: 43 characters give the prefix "0043" and a frame of
    // 47.
    return FrameMessage(text, buffer.position, frame, frameSize);
}

bool SendExitRequest() {
    if (g_controlSocket == INVALID_SOCKET) {
        return false;
    }
    char frame[kFrameSize];
    const int length = BuildExitRequest(frame, sizeof frame);
    // A failed build (-1) never reaches send, and a partial send counts as failure.
    const bool sent = length > 0 && send(g_controlSocket, frame, length, 0) == length;
    if (sent) {
        // The pause comes before the close, so the application has time to read the request while
        // the connection is still open.
        std::this_thread::sleep_for(std::chrono::milliseconds(g_exitRequestWaitMs));
    }
    closesocket(g_controlSocket);
    return sent;
}
