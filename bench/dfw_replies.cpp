// bench_dfw_replies: how much memory the target tools take to read the longest replies the
// debugger-framework client accepts (a little under its 16 MiB bound).
//
//   bench_dfw_replies [--mib N]     (default 15)
//
// Each shape of reply is served by the simulated debugger-framework server (dfwsim) to a tool run in
// a process of its own, once with N MiB of the shape and once with none; the tool's peak
// resident memory is the figure, and the growth per byte of reply is the difference of the two over
// the reply's size. The shapes: procpilot spawning an RTP whose listing holds N MiB of attribute
// tokens; dbgpilot clearing a breakpoint behind N MiB of breakpoint records; procpilot reading N MiB
// of console records, and one line of N MiB, before the result of its continue.
#include "dbgpilot/dbgpilot.h"

#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// A reply of a head, a unit repeated to the size asked for, and a tail (its prompt included).
struct Shape {
    const char* name;
    const char* prefix; // the command whose reply is long
    const char* head;
    const char* unit;
    const char* tail;
    std::vector<std::string> (*command)(const fs::path&); // the tool's run
};

std::vector<std::string> Procpilot(const fs::path& dir) {
    return {(dir / "procpilot").string(), "-X", "-server", "ts", "-cpu", "ppc", "-exe", "/tgt/app.vxe"};
}

std::vector<std::string> Dbgpilot(const fs::path& dir) {
    return {(dir / "bench_dfw_replies").string(), "--dbgpilot", (dir / "dbgpilot.so").string()};
}

const Shape kShapes[] = {
    {"attribute tokens", "-wrs-info-retrieve", "^done,results=[i=[Attributes=[\"2\",\"0x2a5c0\"", ",a",
     "]]]\n(gdb)\n", Procpilot},
    {"breakpoint records", "-break-list", "^done,BreakpointTable={body=[", "bkpt=",
     "bkpt={number=\"1\",file=\"a.c\",line=\"10\"}]}\n(gdb)\n", Dbgpilot},
    {"console records", "-exec-continue", "", "~\"\"\n", "^running\n(gdb)\n", Procpilot},
    {"one long line", "-exec-continue", "^running,x=\"", "x", "\"\n(gdb)\n", Procpilot},
};

// A text as it stands inside a JSON string.
std::string JsonText(const std::string& text) {
    std::string quoted = nlohmann::json(text).dump();
    return quoted.substr(1, quoted.size() - 2);
}

// Writes dfwsim's script with the shape's reply of about the size; gives the reply's size. The reply
// is written a unit at a time: this process stays small, and so does the floor it leaves under the
// peak of the processes it starts.
std::size_t WriteScript(const fs::path& file, const Shape& shape, std::size_t bytes) {
    std::ofstream out(file);
    out << "{\"rules\": [{\"prefix\": \"" << shape.prefix << "\", \"replies\": [\"" << JsonText(shape.head);
    const std::string unit = JsonText(shape.unit);
    const std::size_t unitSize = std::strlen(shape.unit);
    std::size_t size = std::strlen(shape.head) + std::strlen(shape.tail);
    for (std::size_t written = 0; written < bytes; written += unitSize)
        out << unit;
    size += (bytes + unitSize - 1) / unitSize * unitSize;
    out << JsonText(shape.tail) << "\"]}]}";
    return size;
}

// The child's side of the breakpoint shape: a session started, a breakpoint set and cleared.
int RunDbgpilot(const char* library) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    auto create = reinterpret_cast<decltype(&tcCreateDebugSession)>(dlsym(handle, "tcCreateDebugSession"));
    auto initialize =
        reinterpret_cast<decltype(&tcInitializeDebugger)>(dlsym(handle, "tcInitializeDebugger"));
    auto start = reinterpret_cast<decltype(&tcStartDebugger)>(dlsym(handle, "tcStartDebugger"));
    auto set = reinterpret_cast<decltype(&tcSetBreakpointInFile)>(dlsym(handle, "tcSetBreakpointInFile"));
    auto clear = reinterpret_cast<decltype(&tcClearBreakpoint)>(dlsym(handle, "tcClearBreakpoint"));
    auto destroy = reinterpret_cast<decltype(&tcDestroyDebugSession)>(dlsym(handle, "tcDestroyDebugSession"));
    DebugSession* session = create("ts", nullptr, "", nullptr, 0);
    initialize(session, "/tgt/app.vxe");
    const int started = start(session, nullptr);
    const unsigned id = set(session, "a.c", 9);
    const int cleared = clear(session, id);
    destroy(session);
    std::printf("start %d, breakpoint %u, clear %d\n", started, id, cleared);
    return 0;
}

