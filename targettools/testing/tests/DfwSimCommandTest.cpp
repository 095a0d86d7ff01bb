// The dfwsim command: serves the script it is given and prints every command it receives.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "testing/DfwSim.h"

namespace {

// Reads from fd until the text holds `until` or 5 s pass.
std::string ReadUntil(int fd, const std::string& until, std::string text = {}) {
    char buffer[512];
    // Text handed in by the caller counts toward the match, and the 5 s start anew with each wait.
    // On a time-out or end of stream the partial text is returned, so a failed comparison shows
    // what did arrive.
    while (text.find(until) == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1)
            break;
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, n);
    }
    return text;
}

TEST(DfwSimCommand, ServesAScriptAndPrintsCommands) {
    const char* dir = std::getenv("VHY_BIN_DIR");
    std::string program = std::string(dir ? dir : ".") + "/dfwsim";
    char scriptName[] = "/tmp/dfwsim-script-XXXXXX";
    // mkstemp creates the file and fills in the X's of the array in place. Only the name is needed
    // afterwards, so the descriptor is closed at once.
    close(mkstemp(scriptName));
    std::ofstream(scriptName)
        << R"({"rules": [{"prefix": "-hello", "replies": ["^done,hi=\"1\"\n(gdb)\n"]}]})";

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        execl(program.c_str(), program.c_str(), "--script", scriptName, static_cast<char*>(nullptr));
        // Reached only when execl fails; without it the child would run on as a second copy of the
        // test program.
        _exit(127);
    }
    // The parent has to give up its copy of the write end, or a child that dies early would not
    // show as end of file and ReadUntil would wait out its time.
    close(out[1]);
    std::string printed = ReadUntil(out[0], "\n");
    const std::string banner = "dfwsim: listening on 127.0.0.1:";
    ASSERT_EQ(printed.rfind(banner, 0), 0u) << printed;
    int port = std::atoi(printed.c_str() + banner.size());

    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The greeting is read off first, since its prompt would otherwise end the next ReadUntil
    // before the reply came.
    EXPECT_NE(ReadUntil(fd, "(gdb)\n").find("(gdb)\n"), std::string::npos);
    const std::string command = "-hello there \n";
    ASSERT_EQ(write(fd, command.data(), command.size()), static_cast<ssize_t>(command.size()));
    EXPECT_EQ(ReadUntil(fd, "(gdb)\n"), "^done,hi=\"1\"\n(gdb)\n");
    // The text already read is passed in and then cut off, so only output after the banner is
    // compared.
    EXPECT_EQ(ReadUntil(out[0], "there \n", printed).substr(printed.size()), "< -hello there \n");
    close(fd);

    // SIGTERM is a signal the program waits for, so an exit status of 0 shows that it left main by
    // itself and was not killed.
    kill(pid, SIGTERM);
    int status = -1;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    close(out[0]);
    std::remove(scriptName);
}

// Command lines the server cannot serve end at once with a message that says why.
TEST(DfwSimCommand, RefusesWhatItCannotServe) {
    const char* dir = std::getenv("VHY_BIN_DIR");
    const std::string program = std::string(dir ? dir : ".") + "/dfwsim";
    char folder[] = "/tmp/dfwsim-bad-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string bad = std::string(folder) + "/bad.json";
    std::ofstream(bad) << R"({"rules": [{"replies": ["^done\n"]}]})"; // a rule without its prefix
    // Holds its port until the test ends, so that the case given the same port finds it in use.
    const dfwsim::Server taken(dfwsim::WorkingScript());
    const std::string port = std::to_string(taken.Port());
    // Exit code 2 stands for a command line that does not fit, 1 for a failure after it was read.
    // The message may stand anywhere in the output.
    struct Case {
        std::string arguments;
        int exitCode;
        std::string message;
    } cases[] = {
        {"--port 4x", 2, "dfwsim: the port is a number from 0 to 65535, not \"4x\"\nUsage: dfwsim"},
        {"--port 70000", 2, "dfwsim: the port is a number from 0 to 65535, not \"70000\"\nUsage: dfwsim"},
        {"--port", 2, "dfwsim: --port needs a value\nUsage: dfwsim"},
        {"--verbose", 2, "dfwsim: unknown option \"--verbose\"\nUsage: dfwsim"},
        {"--script " + bad, 1, "dfwsim: " + bad + ": "},
        {"--script " + std::string(folder), 1, "dfwsim: " + std::string(folder) + ": "},
        {"--port " + port, 1, "dfwsim: cannot listen on 127.0.0.1:" + port + ": Address already in use\n"},
        {"--address 10.0.0.1", 1, "listens on loopback addresses only"},
        // Help is no refusal: the usage and what the server does, and no server.
        {"--help", 0, "Usage: dfwsim [--script FILE.json] [--address 127.0.0.x] [--port N]\n\nRuns a "},
    };
    for (const Case& c : cases) {
        // A server that wrongly starts is ended by the time-out.
        FILE* pipe = popen(("timeout 5 '" + program + "' " + c.arguments + " 2>&1").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char buffer[512];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, n);
        // The status is that of the shell, which passes on the exit code of timeout: the program's
        // own, or 124 when the time ran out, which matches no case here.
        const int status = pclose(pipe);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.exitCode) << c.arguments << ": " << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << c.arguments << ": " << output;
    }
    std::remove(bad.c_str());
    rmdir(folder);
}

} // namespace
