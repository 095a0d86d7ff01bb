// dbgpilot's code linked in: the stored breakpoint locations, the argument text and the debugger
// output sink, which the exported interface does not show.
#include "dbgpilot/DebugSession.h"
#include "dbgpilot/dbgpilot.h"

#include "testing/DfwSim.h"
#include "wtx/wtxsim.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

// Exercises the session code directly, comparing a DebugSession's own fields as well as return
// values. The first three tests need no server: they cover the output sink, the argument text and
// the numbering of stored breakpoints. The last two start a simulated debugger-framework server,
// put its port in the wtxsim registry, add breakpoints to a stopped session and then call
// Start_WorkBench. They check both sides of that start: the breakpoint map in the session and the
// commands the server logged.
std::string g_captured;
void Capture(const char* message) {
    g_captured += message;
}

TEST(DebugSession, DebugOutputGoesToTheSinkSet) {
    DebugOutputSink previous = SetDebugOutputSink(Capture);
    // The global outlives a test run, so text left from an earlier one would break the exact
    // comparison below.
    g_captured.clear();
    EXPECT_EQ(tcSetSearchPath(nullptr, nullptr), 1);
    EXPECT_EQ(tcStopDebugger(nullptr), 2);
    EXPECT_EQ(g_captured, "tcSetSearchPath: Not supported\ntcStopDebugger: invalid session handle\n");
    // Setting a sink returns the one it replaces, so this call puts the previous sink back and
    // also proves that Capture was still installed.
    EXPECT_EQ(SetDebugOutputSink(previous), Capture);
}