pid_t Spawn(const std::vector<std::string>& command, posix_spawn_file_actions_t* actions) {
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0) {
        std::perror(argv[0]);
        return -1;
    }
    return pid;
}

// The simulated server of a script in a process of its own: its process id and port.
std::pair<pid_t, std::string> StartServer(const fs::path& dir, const fs::path& script, int& output) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {-1, ""};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const pid_t pid = Spawn({(dir / "dfwsim").string(), "--script", script.string()}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    output = pipeFds[0];
    // "dfwsim: listening on 127.0.0.1:PORT"
    std::string line;
    char c;
    while (read(output, &c, 1) == 1 && c != '\n')
        line += c;
    return {pid, line.substr(line.rfind(':') + 1)};
}

struct Run {
    long peakKiB = 0;
    std::string firstLine;
};

// Runs the tool against the server of the script; its peak resident memory and first output line.
Run RunMeasured(const fs::path& dir, const Shape& shape, const fs::path& script, const fs::path& work) {
    Run run;
    int serverOutput = -1;
    const auto [server, port] = StartServer(dir, script, serverOutput);
    if (server < 0 || port.empty())
        return run;
    const fs::path stateFile = work / "state.json";
    std::ofstream(stateFile) << nlohmann::json{
        {"servers", {{"ts", nlohmann::json::object()}}},
        {"registry",
         {{{"name", "dfw"},
           {"type", "dfwserver"},
           {"key", "dfwserver.miport;" + port + ";hostip;127.0.0.1"}}}}};
    setenv("WTXSIM_STATE", stateFile.c_str(), 1);
    const fs::path outFile = work / "out.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addclose(&actions, serverOutput);
    const pid_t tool = Spawn(shape.command(dir), &actions);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (tool > 0 && wait4(tool, &status, 0, &usage) == tool)
        run.peakKiB = usage.ru_maxrss;
    kill(server, SIGTERM);
    waitpid(server, &status, 0);
    close(serverOutput);
    std::ifstream out(outFile);
    std::getline(out, run.firstLine);
    return run;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--dbgpilot") == 0)
        return RunDbgpilot(argv[2]);
    std::size_t mib = 15;
    if (argc == 3 && std::strcmp(argv[1], "--mib") == 0)
        mib = std::strtoul(argv[2], nullptr, 10);
    else if (argc != 1) {
        std::fprintf(stderr, "usage: bench_dfw_replies [--mib N]\n");
        return 2;
    }
    const fs::path dir = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path work = fs::temp_directory_path() / ("bench_dfw_replies." + std::to_string(getpid()));
    fs::create_directories(work);
    std::printf("%-20s %10s %12s %12s %10s  %s\n", "shape", "reply MiB", "peak MiB", "empty MiB", "per byte",
                "first line");
    for (const Shape& shape : kShapes) {
        Run runs[2];
        std::size_t replyBytes = 0;
        for (int i = 0; i < 2; ++i) {
            const fs::path script = work / "script.json";
            const std::size_t size = WriteScript(script, shape, i == 0 ? mib << 20 : 0);
            if (i == 0)
                replyBytes = size;
            runs[i] = RunMeasured(dir, shape, script, work);
        }
        const double growth = double(runs[0].peakKiB - runs[1].peakKiB) * 1024 / double(replyBytes);
        std::printf("%-20s %10.1f %12.1f %12.1f %10.2f  %s\n", shape.name, replyBytes / 1048576.0,
                    runs[0].peakKiB / 1024.0, runs[1].peakKiB / 1024.0, growth,
                    runs[0].firstLine.substr(0, 60).c_str());
    }
    fs::remove_all(work);
    return 0;
}
