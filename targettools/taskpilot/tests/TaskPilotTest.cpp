// taskpilot's modes end to end against the in-process simulated target server: the server's state,
// the command line, and the exact lines on standard output.
#include "TaskPilot.h"
#include "common/ExitRequest.h"
#include "common/ToolOptions.h"
#include "testing/TestSupport.h"
#include "wtx/wtxsim.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

constexpr WtxTargetAddr kRtsMain = 8192, kMain = 8200; // in World()
constexpr WtxContextId kRunningTask = 5000;            // in World()

const char* const kUsage = "Usage: taskpilot -L -server targetServer -cpu cpu -exe executable\n"
                           "       taskpilot -U -server targetServer -exe executable\n"
                           "       taskpilot -X -server targetServer -cpu cpu -exe executable\n"
                           "       taskpilot -K -server targetServer -context contextId [-port port -ip ip]\n"
                           "       taskpilot -R -server targetServer\n";

json Undefined(int count) {
    json names = json::array();
    for (int i = 1; i <= count; ++i)
        names.push_back("u" + std::to_string(i));
    return names;
}

std::string UndefinedLines(int count) {
    std::string lines;
    for (int i = 1; i <= count; ++i)
        lines += "         u" + std::to_string(i) + "\n";
    return lines;
}

// A PowerPC target with app.out loaded and one running task; object files to load on the host.
json World() {
    json world = json::parse(R"({
      "servers": { "tgt": {
        "cpu": 91,
        "modules": [ { "id": 4096, "name": "app.out", "path": "/prj/app.out",
                       "symbols": { "rtsMain": 8192, "main": 8200 } } ],
        "tasks": [ { "id": 5000, "name": "old.out", "state": "running" } ] } },
      "files": {
        "/prj/new.out": { "symbols": { "rtsMain": 0 } },
        "/prj/my dir/new.out": {}
      },
      "log": []
    })");
    for (int count : {2, 20, 21})
        world["files"]["/prj/undef" + std::to_string(count) + ".out"] = {{"undefined", Undefined(count)}};
    return world;
}

json Fail(const char* call, int after = 0) {
    json failure = {{"call", call}, {"after", after}, {"message", "boom"}};
    json patch;
    patch["failures"] = json::array({failure});
    return patch;
}

json Modules(const char* modules) {
    json patch;
    patch["servers"]["tgt"]["modules"] = json::parse(modules);
    return patch;
}

json WithFloatingPointUnit() {
    return json::parse(R"({"servers": {"tgt": {"fpp": true}}})");
}

struct Case {
    const char* name;
    json patch; // merged into World()
    std::vector<std::string> words;
    std::string output; // "{task}" stands for the id of the task the run created
    std::function<void(const json& server, const json& state)> check = nullptr;
    std::vector<std::pair<const char*, const char*>> environment = {};
};

std::string Repeat(const std::string& line, int times) {
    std::string lines;
    while (times-- > 0)
        lines += line;
    return lines;
}

int Count(const json& log, const std::string& call) {
    int n = 0;
    for (const auto& line : log)
        n += line.get<std::string>().rfind(call, 0) == 0;
    return n;
}

json NewTask(const json& server) {
    for (const json& task : server["tasks"])
        if (task["id"] != kRunningTask)
            return task;
    return json();
}

class TaskPilotTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"WTXSIM_STATE", "VESKELHY_TORNADO_TIMEOUT", "VESKELHY_TORNADO_OPTIONS"})
            unsetenv(name);
        g_loadRetryDelayMs = 0;
        g_exitRequestWaitMs = 0;
    }

    void Run(const Case& c) {
        SCOPED_TRACE(c.name);
        json world = World();
        if (!c.patch.is_null())
            world.merge_patch(c.patch);
        wtxsim::Reset(world);
        for (const auto& [name, value] : c.environment)
            setenv(name, value, 1);
        std::vector<const char*> argv = {"taskpilot"};
        for (const std::string& word : c.words)
            argv.push_back(word.c_str());
        testing::internal::CaptureStdout();
        EXPECT_EQ(RunTool(ToolKind::Task, static_cast<int>(argv.size()), argv.data(), RunMode), 0);
        std::string output = testing::internal::GetCapturedStdout();
        for (const auto& [name, value] : c.environment)
            unsetenv(name);

        json state = wtxsim::State();
        const json& server = state["servers"]["tgt"];
        std::string expected = c.output;
        if (auto at = expected.find("{task}"); at != std::string::npos) {
            json task = NewTask(server);
            ASSERT_FALSE(task.is_null());
            expected.replace(at, 6, std::to_string(task["id"].get<WtxContextId>()));
        }
        EXPECT_EQ(output, expected);
        EXPECT_EQ(wtxsim::OpenSessions(), 0u);
        EXPECT_EQ(wtxsim::OpenResults(), 0u);
        EXPECT_EQ(state["faults"], json::array());
        if (c.check)
            c.check(server, state);
    }
};

