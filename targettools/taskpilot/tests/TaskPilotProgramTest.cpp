// taskpilot run as the host runs it, several at a time over one state file of the simulated target
// server, and with command lines it refuses.
#include "common/ToolOptions.h"
#include "testing/TestSupport.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;
using testsupport::Lines;

const Lines kUsage = {"Usage: taskpilot -L -server targetServer -cpu cpu -exe executable",
                      "       taskpilot -U -server targetServer -exe executable",
                      "       taskpilot -X -server targetServer -cpu cpu -exe executable",
                      "       taskpilot -K -server targetServer -context contextId [-port port -ip ip]",
                      "       taskpilot -R -server targetServer"};

class TaskPilotProgram : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/taskpilot-state-XXXXXX";
        close(mkstemp(name));
        stateFile_ = name;
        // A PowerPC target with app.out loaded.
        std::ofstream(stateFile_) << R"({"servers": {"tgt": {"modules": [
            {"id": 4096, "name": "app.out", "path": "/prj/app.out", "symbols": {"rtsMain": 8192}}]}},
            "log": []})";
    }
    void TearDown() override { std::remove(stateFile_.c_str()); }

    // Runs taskpilot; standard error goes to errors when given.
    Lines Run(const Lines& words, std::string* errors = nullptr) {
        testsupport::Environment env{{"WTXSIM_STATE", stateFile_}};
        testsupport::ProgramRun run;
        if (errors == nullptr) {
            run = testsupport::RunProgram(testsupport::BuiltFile("taskpilot"), words, env);
        } else {
            const std::string errorFile = stateFile_ + ".errors";
            env.emplace_back("VHY_ERRORS", errorFile);
            Lines shell{"-c", "exec \"$0\" \"$@\" 2>\"$VHY_ERRORS\"", testsupport::BuiltFile("taskpilot")};
            shell.insert(shell.end(), words.begin(), words.end());
            run = testsupport::RunProgram("/bin/sh", shell, env);
            std::ifstream in(errorFile);
            errors->assign(std::istreambuf_iterator<char>(in), {});
            std::remove(errorFile.c_str());
        }
        EXPECT_EQ(run.status, 0);
        return testsupport::SplitLines(run.output);
    }
    json State() const { return json::parse(std::ifstream(stateFile_)); }

    std::string stateFile_;
};

// Runs at the same time take turns at the state file: every task a run reports started is in it,
// each with an id of its own.
TEST_F(TaskPilotProgram, RunsAtTheSameTimeLoseNoTask) {
    constexpr int kAtATime = 3, kRounds = 2;
    std::vector<Lines> outputs(kAtATime * kRounds);
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::thread> runs;
        for (int i = 0; i < kAtATime; ++i)
            runs.emplace_back([&, at = round * kAtATime + i] {
                outputs[at] =
                    Run({"-X", "-server", "tgt", "-cpu", "ppc", "-exe", "/prj/app.out", "-args", "a"});
            });
        for (std::thread& run : runs)
            run.join();
    }
    std::set<std::string> reported;
    for (const Lines& output : outputs) {
        ASSERT_EQ(output.size(), 1u);
        const std::string prefix = "::Ok:: -passback -context ";
        ASSERT_EQ(output[0].rfind(prefix, 0), 0u) << output[0];
        reported.insert(output[0].substr(prefix.size()));
    }
    EXPECT_EQ(reported.size(), outputs.size()); // no id handed out twice
    std::set<std::string> held;
    const json state = State();
    for (const json& task : state["servers"]["tgt"]["tasks"])
        held.insert(std::to_string(task["id"].get<std::uint32_t>()));
    EXPECT_EQ(held, reported);
}

// A command line that does not fit is refused with its reason on standard error and the usage,
// before anything reaches the target server.
TEST_F(TaskPilotProgram, GarbledCommandLinesAreRefused) {
    const struct {
        Lines words;
        std::string why;
    } cases[] = {
        {{"-X", "-server", "tgt", "-cpu", "ppc", "-prio", "", "-exe", "/prj/app.out"},
         "taskpilot: -prio takes a number of 0 to 2147483647, not \"\"\n"},
        {{"-K", "-server", "tgt", "-context", "5000", "-port", "70000", "-ip", "127.0.0.1"},
         "taskpilot: -port takes a number of 0 to 65535, not \"70000\"\n"},
        {{"-L", "-server", "tgt", "-cpu", "ppc", "-exe", "/prj/app.out", "-exe", "/prj/other.out"},
         "taskpilot: -exe is given twice\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::string errors;
        EXPECT_EQ(Run(c.words, &errors), kUsage);
        EXPECT_EQ(errors, c.why + kStateNote);
        EXPECT_EQ(State()["log"], json::array()); // no call reached the server
    }
}

// Without a state file the simulated target server knows no target: the run says what to set.
TEST_F(TaskPilotProgram, WithoutAStateFileTheRunSaysWhatToSet) {
    const testsupport::ProgramRun run =
        testsupport::RunProgram(testsupport::BuiltFile("taskpilot"), {"-R", "-server", "tgt"},
                                testsupport::Environment{{"WTXSIM_STATE", ""}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(
        testsupport::SplitLines(run.output),
        Lines{"Tornado error: the simulated target server has no state: set WTXSIM_STATE to the file that "
              "holds it (its form: platform/wtx/README.md)"});
}

} // namespace
