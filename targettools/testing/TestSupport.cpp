/*
 * Opens a loopback TCP socket in the constructor and keeps its descriptor, or -1 after a failure,
 * which Received and the destructor test before they use it.
 */
#include "testing/TestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Waits until fd is readable; false when the time passes first.
bool Readable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, timeoutMs) == 1;
}

} // namespace

ControlPort::ControlPort(Mode mode, std::uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    // With port 0 the kernel picks the port, so getsockname has to follow bind for port_ to hold
    // the real number. After a failed step port_ stays 0.
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        (mode == Mode::Listening && listen(fd_, 4) != 0) ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
        return;
    }
    port_ = ntohs(address.sin_port);
}

ControlPort::~ControlPort() {
    if (fd_ >= 0)
        close(fd_);
}

std::string ControlPort::Received(int timeoutMs) {
    std::string received;
    if (fd_ < 0 || !Readable(fd_, timeoutMs))
        return received;
    int peer = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0)
        return received;
    char buffer[256];
    // A recv of 0 means the peer has closed and ends the loop. A quiet spell of timeoutMs ends it
    // too, and what came before is still returned.
    for (ssize_t n; Readable(peer, timeoutMs) && (n = recv(peer, buffer, sizeof buffer, 0)) > 0;)
        received.append(buffer, static_cast<std::size_t>(n));
    close(peer);
    return received;
}

} // namespace testsupport