TEST_F(TaskPilotTest, Load) {
    const Case cases[] = {
        {"plain",
         {},
         {"-L", "-server", "tgt", "-cpu", "ppc", "-exe", "/prj/new.out"},
         "::Ok::\n",
         [](const json& server, const json&) {
             ASSERT_EQ(server["modules"].size(), 2u);
             EXPECT_EQ(server["modules"][1]["name"], "new.out");
             EXPECT_EQ(server["modules"][1]["loadFlags"], 6);
         }},
        {"path with a blank",
         {},
         {"-L", "-server", "tgt", "-cpu", "ppc", "-exe", "/prj/my dir/new.out"},
         "::Ok::\n",
         [](const json& server, const json&) { EXPECT_EQ(server["modules"].size(), 2u); }},
        {"two undefined symbols",
         {},
         {"-L", "-server", "tgt", "-cpu", "ppc", "-exe", "/prj/undef2.out"},
         "::Ok:: -warning 'Load succeeded but the following symbols are undefined:\n" + UndefinedLines(2) +
             "'\n"},
        {"twenty undefined symbols",
         {},
         {"-L", "-server", "tgt", "-cpu", "ppc", "-exe", "/prj/undef20.out"},
         "::Ok:: -warning 'Load succeeded but the following symbols are undefined:\n" + UndefinedLines(20) +
             "'\n"},
        {"twenty-one undefined symbols",
         {},
         {"-L", "-server", "tgt", "-cpu", "ppc", "-exe", "/prj/undef21.out"},
         "::Ok:: -warning 'Load succeeded but the following symbols are undefined:\n" + UndefinedLines(20) +
             ".....and more.'\n"},
        {"undefined symbols with control bytes: the warning keeps its own lines",
         {{"files", {{"/prj/esc.out", {{"undefined", {"u1\n::Ok::", "\x1b[2J\r"}}}}}}},
         {"-L", "-server", "tgt", "-cpu", "ppc", "-exe", "/prj/esc.out"},
         "::Ok:: -warning 'Load succeeded but the following symbols are undefined:\n"
         "         u1\\x0a::Ok::\n         \\x1b[2J\\x0d\n'\n"},
        {"cpu mismatch, three attempts",
         {},
         {"-L", "-server", "tgt", "-cpu", "PPC", "-exe", "/prj/new.out"},
         Repeat("Invalid TAG_CPU PPC: Target is ppc\n", 3) + "Unable to load target with /prj/new.out\n",
         [](const json&, const json& state) {
             EXPECT_EQ(Count(state["log"], "wtxObjModuleLoad"), 0);
             EXPECT_EQ(Count(state["log"], "wtxTerminate"), 3);
         }},
        {"no cpu type",
         Fail("wtxTargetCpuTypeGet"),
         {"-L", "-server", "tgt", "-cpu", "ppc", "-exe", "/prj/new.out"},
         Repeat("Unable to determine CPU type. Make sure Target Server is attached.\n", 3) +
             "Unable to load target with /prj/new.out\n"},
        {"load fails three times",
         {},
         {"-L", "-server", "tgt", "-cpu", "ppc", "-exe", "/prj/none.out"},
         "Unable to load target with /prj/none.out\n",
         [](const json&, const json& state) { EXPECT_EQ(Count(state["log"], "wtxObjModuleLoad"), 3); }},
        {"load fails once",
         {{"failures", {{{"call", "wtxObjModuleLoad"}, {"times", 1}}}}},
         {"-L", "-server", "tgt", "-cpu", "ppc", "-exe", "/prj/new.out"},
         "::Ok::\n",
         [](const json& server, const json& state) {
             EXPECT_EQ(Count(state["log"], "wtxObjModuleLoad"), 2);
             EXPECT_EQ(server["modules"].size(), 2u);
         }},
        {"library fails",
         Fail("wtxInitialize"),
         {"-L", "-server", "tgt", "-cpu", "ppc", "-exe", "/prj/new.out"},
         "Tornado error: boom\nUnable to load target with /prj/new.out\n"},
        {"unknown server",
         {},
         {"-L", "-server", "nosuch", "-cpu", "ppc", "-exe", "/prj/new.out"},
         "Unable to attach to target server nosuch\nUnable to load target with /prj/new.out\n"},
        {"time-out from the environment",
         {},
         {"-L", "-server", "tgt", "-cpu", "ppc", "-exe", "/prj/new.out"},
         "::Ok::\n",
         [](const json&, const json& state) { EXPECT_EQ(Count(state["log"], "wtxTimeoutSet 12"), 1); },
         {{"VESKELHY_TORNADO_TIMEOUT", "12"}}},
    };
    for (const Case& c : cases)
        Run(c);
}