TEST(DebugSession, ArgumentText) {
    // A space outside quotes ends an argument, so two in a row leave an empty one between them and
    // its " -a " has nothing after it. Quotes stay in the text, and an unclosed one runs to the
    // end.
    const struct {
        std::string arguments, text;
    } cases[] = {
        {"", ""},
        {"one", " -a one"},
        {"one two", " -a one -a two"},
        {"one  two", " -a one -a  -a two"},
        {"\"a b\" c", " -a \"a b\" -a c"},
        {"x\"a b\"y", " -a x\"a b\"y"},
        {"\"open quote", " -a \"open quote"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RtpArgumentText(c.arguments), c.text) << c.arguments;
}

TEST(DebugSession, BreakpointsBeforeTheStartAreKeptByBaseNameAndLine) {
    DebugSession s("ts");
    EXPECT_EQ(AddBreakpoint(s, "src/sub/a.c", 10), 1u);
    EXPECT_EQ(AddBreakpoint(s, "b.c", 3), 2u);
    EXPECT_EQ(AddBreakpoint(s, "other/a.c", 10), 3u); // the same location: breakpoint 1 goes
    EXPECT_EQ(AddBreakpoint(s, "a.c", 1), 4u);
    // Ids are not reused: adding a.c:10 again drops entry 1 and files the location under 3, and
    // the next breakpoint gets 4.
    EXPECT_EQ(s.breakpoints, (BreakpointMap{{2, {"b.c:3"}}, {3, {"a.c:10"}}, {4, {"a.c:1"}}}));
    EXPECT_EQ(RemoveBreakpoint(s, 1), RemoveResult::kUnknownId);
    EXPECT_EQ(RemoveBreakpoint(s, 4), RemoveResult::kRemoved);
    EXPECT_EQ(s.breakpoints, (BreakpointMap{{2, {"b.c:3"}}, {3, {"a.c:10"}}}));
    ClearBreakpoints(s);
    EXPECT_TRUE(s.breakpoints.empty());
}

TEST(DebugSession, RestartInsertsTheBreakpointsAgain) {
    unsetenv("WTXSIM_STATE");
    dfwsim::Server server(dfwsim::WorkingScript());
    wtxsim::Reset({{"registry", nlohmann::json::array({dfwsim::RegistryEntry(server.Port())})}});
    DebugSession s("ts");
    s.componentPath = "/tgt/app.vxe";
    AddBreakpoint(s, "a.c", 10);
    ASSERT_TRUE(Start_WorkBench(s));
    s.state = DebugSessionState::Started;
    // The start adds the server's number, "1", to the entry; the session's own id stays the map
    // key.
    EXPECT_EQ(s.breakpoints, (BreakpointMap{{1, {"a.c:10", "1", true}}}));
    EXPECT_EQ(s.rtpId, "0x2a5c0");
    EXPECT_EQ(s.rtpThreadId, "2");
    EXPECT_EQ(s.owner.mainThreadId, "1");
    ASSERT_TRUE(End_WorkBench(s));
    EXPECT_EQ(s.rtpId, "");
    EXPECT_FALSE(s.client.IsConnected());

    ASSERT_TRUE(Start_WorkBench(s));
    // The server lives through both starts, so its log holds an insert from each. Both must carry
    // the plain location, and the second reply replaces number "1" with "2".
    std::vector<std::string> inserts;
    for (const std::string& command : server.Commands())
        if (command.rfind("-wrs-break-insert", 0) == 0)
            inserts.push_back(command);
    EXPECT_EQ(inserts, std::vector<std::string>(2, "-wrs-break-insert -stop-triggered-context a.c:10 \n"));
    EXPECT_EQ(s.breakpoints, (BreakpointMap{{1, {"a.c:10", "2", true}}}));
}

// File names that hold '@' keep it, when sent and when cleared, and are never taken for the server's
// number of a breakpoint.
TEST(DebugSession, AtSignsOfFileNamesAreNotServerNumbers) {
    unsetenv("WTXSIM_STATE");
    dfwsim::Script script = dfwsim::WorkingScript();
    dfwsim::SetRule(script, "-wrs-break-insert",
                    {dfwsim::Error("no such line"), dfwsim::Done(",bkpt={number=\"2\"}"),
                     dfwsim::Done(",bkpt={number=\"3\"}")});
    dfwsim::Server server(script);
    wtxsim::Reset({{"registry", nlohmann::json::array({dfwsim::RegistryEntry(server.Port())})}});
    DebugSession s("ts");
    s.componentPath = "/tgt/app.vxe";
    AddBreakpoint(s, "src/a@b.c", 10);
    AddBreakpoint(s, "x@y.c", 3);
    ASSERT_TRUE(Start_WorkBench(s));
    s.state = DebugSessionState::Started;
    // The first was refused and keeps its plain location; the second got the server's number.
    EXPECT_EQ(s.breakpoints, (BreakpointMap{{1, {"a@b.c:10"}}, {2, {"x@y.c:3", "2", true}}}));
    EXPECT_EQ(AddBreakpoint(s, "/vob/src/main.c@@/main/3", 4), 3u);
    EXPECT_EQ(s.breakpoints[3], (Breakpoint{"/vob/src/main.c@@/main/3:4", "3", true}));
    for (unsigned id : {1u, 2u, 3u})
        EXPECT_EQ(RemoveBreakpoint(s, id), RemoveResult::kRemoved);
    std::vector<std::string> commands = server.Commands();
    std::vector<std::string> inserts, deletes;
    for (const std::string& command : commands) {
        if (command.rfind("-wrs-break-insert", 0) == 0)
            inserts.push_back(command);
        if (command.rfind("-break-delete", 0) == 0)
            deletes.push_back(command);
    }
    EXPECT_EQ(inserts, (std::vector<std::string>{"-wrs-break-insert -stop-triggered-context a@b.c:10 \n",
                                                 "-wrs-break-insert -stop-triggered-context x@y.c:3 \n",
                                                 "-wrs-break-insert -stop-triggered-context "
                                                 "/vob/src/main.c@@/main/3:4 \n"}));
    // Breakpoint 1 has no server number, so removing it succeeds without a command; ids 2 and 3
    // send the server's numbers.
    EXPECT_EQ(deletes, (std::vector<std::string>{"-break-delete 2 \n", "-break-delete 3 \n"}));
    EXPECT_TRUE(s.breakpoints.empty());
}

} // namespace
