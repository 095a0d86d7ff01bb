// Helpers the target tools' tests share: a running application's control port on loopback, beside
// what the tests of every area share (testsupport/Programs.h: the lines of an output, a program run
// as a user runs it).
#pragma once

#include "testsupport/Programs.h"

#include <cstdint>
#include <string>

namespace testsupport {

// A TCP port on the loopback address where a running application would listen for its control
// messages. Listening, it takes one connection and records what arrives; refusing, it only holds the
// port, so that connecting to it is refused.
class ControlPort {
public:
    enum class Mode { Listening, Refusing };
    explicit ControlPort(Mode mode = Mode::Listening, std::uint16_t port = 0); // 0: a free port
    ~ControlPort();
    ControlPort(const ControlPort&) = delete;
    ControlPort& operator=(const ControlPort&) = delete;

    bool Ok() const { return fd_ >= 0; }
    std::uint16_t Port() const { return port_; }
    std::string PortText() const { return std::to_string(port_); }
    // Accepts one connection and reads it until the peer closes: "" when no connection comes within
    // the time; each wait is bounded by it.
    std::string Received(int timeoutMs = 5000);

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

} // namespace testsupport