TEST_F(TaskPilotTest, Unload) {
    auto unloaded = [](const json& server, const json&) { EXPECT_TRUE(server["modules"].empty()); };
    auto kept = [](const json& server, const json&) { EXPECT_EQ(server["modules"].size(), 1u); };
    const Case cases[] = {
        {"plain", {}, {"-U", "-server", "tgt", "-exe", "/prj/app.out"}, "::Ok::\n", unloaded},
        {"backslashes", {}, {"-U", "-server", "tgt", "-exe", "C:\\prj\\app.out"}, "::Ok::\n", unloaded},
        {"not loaded",
         {},
         {"-U", "-server", "tgt", "-exe", "/prj/none.out"},
         "Unable to get module id for none.out\nUnable to unload /prj/none.out\n",
         kept},
        {"no base name",
         {},
         {"-U", "-server", "tgt", "-exe", "app.out"},
         "Unable to unload app.out\n",
         [](const json&, const json& state) { EXPECT_EQ(Count(state["log"], "wtxObjModuleFindId"), 0); }},
        {"unload fails",
         Fail("wtxObjModuleUnload"),
         {"-U", "-server", "tgt", "-exe", "/prj/app.out"},
         "Unable to unload /prj/app.out\n",
         kept},
        {"unknown server",
         {},
         {"-U", "-server", "nosuch", "-exe", "/prj/app.out"},
         "Unable to attach to target server nosuch\n",
         kept},
    };
    for (const Case& c : cases)
        Run(c);
}

