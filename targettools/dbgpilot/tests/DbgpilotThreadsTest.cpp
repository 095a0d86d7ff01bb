// dbgpilot.so loaded as the host loads it, with debug sessions on several threads at once: each
// session goes through its whole life against the simulated debugger-framework server and the
// target server of this process.
#include "dbgpilot/dbgpilot.h"

#include "testing/DfwSim.h"
#include "testing/TestSupport.h"
#include "wtx/wtxsim.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr int kThreads = 2;
constexpr int kRounds = 15;

struct Exports {
    decltype(&tcCreateDebugSession) create;
    decltype(&tcInitializeDebugger) initialize;
    decltype(&tcSetBreakpointInFile) setBreakpoint;
    decltype(&tcClearBreakpoint) clearBreakpoint;
    decltype(&tcStartDebugger) start;
    decltype(&tcStopDebugger) stop;
    decltype(&tcCleanupDebugger) cleanup;
    decltype(&tcDestroyDebugSession) destroy;
};

template <class F>
F Resolve(void* library, const char* name) {
    return reinterpret_cast<F>(dlsym(library, name));
}

// One session's whole life, rounds times over; the steps that did not give what they should.
std::vector<std::string> RunSessions(const Exports& tc, int rounds) {
    std::vector<std::string> failures;
    auto expect = [&](bool ok, const std::string& step, int round) {
        if (!ok)
            failures.push_back("round " + std::to_string(round) + ": " + step);
    };
    for (int round = 0; round < rounds; ++round) {
        DebugSession* s = tc.create("ts", nullptr, "", nullptr, 0);
        expect(s != nullptr, "create", round);
        if (s == nullptr)
            continue;
        expect(tc.initialize(s, "/tgt/app.vxe") == 0, "initialize", round);
        expect(tc.setBreakpoint(s, "src/a.c", 9) == 1, "breakpoint before the start", round);
        expect(tc.start(s, "one two") == 0, "start", round);
        const unsigned id = tc.setBreakpoint(s, "/src/b.c", 4);
        expect(id == 2, "breakpoint while started", round);
        expect(tc.clearBreakpoint(s, id) == 0, "clear", round);
        expect(tc.stop(s) == 0, "stop", round);
        expect(tc.cleanup(s) == 0, "cleanup", round);
        expect(tc.destroy(s) == 0, "destroy", round);
    }
    return failures;
}

class DbgpilotThreads : public ::testing::Test {
protected:
    void SetUp() override {
        library_ = dlopen(testsupport::BuiltFile("dbgpilot.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        tc_ = {Resolve<decltype(Exports::create)>(library_, "tcCreateDebugSession"),
               Resolve<decltype(Exports::initialize)>(library_, "tcInitializeDebugger"),
               Resolve<decltype(Exports::setBreakpoint)>(library_, "tcSetBreakpointInFile"),
               Resolve<decltype(Exports::clearBreakpoint)>(library_, "tcClearBreakpoint"),
               Resolve<decltype(Exports::start)>(library_, "tcStartDebugger"),
               Resolve<decltype(Exports::stop)>(library_, "tcStopDebugger"),
               Resolve<decltype(Exports::cleanup)>(library_, "tcCleanupDebugger"),
               Resolve<decltype(Exports::destroy)>(library_, "tcDestroyDebugSession")};
        unsetenv("WTXSIM_STATE");
    }
    void TearDown() override {
        unsetenv("WTXSIM_STATE");
        if (!statePath_.empty())
            std::filesystem::remove(statePath_);
        if (library_ != nullptr)
            dlclose(library_);
    }

    // Runs the sessions on their threads at once and checks that each went through every round.
    void RunOnThreads() {
        std::vector<std::vector<std::string>> failures(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] { failures[t] = RunSessions(tc_, kRounds); });
        for (std::thread& thread : threads)
            thread.join();
        for (int t = 0; t < kThreads; ++t)
            EXPECT_EQ(failures[t], std::vector<std::string>{}) << "thread " << t;
        EXPECT_EQ(wtxsim::OpenSessions(), 0u);
        EXPECT_EQ(wtxsim::OpenResults(), 0u);
        // Every RTP created was deleted again: the server holds none.
        int creations = 0, deletions = 0;
        for (const std::string& command : server_->Commands()) {
            creations += command.rfind("-wrs-tos-object-create", 0) == 0;
            deletions += command.rfind("-wrs-tos-object-delete", 0) == 0;
        }
        EXPECT_EQ(creations, kThreads * kRounds);
        EXPECT_EQ(deletions, kThreads * kRounds);
    }

    void* library_ = nullptr;
    Exports tc_{};
    std::unique_ptr<dfwsim::Server> server_ = std::make_unique<dfwsim::Server>(dfwsim::WorkingScript());
    std::filesystem::path statePath_;
};

TEST_F(DbgpilotThreads, TwoSessionsOverTheTargetServerOfTheProcess) {
    ASSERT_NE(library_, nullptr);
    wtxsim::Reset({{"registry", nlohmann::json::array({dfwsim::RegistryEntry(server_->Port())})}});
    RunOnThreads();
}

// The same over a state file, which every call of either session reads and writes.
TEST_F(DbgpilotThreads, TwoSessionsOverAStateFile) {
    ASSERT_NE(library_, nullptr);
    statePath_ =
        std::filesystem::temp_directory_path() / ("dbgpilot-threads-" + std::to_string(getpid()) + ".json");
    const nlohmann::json state = {
        {"registry", nlohmann::json::array({dfwsim::RegistryEntry(server_->Port())})},
        {"log", nlohmann::json::array()}};
    std::ofstream(statePath_) << state.dump();
    setenv("WTXSIM_STATE", statePath_.c_str(), 1);
    wtxsim::Reset(nlohmann::json::object());
    RunOnThreads();
    // Every session's calls reached the file: each connection opened one session and listed the
    // registry in it.
    std::ifstream in(statePath_);
    const nlohmann::json written = nlohmann::json::parse(in);
    int listings = 0;
    for (const auto& line : written["log"])
        listings += line.get<std::string>().rfind("wtxInfoQ", 0) == 0;
    EXPECT_EQ(listings, kThreads * kRounds);
}

} // namespace
