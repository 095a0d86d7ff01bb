// Helpers the target tools' tests share: the lines of an output, a program run as a user runs it,
// and a running application's control port on loopback.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using Lines = std::vector<std::string>;

// The lines of a text, without their line ends.
Lines SplitLines(const std::string& text);

// What a program printed on standard output and how it ended.
struct ProgramRun {
    std::string output;
    int status = -1; // the exit status, or -1 when the program did not exit by itself
};

// Runs the program (no shell) with the words, and the environment with the variables added.
ProgramRun RunProgram(const std::string& path, const Lines& words,
                      const std::vector<std::pair<std::string, std::string>>& environment = {});

// The path of a built program or library of the project (from VHY_BIN_DIR).
std::string BuiltFile(const std::string& name);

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