TEST_F(TaskPilotTest, Execute) {
    const std::vector<std::string> start = {"-X", "-server", "tgt", "-cpu", "ppc", "-exe", "/prj/app.out"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> words = start;
        words.insert(words.end(), more.begin(), more.end());
        return words;
    };
    auto nothingStarted = [](const json& server, const json&) {
        EXPECT_EQ(server["tasks"].size(), 1u);
        EXPECT_TRUE(server["memory"].empty());
    };
    auto options = [](int expected) {
        return
            [expected](const json& server, const json&) { EXPECT_EQ(NewTask(server)["options"], expected); };
    };
    const Case cases[] = {
        {"plain",
         {},
         start,
         "::Ok:: -passback -context {task}\n",
         [](const json& server, const json&) {
             json task = NewTask(server);
             EXPECT_EQ(task["name"], "app.out");
             EXPECT_EQ(task["entry"], kRtsMain);
             EXPECT_EQ(task["priority"], 100);
             EXPECT_EQ(task["options"], 1);
             EXPECT_EQ(task["stackSize"], 0x10000);
             EXPECT_EQ(task["state"], "running");
             EXPECT_EQ(task["args"], json::array());
         }},
        {"arguments and priority",
         {},
         with({"-prio", "50", "-args", "one", "two words"}),
         "::Ok:: -passback -context {task}\n",
         [](const json& server, const json&) {
             json task = NewTask(server);
             EXPECT_EQ(task["priority"], 50);
             EXPECT_EQ(task["args"], json::array({"one", "\"two words\""}));
             // The running task keeps reading its arguments: they stay in target memory.
             EXPECT_EQ(server["memory"].size(), 2u);
         }},
        {"ten arguments",
         {},
         with({"-args", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}),
         "::Ok:: -passback -context {task}\n",
         [](const json& server, const json&) { EXPECT_EQ(NewTask(server)["args"].size(), 10u); }},
        {"eleven arguments",
         {},
         with({"-args", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}),
         "Unable to start target execution.\n",
         nothingStarted},
        {"only main", Modules(R"([{"id": 4096, "name": "app.out", "symbols": {"main": 8200}}])"), start,
         "::Ok:: -passback -context {task}\n",
         [](const json& server, const json&) { EXPECT_EQ(NewTask(server)["entry"], kMain); }},
        {"no entry point", Modules(R"([{"id": 4096, "name": "app.out"}])"), start,
         "Could not find entry point rtsMain\n", nothingStarted},
        {"no module information", Fail("wtxObjModuleInfoGet"), start,
         "Could not get module information for app.out\n", nothingStarted},
        {"not loaded",
         {},
         {"-X", "-server", "tgt", "-cpu", "ppc", "-exe", "/prj/none.out"},
         "Unable to get module id for none.out\n",
         nothingStarted},
        {"no base name",
         {},
         {"-X", "-server", "tgt", "-cpu", "ppc", "-exe", "app.out"},
         "Unable to get module id for app.out\n",
         nothingStarted},
        {"cpu mismatch",
         {},
         {"-X", "-server", "tgt", "-cpu", "x86", "-exe", "/prj/app.out"},
         "Invalid TAG_CPU x86: Target is ppc\n",
         nothingStarted},
        {"no cpu type", Fail("wtxTargetCpuTypeGet"), start,
         "Unable to determine CPU type. Make sure Target Server is attached.\n", nothingStarted},
        {"second allocation fails", Fail("wtxMemAlloc", 1), with({"-args", "a", "b", "c"}),
         "Unable to allocate target memory for argument.\n", nothingStarted},
        {"second write fails", Fail("wtxMemWrite", 1), with({"-args", "a", "b", "c"}),
         "Unable to copy argument into target memory structure\n", nothingStarted},
        {"creation fails", Fail("wtxContextCreate"), with({"-args", "a"}),
         "Unable to start target execution.\n", nothingStarted},
        {"priority the target refuses",
         {},
         with({"-prio", "300"}),
         "Unable to start target execution.\n",
         nothingStarted},
        {"resume fails", Fail("wtxContextResume"), with({"-args", "a"}),
         "Unable to start target execution.\n",
         [](const json& server, const json&) {
             // The task exists and may still be resumed: its argument stays.
             EXPECT_EQ(NewTask(server)["state"], "created");
             EXPECT_EQ(server["memory"].size(), 1u);
         }},
        {"floating point",
         WithFloatingPointUnit(),
         start,
         "::Ok:: -passback -context {task}\n",
         options(9),
         {{"VESKELHY_TORNADO_OPTIONS", "VX_STDIO|VX_FP_TASK"}}},
        {"floating point without a unit",
         {},
         start,
         "::Ok:: -passback -context {task}\n",
         options(1),
         {{"VESKELHY_TORNADO_OPTIONS", "VX_FP_TASK"}}},
        {"floating-point query fails",
         json::parse(R"({"servers": {"tgt": {"fpp": true}}, "failures": [{"call": "wtxTargetHasFppGet"}]})"),
         start,
         "::Ok:: -passback -context {task}\n",
         options(1),
         {{"VESKELHY_TORNADO_OPTIONS", "VX_FP_TASK"}}},
        {"floating point in lower case",
         WithFloatingPointUnit(),
         start,
         "::Ok:: -passback -context {task}\n",
         options(1),
         {{"VESKELHY_TORNADO_OPTIONS", "vx_fp_task"}}},
        {"floating-point unit not asked for", WithFloatingPointUnit(), start,
         "::Ok:: -passback -context {task}\n", options(1)},
    };
    for (const Case& c : cases)
        Run(c);
}

TEST_F(TaskPilotTest, KillAndReset) {
    auto killed = [](const json& server, const json&) { EXPECT_TRUE(server["tasks"].empty()); };
    auto running = [](const json& server, const json&) { EXPECT_EQ(server["tasks"][0]["state"], "running"); };
    const Case cases[] = {
        {"kill", {}, {"-K", "-server", "tgt", "-context", "5000"}, "::Ok::\n", killed},
        {"kill without context",
         {},
         {"-K", "-server", "tgt"},
         "Unable to terminate application. Missing context.\n",
         running},
        {"kill of an unknown context",
         {},
         {"-K", "-server", "tgt", "-context", "77"},
         "Unable to suspend context.\n",
         running},
        {"suspend fails",
         Fail("wtxContextSuspend"),
         {"-K", "-server", "tgt", "-context", "5000"},
         "Unable to suspend context.\n",
         [](const json&, const json& state) { EXPECT_EQ(Count(state["log"], "wtxContextKill"), 0); }},
        {"kill fails",
         Fail("wtxContextKill"),
         {"-K", "-server", "tgt", "-context", "5000"},
         "Unable to kill context.\n",
         [](const json& server, const json&) { EXPECT_EQ(server["tasks"][0]["state"], "suspended"); }},
        {"kill of a context id above 2^31",
         json::parse(R"({"servers": {"tgt": {"tasks": [{"id": 3000000000}, {"id": 2147483647}]}}})"),
         {"-K", "-server", "tgt", "-context", "3000000000"},
         "::Ok::\n",
         [](const json& server, const json&) {
             ASSERT_EQ(server["tasks"].size(), 1u);
             EXPECT_EQ(server["tasks"][0]["id"], 2147483647);
         }},
        {"context beyond the ids",
         json::parse(R"({"servers": {"tgt": {"tasks": [{"id": 2147483647}]}}})"),
         {"-K", "-server", "tgt", "-context", "99999999999999999999"},
         kUsage,
         [](const json& server, const json&) { EXPECT_EQ(server["tasks"].size(), 1u); }},
        {"context not a number", {}, {"-K", "-server", "tgt", "-context", "abc"}, kUsage, running},
        {"context with trailing letters", {}, {"-K", "-server", "tgt", "-context", "5000x"}, kUsage, running},
        {"empty context", {}, {"-K", "-server", "tgt", "-context", ""}, kUsage, running},
        {"port 0 skips the exit request",
         {},
         {"-K", "-server", "tgt", "-context", "5000", "-port", "0"},
         "::Ok::\n",
         killed},
        {"reset",
         {},
         {"-R", "-server", "tgt"},
         "::Ok::\n",
         [](const json& server, const json&) {
             EXPECT_EQ(server["resets"], 1);
             EXPECT_TRUE(server["modules"].empty());
             EXPECT_TRUE(server["tasks"].empty());
         }},
        {"reset fails",
         Fail("wtxTargetReset"),
         {"-R", "-server", "tgt"},
         "Unable to reset target.\n",
         [](const json& server, const json&) { EXPECT_EQ(server["resets"], 0); }},
        {"no words", {}, {}, kUsage},
        {"unknown mode", {}, {"-Q", "-server", "tgt"}, kUsage},
        {"mode missing", {}, {"-server", "tgt"}, kUsage},
    };
    for (const Case& c : cases)
        Run(c);
}

TEST_F(TaskPilotTest, KillAsksTheApplicationToExitFirst) {
    const std::string exitRequest = "0043FUNC_commandDaemon INT -1 STR 0  STR 4 exit";
    struct KillCase {
        const char* name;
        json patch;
        std::string output;
    } cases[] = {
        {"kill", {}, "::Ok::\n"},
        {"suspend fails", Fail("wtxContextSuspend"), "Unable to suspend context.\n"},
        {"kill fails", Fail("wtxContextKill"), "Unable to kill context.\n"},
    };
    for (const KillCase& c : cases) {
        testsupport::ControlPort port;
        Run({c.name,
             c.patch,
             {"-K", "-server", "tgt", "-context", "5000", "-port", port.PortText(), "-ip", "127.0.0.1"},
             c.output});
        EXPECT_EQ(port.Received(), exitRequest) << c.name;
    }
}

TEST(CpuFamily, CodesMapToFamilies) {
    const std::pair<int, const char*> cases[] = {
        {0, "Unknown"},  {1, "m68k"},       {9, "m68k"},           {10, "sparc"},   {11, "sparc"},
        {12, "Unknown"}, {20, "i960"},      {25, "i960"},          {30, "tron"},    {32, "tron"},
        {50, "am"},      {53, "am"},        {60, "simsparcsunos"}, {61, "simso"},   {70, "simhppa"},
        {80, "x86"},     {86, "x86"},       {87, "Unknown"},       {90, "ppc"},     {99, "ppc"},
        {100, "simnt"},  {101, "Unknown"},  {120, "arm"},          {129, "arm"},    {1120, "arm"},
        {1122, "arm"},   {1123, "Unknown"}, {2000, "ppc"},         {2004, "ppc"},   {2005, "Unknown"},
        {2010, "ppc"},   {2013, "ppc"},     {2014, "Unknown"},     {-1, "Unknown"},
    };
    for (const auto& [code, family] : cases)
        EXPECT_EQ(CpuFamilyName(code), family) << code;
}

} // namespace
