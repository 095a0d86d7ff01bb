// dbgpilot.so loaded as the host loads it, run against the simulated debugger-framework server.
#include "dbgpilot/dbgpilot.h"

#include "testing/DfwSim.h"
#include "testing/TestSupport.h"
#include "wtx/wtxsim.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

namespace {

using testsupport::Lines;
using testsupport::SplitLines;

// The order is part of the contract: the fixture resolves these names one after another into the
// members of Api, so the two lists must keep the same length and sequence. The export test also
// takes this list as the complete set of symbols the library may define.
const char* const kExports[] = {"tcGetDllCapabilities",  "tcCreateDebugSession", "tcDestroyDebugSession",
                                "tcInitializeDebugger",  "tcCleanupDebugger",    "tcStartDebugger",
                                "tcStopDebugger",        "tcSetCallback",        "tcSetSearchPath",
                                "tcSetBreakpointInFile", "tcSetBreakpointAtFnc", "tcClearBreakpoint",
                                "tcSetDllTrace"};

// The exports, resolved by name from the loaded library.
struct Api {
    // Members are filled as a plain array of pointers, starting at this one, so the struct may
    // hold nothing but function pointers, in the order of kExports. Two members swapped here would
    // still compile, and the tests would then call the wrong export.
    decltype(&tcGetDllCapabilities) getDllCapabilities;
    decltype(&tcCreateDebugSession) createDebugSession;
    decltype(&tcDestroyDebugSession) destroyDebugSession;
    decltype(&tcInitializeDebugger) initializeDebugger;
    decltype(&tcCleanupDebugger) cleanupDebugger;
    decltype(&tcStartDebugger) startDebugger;
    decltype(&tcStopDebugger) stopDebugger;
    decltype(&tcSetCallback) setCallback;
    decltype(&tcSetSearchPath) setSearchPath;
    decltype(&tcSetBreakpointInFile) setBreakpointInFile;
    decltype(&tcSetBreakpointAtFnc) setBreakpointAtFnc;
    decltype(&tcClearBreakpoint) clearBreakpoint;
    decltype(&tcSetDllTrace) setDllTrace;
};

// Loaded once for the whole suite and left open, so the library's global state carries over from
// test to test.
void* g_library = nullptr;
Api g_api{};

// What a file descriptor receives while the capture lives.
class FdCapture {
public:
    // Redirects the descriptor itself rather than a C++ stream, so that what the loaded library
    // prints is caught as well. The original descriptor is kept as a duplicate for Text() to put
    // back.
    explicit FdCapture(int fd) : fd_(fd) {
        // Text still buffered from before the capture has to reach the old target first, or it
        // would turn up in the captured output.
        std::fflush(nullptr);
        char name[] = "/tmp/dbgpilot-capture-XXXXXX";
        file_ = mkstemp(name);
        // The open descriptor keeps the unlinked file usable, and the file disappears by itself
        // once that descriptor is closed, even if the test aborts.
        unlink(name);
        saved_ = dup(fd_);
        dup2(file_, fd_);
    }
    // Puts the descriptor back when a test leaves its scope without reading the text, for example
    // through a failed ASSERT.
    ~FdCapture() { Text(); }
    // The first call ends the capture: it restores the descriptor, reads the file and closes it.
    // Later calls give the same stored text, so output printed after the first call is not part of
    // it.
    std::string Text() {
        if (saved_ >= 0) {
            // Must come before the descriptor is restored, else buffered output would go to the
            // real target and be missing from the text.
            std::fflush(nullptr);
            dup2(saved_, fd_);
            close(saved_);
            saved_ = -1;
            // The duplicated descriptors share one file offset, which the captured writes have
            // left at the end, so reading has to start over from the beginning.
            lseek(file_, 0, SEEK_SET);
            char buffer[4096];
            for (ssize_t n; (n = read(file_, buffer, sizeof buffer)) > 0;)
                text_.append(buffer, n);
            close(file_);
        }
        return text_;
    }

private:
    // saved_ doubles as the state: 0 or more while the capture runs, -1 once the descriptor has
    // been restored.
    int fd_, file_, saved_;
    std::string text_;
};

class Dbgpilot : public ::testing::Test {
protected:
    // Runs once before the first test. RTLD_NOW makes a function the library cannot resolve fail
    // here instead of in the middle of a test, and RTLD_LOCAL keeps its symbols out of the global
    // scope, so the tests reach the exports through g_api.
    static void SetUpTestSuite() {
        g_library = dlopen(testsupport::BuiltFile("dbgpilot.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(g_library, nullptr) << dlerror();
        // Walks Api as an array of untyped pointers in step with kExports. A name that is not
        // found leaves a null pointer, which the export test reports by name.
        void** slot = reinterpret_cast<void**>(&g_api);
        for (const char* name : kExports)
            *slot++ = dlsym(g_library, name);
    }

    void SetUp() override {
        // A fatal failure in the suite's set-up does not by itself keep the tests from running, so
        // each one checks again before it would call through null pointers.
        ASSERT_NE(g_library, nullptr);
        unsetenv("WTXSIM_STATE");
    }

    // Starts the server with the given rules over the working script and registers it.
    void Serve(std::vector<dfwsim::Rule> rules = {}) {
        // Replaces the server of an earlier call, so a table-driven test gets a fresh server with
        // its own command log for each case. seen_ is not reset here: a test that calls this
        // repeatedly and compares NewCommands() has to set it to 0 itself.
        dfwsim::Script script = dfwsim::WorkingScript();
        for (auto& rule : rules)
            dfwsim::SetRule(script, rule.prefix, rule.replies);
        server_ = std::make_unique<dfwsim::Server>(script);
        // Comes after the server's construction because the registry entry needs the port the
        // server listens on.
        wtxsim::Reset({{"registry", nlohmann::json::array({dfwsim::RegistryEntry(server_->Port())})}});
    }
    // Gives a session in the Initialized state, which the caller has to destroy. The empty third
    // argument is deliberate, since creation refuses null there but does not read the text. The
    // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    DebugSession* NewSession(const char* path = "/tgt/app.vxe") {
        DebugSession* s = g_api.createDebugSession("ts", nullptr, "", nullptr, 0);
        EXPECT_NE(s, nullptr);
        EXPECT_EQ(g_api.initializeDebugger(s, path), 0);
        return s;
    }
    // The commands the server received since the last call.
    Lines NewCommands() {
        Lines all = server_->Commands();
        // The bound keeps the start iterator inside the list when a new server has received fewer
        // commands than were counted for the one before.
        Lines fresh(all.begin() + std::min(seen_, all.size()), all.end());
        seen_ = all.size();
        return fresh;
    }

    std::unique_ptr<dfwsim::Server> server_;
    // How many of the server's commands NewCommands() has already handed out.
    std::size_t seen_ = 0;
};

// The query for the execution context of thread 2, the thread the simulated creation reports. A
// successful start sends it twice while learning the RTP id.
const std::string kRtpInfo2 = "-wrs-info-retrieve -t -n Core/ObjTypeList/Rtp "
                              "default:QueryResults/ExecutionContextInfo/Attributes/* -id 2 \n";
// Ends in the blank that follows "false"; the converted arguments and the closing " \n" are
// appended to it. A start without arguments therefore has two blanks before the line end.
const std::string kCreate =
    "-wrs-tos-object-create RTP rtpSpawn -- /tgt/app.vxe 100 0x10000 0x11 0x0 0x0 0x0 0x0 false ";

// Checks both directions: each expected name resolves, and the dynamic symbol table defines
// nothing beyond them. An internal function that becomes visible by accident fails the test just
// as a lost export does.
TEST_F(Dbgpilot, ExportsTheThirteenFunctionsAndNothingElse) {
    const void* const* slot = reinterpret_cast<const void* const*>(&g_api);
    for (const char* name : kExports)
        EXPECT_NE(*slot++, nullptr) << name;

    // -D reads the dynamic symbols, the ones a host can look up, and --defined-only leaves out
    // those the library merely imports.
    FILE* nm = popen(("nm -D --defined-only " + testsupport::BuiltFile("dbgpilot.so")).c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> defined;
    char line[1024];
    while (std::fgets(line, sizeof line, nm)) {
        std::istringstream fields(line);
        std::string address, type, name;
        fields >> address >> type >> name;
        if (name.empty()) // a symbol without an address column
            name = type;
        defined.insert(name);
    }
    // A failed nm shows up here as a bad exit status rather than as a puzzling difference between
    // the two sets.
    ASSERT_EQ(pclose(nm), 0);
    EXPECT_EQ(defined, std::set<std::string>(std::begin(kExports), std::end(kExports)));
}

// Follows one session through its normal life and pins the exact commands of each step. The
// scripted listing holds a single record, /src/b.c:5 under number 3, so one clear below finds its
// breakpoint listed and the other does not.
TEST_F(Dbgpilot, SessionFromCreationToDestruction) {
    Serve({{"-break-list",
            {dfwsim::Done(",BreakpointTable={body=[bkpt={number=\"3\",file=\"/src/b.c\",line=\"5\","
                          "thread-id=\"2\"}]}")}}});
    DebugSession* s = NewSession();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(g_api.setCallback(s, nullptr, nullptr), 0);

    // Before the start breakpoints are kept by base name and line + 1.
    EXPECT_EQ(g_api.setBreakpointInFile(s, "src/sub/a.c", 9), 1u);
    // This call and the next both reduce to the location c.c:21. The second erases the first but
    // does not take over its id, so ids 1 and 3 remain and the next new breakpoint gets 4.
    EXPECT_EQ(g_api.setBreakpointInFile(s, "c.c", 20), 2u);
    EXPECT_EQ(g_api.setBreakpointInFile(s, "other/c.c", 20), 3u); // replaces breakpoint 2

    // Captures from the start to the end of the test, because a session without errors must print
    // nothing at all.
    FdCapture out(1);
    EXPECT_EQ(g_api.startDebugger(s, "one \"two three\""), 0);
    // Connecting selects main thread 1, and after the creation the session moves to RTP thread 2.
    // The stored breakpoints follow in id order and have to be in place before the continue, or
    // the program could run past them. In the arguments, the blank inside the quotes is kept while
    // the one outside becomes " -a ".
    EXPECT_EQ(NewCommands(),
              (Lines{"-target-select wrs-remote-dfw ts \n", "-thread-select 1 \n",
                     kCreate + " -a one -a \"two three\" \n", kRtpInfo2, kRtpInfo2, "-thread-select 2 \n",
                     "-wrs-break-insert -stop-triggered-context a.c:10 \n",
                     "-wrs-break-insert -stop-triggered-context c.c:21 \n", "-exec-continue \n"}));

    // While started they are sent at once with the whole file name.
    EXPECT_EQ(g_api.setBreakpointInFile(s, "/src/b.c", 4), 4u);
    EXPECT_EQ(NewCommands(), Lines{"-wrs-break-insert -stop-triggered-context /src/b.c:5 \n"});
    EXPECT_EQ(g_api.clearBreakpoint(s, 4), 0);
    // The listing overrides what the insertion returned: its number 3 is deleted, from its thread
    // 2. The last select goes back to the session's RTP thread, which here happens to be thread 2
    // as well.
    EXPECT_EQ(NewCommands(), (Lines{"-break-list -v \n", "-thread-select 2 \n", "-break-delete 3 \n",
                                    "-thread-select 2 \n"}));
    // The server no longer lists breakpoint 1 ("1@a.c:10"): its own number is deleted.
    EXPECT_EQ(g_api.clearBreakpoint(s, 1), 0);
    // No listed record matches a.c:10, so the number from the insertion is used. Without a record
    // there is no thread to change to, hence no thread-select.
    EXPECT_EQ(NewCommands(), (Lines{"-break-list -v \n", "-break-delete 1 \n"}));

    EXPECT_EQ(g_api.stopDebugger(s), 0);
    // The deletion has to be sent from the main thread, so thread 1 is selected first.
    EXPECT_EQ(NewCommands(),
              (Lines{"-thread-select 1 \n", "-wrs-tos-object-delete -n 0x2a5c0 rtpDelete -- \n"}));
    EXPECT_EQ(g_api.cleanupDebugger(s), 0);
    EXPECT_EQ(g_api.destroyDebugSession(s), 0);
    // A confirmed stop clears the RTP id and closes the connection, so neither the cleanup nor the
    // destruction has anything to send.
    EXPECT_EQ(NewCommands(), Lines{});
    EXPECT_EQ(out.Text(), "");
}

// Each blank outside quotes starts a new \"-a\", including the one put in front. The two blanks in
// the last case therefore give an empty argument: \" -a a\", then \" -a \", then \" -a \" before
// the quoted text.
TEST_F(Dbgpilot, ArgumentsOfTheCreationCommand) {
    const struct {
        const char* arguments;
        std::string tail;
    } cases[] = {
        {nullptr, " \n"},
        {"", " \n"},
        {"a b", " -a a -a b \n"},
        {"a  \"b c\"", " -a a -a  -a \"b c\" \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments ? c.arguments : "(null)");
        Serve();
        DebugSession* s = NewSession();
        EXPECT_EQ(g_api.startDebugger(s, c.arguments), 0);
        // The creation is the third command, after the target selection and the select of the main
        // thread.
        EXPECT_EQ(server_->Commands().at(2), kCreate + c.tail);
        EXPECT_EQ(g_api.destroyDebugSession(s), 0); // a started session is stopped first
        EXPECT_EQ(server_->Commands().back(), "-wrs-tos-object-delete -n 0x2a5c0 rtpDelete -- \n");
    }
}

// Breaks the start at one step per case and checks what is printed and which command was the last.
// Once the RTP exists, a failure must lead to an attempt to delete it, or to a line saying that it
// stays. With no RTP id there is nothing to delete by, so the query remains the last command.
TEST_F(Dbgpilot, StartFailures) {
    const struct {
        const char* name;
        dfwsim::Rule rule;
        Lines output;
        std::string lastCommand;
    } cases[] = {
        {"no server attached",
         {"-target-select", {dfwsim::Error("no target server")}},
         {"Error: can not connect to a DFW server for target server ts"},
         "-target-select"},
        {"creation refused",
         {"-wrs-tos-object-create", {dfwsim::Error("no such file")}},
         {"Error in creation of RTP"},
         "-wrs-tos-object-create"},
        {"creation without thread",
         {"-wrs-tos-object-create", {dfwsim::Done()}},
         {"Error in getting the thread id"},
         "-wrs-tos-object-create"},
        {"thread not selectable, and no thread after it",
         {"-thread-select", {dfwsim::Done(), dfwsim::Error("bad thread")}},
         {"Error in thread-select during RTP creation", "Error in RTP deletion",
          "Error: the RTP 0x2a5c0 stays on the target"},
         "-thread-select 1"},
        {"no RTP id: the RTP is not let run",
         {"-wrs-info-retrieve",
          {dfwsim::Done(",results=[i=[Attributes=[\"2\",\"0x1\"]]]"), dfwsim::Error("gone")}},
         {"Error in execution of command: " + kRtpInfo2.substr(0, kRtpInfo2.size() - 1), "",
          "Error in getting the RTP id",
          "Error: the RTP of thread 2 stays on the target; its RTP id is unknown"},
         "-wrs-info-retrieve"},
        {"not running: the RTP goes",
         {"-exec-continue", {dfwsim::Error("cannot run")}},
         {"Error in exec-continue"},
         "-wrs-tos-object-delete -n 0x2a5c0 rtpDelete --"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Serve({c.rule});
        DebugSession* s = NewSession();
        FdCapture out(1);
        EXPECT_EQ(g_api.startDebugger(s, nullptr), 2);
        EXPECT_EQ(SplitLines(out.Text()), c.output);
        // Searching backwards from position 0 can match only at the very beginning, so this is a
        // prefix test; the expected commands leave out their tails.
        EXPECT_EQ(server_->Commands().back().rfind(c.lastCommand, 0), 0u) << server_->Commands().back();
        EXPECT_EQ(g_api.stopDebugger(s), 2); // never started: no RTP id
        // The failed stop above still moved the session to Stopped, so the destruction makes no
        // stop of its own and returns 0.
        EXPECT_EQ(g_api.destroyDebugSession(s), 0);
    }
}

// A start returns 0 only when the RTP was let run; one that fails after the RTP was created deletes
// it, or says that it stays and gives its id. A breakpoint the server refuses at the start is said,
// and the start goes on without it.
TEST_F(Dbgpilot, StartRefusedAtEveryStepAfterTheCreation) {
    const std::string kStays = "Error: the RTP 0x2a5c0 stays on the target";
    // Refuses RTP thread 2 alone. Main thread 1 can still be selected, so the deletion after the
    // failed start gets its chance, unlike with a rule for the bare \"-thread-select\" prefix.
    const dfwsim::Rule kRefuseRtpThread{"-thread-select 2", {dfwsim::Error("bad thread")}};
    const struct {
        const char* name;
        std::vector<dfwsim::Rule> rules;
        int result;
        Lines output;
        bool stays; // the RTP is still on the target
    } cases[] = {
        {"breakpoint refused: the RTP runs without it",
         {{"-wrs-break-insert", {dfwsim::Error("no such line"), dfwsim::Done(",bkpt={number=\"2\"}")}}},
         0,
         {"Error in breakpoint insertion: a.c:10", "Error: no such line"},
         true},
        {"RTP thread refused", {kRefuseRtpThread}, 2, {"Error in thread-select during RTP creation"}, false},
        {"RTP thread refused, and the deletion too",
         {kRefuseRtpThread,
          {"-wrs-tos-object-delete", {dfwsim::Reply{{"^error,message=\"busy\"\n(gdb)\n"}}}}},
         2,
         {"Error in thread-select during RTP creation", "Error in RTP deletion", "Error: busy", kStays},
         true},
        {"connection lost while the breakpoints are inserted",
         {{"-wrs-break-insert", {dfwsim::CloseConnection()}}},
         2,
         {"Error: the DFW server closed the connection", "Error in breakpoint insertion: a.c:10",
          "Error in sending command: exec-continue", "Error in RTP deletion", kStays},
         true},
        {"continue refused",
         {{"-exec-continue", {dfwsim::Error("cannot run")}}},
         2,
         {"Error in exec-continue"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The two stored breakpoints become a.c:10 and b.c:5. When the connection closes on the
        // first, the second is not attempted, so the expected output names a.c:10 alone.
        Serve(c.rules);
        DebugSession* s = NewSession();
        EXPECT_EQ(g_api.setBreakpointInFile(s, "a.c", 9), 1u);
        EXPECT_EQ(g_api.setBreakpointInFile(s, "b.c", 4), 2u);
        FdCapture out(1);
        EXPECT_EQ(g_api.startDebugger(s, nullptr), c.result);
        EXPECT_EQ(SplitLines(out.Text()), c.output);
        EXPECT_EQ(server_->HeldRtps().size(), c.stays ? 1u : 0u);
        EXPECT_EQ(g_api.destroyDebugSession(s), 0); // a started session is stopped
        // An RTP that was let run is deleted by the stop inside the destruction. One left behind
        // by a failed start stays, because the session has already forgotten its ids and has
        // nothing to delete it with.
        EXPECT_EQ(server_->HeldRtps().size(), c.stays && c.result != 0 ? 1u : 0u);
    }
}

// A clear returns 0 only when the server confirmed the deletion (or never had the breakpoint, as
// its listing shows); otherwise 2, and the session keeps the breakpoint so that it can be cleared
// again.
TEST_F(Dbgpilot, ClearRefusedAtEveryStep) {
    const std::string kListed = ",BreakpointTable={body=[bkpt={number=\"3\",file=\"/src/a.c\",line=\"5\"";
    // Most rules give two replies, a failing one for the first clear and a good one for the
    // second, which shows that the breakpoint survived the refusal. In the case without a number,
    // an empty listing is not enough to forget the breakpoint, because the server did confirm its
    // insertion.
    const struct {
        const char* name;
        std::vector<dfwsim::Rule> rules;
        Lines output;
        std::string lastCommand; // what the server received last
        int again = 0;           // the result of clearing it again
    } cases[] = {
        {"deletion refused",
         {{"-break-delete", {dfwsim::Error("no breakpoint 1"), dfwsim::Done()}}},
         {"Error in breakpoint deletion", "Error: no breakpoint 1"},
         "-break-delete 1 \n"},
        {"connection closed during the listing",
         {{"-break-list", {dfwsim::CloseConnection(), dfwsim::Done()}}},
         {"Error: the DFW server closed the connection", "Error in sending the breakpoint delete command"},
         "-break-list -v \n",
         2}, // the connection stays gone: the breakpoint is kept, but no clear reaches the server
        {"inserted without a number, and not listed",
         {{"-wrs-break-insert", {dfwsim::Done()}},
          {"-break-list", {dfwsim::Done(",BreakpointTable={body=[]}"), dfwsim::Done(kListed + "}]}")}}},
         {"Error in breakpoint deletion: no breakpoint number"},
         "-break-list -v \n"},
        {"thread id of the listing that is not one",
         {{"-break-list",
           {dfwsim::Done(kListed + ",thread-id=\"2 -exec-continue\"}]}"), dfwsim::Done(kListed + "}]}")}}},
         {"Error in breakpoint deletion: not a valid thread id: 2 -exec-continue"},
         "-break-list -v \n"},
        {"thread of the listing refused",
         {{"-break-list", {dfwsim::Done(kListed + ",thread-id=\"5\"}]}"), dfwsim::Done(kListed + "}]}")}},
          {"-thread-select 5", {dfwsim::Error("no thread 5")}}},
         {"Error in thread-select during breakpoint deletion"},
         "-thread-select 5 \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.rules);
        DebugSession* s = NewSession();
        ASSERT_EQ(g_api.startDebugger(s, nullptr), 0);
        ASSERT_EQ(g_api.setBreakpointInFile(s, "/src/a.c", 4), 1u);
        {
            FdCapture out(1);
            EXPECT_EQ(g_api.clearBreakpoint(s, 1), 2);
            EXPECT_EQ(SplitLines(out.Text()), c.output);
        }
        EXPECT_EQ(server_->Commands().back(), c.lastCommand);
        FdCapture out(1);
        EXPECT_EQ(g_api.clearBreakpoint(s, 1), c.again); // kept, and cleared once the server agrees
        EXPECT_EQ(out.Text().empty(), c.again == 0);
        // A third clear tells whether the session still holds the breakpoint: once it has been
        // removed, its id is unknown and the message goes to standard error. While it is kept, the
        // failure is reported on standard output instead.
        FdCapture err(2);
        EXPECT_EQ(g_api.clearBreakpoint(s, 1), 2);
        EXPECT_EQ(err.Text() == "workbenchinterface: RemoveBreakpoint: unable to find breakpoint\n",
                  c.again == 0);
        EXPECT_EQ(g_api.destroyDebugSession(s), c.again == 0 ? 0 : 2); // no stop without the connection
    }
}

// Destroying a started session stops it and frees it in any case; the result tells whether the RTP
// was deleted.
TEST_F(Dbgpilot, DestroyTellsWhetherItsStopDeletedTheRtp) {
    // The first reply to \"-thread-select 1\" serves the connection at the start, so the second
    // one hits the select that the stop makes before the deletion.
    const struct {
        const char* name;
        std::vector<dfwsim::Rule> rules;
        int result;
    } cases[] = {
        {"deleted", {}, 0},
        {"deletion refused", {{"-wrs-tos-object-delete", {dfwsim::Error("busy")}}}, 2},
        {"main thread refused", {{"-thread-select 1", {dfwsim::Done(), dfwsim::Error("busy")}}}, 2},
        {"connection gone", {{"-thread-select 1", {dfwsim::Done(), dfwsim::CloseConnection()}}}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.rules);
        DebugSession* s = NewSession();
        ASSERT_EQ(g_api.startDebugger(s, nullptr), 0);
        FdCapture out(1);
        EXPECT_EQ(g_api.destroyDebugSession(s), c.result);
        EXPECT_EQ(server_->HeldRtps().size(), c.result == 0 ? 0u : 1u);
        const Lines output = SplitLines(out.Text());
        // The RTP id is cleared only after a confirmed deletion. If it is still set when the
        // session is freed, this line is the last chance to tell the user which RTP remains.
        EXPECT_EQ(!output.empty() && output.back() == "Error: the RTP 0x2a5c0 stays on the target",
                  c.result != 0);
    }
}

// A refused stop still counts as the session's stop: the state becomes Stopped whatever the server
// answers. The two cases differ in the form of the refusal; the reason is printed for the
// \"message=\" form, while the other gives the headline alone.
TEST_F(Dbgpilot, StopFailures) {
    const struct {
        const char* name;
        dfwsim::Reply reply;
        Lines output;
    } cases[] = {
        {"refused with message",
         dfwsim::Reply{{"^error,message=\"RTP busy\"\n(gdb)\n"}},
         {"Error in RTP deletion", "Error: RTP busy"}},
        {"refused", dfwsim::Error("RTP busy"), {"Error in RTP deletion"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Serve({{"-wrs-tos-object-delete", {c.reply}}});
        DebugSession* s = NewSession();
        ASSERT_EQ(g_api.startDebugger(s, nullptr), 0);
        FdCapture out(1);
        EXPECT_EQ(g_api.stopDebugger(s), 2);
        EXPECT_EQ(SplitLines(out.Text()), c.output);
        std::size_t sent = server_->Commands().size();
        EXPECT_EQ(g_api.destroyDebugSession(s), 0); // stopped: only cleaned up
        // The destruction does not retry the deletion, so no further command arrives and its
        // result is 0 although the server refused to delete the RTP.
        EXPECT_EQ(server_->Commands().size(), sent);
    }
}

// Clearing deletes the listed record whose "file:line", or "file:line" one line on, is the stored
// location exactly.
TEST_F(Dbgpilot, ClearingMatchesFileAndLineExactly) {
    const struct {
        const char* name;
        std::string records;
        std::string deleted;
    } cases[] = {
        {"the stored \"1@a.c:10\" contains \"a.c:1\" but is not it; the record one line on is the match",
         "bkpt={number=\"7\",file=\"a.c\",line=\"1\",thread-id=\"2\"},"
         "bkpt={number=\"8\",file=\"a.c\",line=\"11\"}",
         "-break-delete 8 \n"},
        {"only a line number of the valid range has a line before it: not \"11x\", nor the lowest 64-bit "
         "number",
         "bkpt={number=\"6\",file=\"a.c\",line=\"-9223372036854775808\"},"
         "bkpt={number=\"7\",file=\"a.c\",line=\"11x\"},"
         "bkpt={number=\"8\",file=\"a.c\",line=\"99999999999\"},"
         "bkpt={number=\"9\",file=\"a.c\",line=\"11\"}",
         "-break-delete 9 \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Serve({{"-break-list", {dfwsim::Done(",BreakpointTable={body=[" + c.records + "]}")}}});
        // Each case has a new server whose log starts empty, so the count left from the previous
        // one no longer applies.
        seen_ = 0;
        DebugSession* s = NewSession();
        EXPECT_EQ(g_api.setBreakpointInFile(s, "a.c", 9), 1u); // a.c:10
        ASSERT_EQ(g_api.startDebugger(s, nullptr), 0);
        // Discards the commands of the start, so that the comparison below sees those of the clear
        // alone.
        NewCommands();
        EXPECT_EQ(g_api.clearBreakpoint(s, 1), 0);
        EXPECT_EQ(NewCommands(), (Lines{"-break-list -v \n", c.deleted}));
        EXPECT_EQ(g_api.destroyDebugSession(s), 0);
    }
}

// Each call that talks to the server has the whole operation limit, however long the session runs.
TEST_F(Dbgpilot, EveryCallHasItsOwnOperationLimit) {
    Serve();
    // The variable is set just while the session is created, so the test relies on the limit being
    // taken over at that point and kept for the later calls.
    setenv("VESKELHY_DFW_OPERATION_MS", "200", 1);
    DebugSession* s = NewSession();
    unsetenv("VESKELHY_DFW_OPERATION_MS");
    ASSERT_EQ(g_api.startDebugger(s, nullptr), 0);
    // 300 ms is longer than the 200 ms limit. A set, clear or stop that went on counting from the
    // start, instead of beginning a new operation, would already be out of time.
    usleep(300 * 1000); // past the limit of the start
    FdCapture out(1);
    EXPECT_EQ(g_api.setBreakpointInFile(s, "/src/a.c", 4), 1u);
    EXPECT_EQ(g_api.clearBreakpoint(s, 1), 0);
    EXPECT_EQ(g_api.stopDebugger(s), 0);
    EXPECT_EQ(out.Text(), "");
    EXPECT_EQ(g_api.destroyDebugSession(s), 0);
}

// A refusal during a running session gives id 0 and stores nothing, unlike one at the start, where
// the breakpoint stays in the session as not inserted.
TEST_F(Dbgpilot, RefusedBreakpointWhileStarted) {
    Serve({{"-wrs-break-insert", {dfwsim::Error("no such line")}}});
    DebugSession* s = NewSession();
    ASSERT_EQ(g_api.startDebugger(s, nullptr), 0);
    EXPECT_EQ(g_api.setBreakpointInFile(s, "a.c", 3), 0u);
    FdCapture err(2);
    // Id 1 is the one the refused breakpoint would have received.
    EXPECT_EQ(g_api.clearBreakpoint(s, 1), 2); // nothing was stored
    EXPECT_EQ(err.Text(), "workbenchinterface: RemoveBreakpoint: unable to find breakpoint\n");
    EXPECT_EQ(g_api.destroyDebugSession(s), 0);
}

// However the host orders its calls, the session's RTP is never left on the target without a
// word: a call that would lose it is refused, and destroying a started session deletes it.
TEST_F(Dbgpilot, CallsOutOfOrderKeepTheSessionWhole) {
    const struct {
        const char* name;
        std::function<int(DebugSession*)> call;
        int result;
        const char* message;
    } cases[] = {
        {"start again", [](DebugSession* s) { return g_api.startDebugger(s, "x"); }, 2,
         "tcStartDebugger: the session is already started\n"},
        {"initialise again", [](DebugSession* s) { return g_api.initializeDebugger(s, "/tgt/b.vxe"); }, 2,
         "tcInitializeDebugger: the session is started; stop it first\n"},
        {"clean up", [](DebugSession* s) { return g_api.cleanupDebugger(s); }, 2,
         "tcCleanupDebugger: the session is started; stop it first\n"},
        {"nothing before the destruction", [](DebugSession*) { return 0; }, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Serve();
        DebugSession* s = NewSession();
        ASSERT_EQ(g_api.startDebugger(s, nullptr), 0);
        {
            // No output sink has been set, so the exports' own messages arrive on standard error.
            FdCapture err(2);
            EXPECT_EQ(c.call(s), c.result);
            EXPECT_EQ(err.Text(), c.message);
        }
        // The refused call must not have touched the running RTP: it is still there, and the
        // destruction can still find and delete it.
        EXPECT_EQ(server_->HeldRtps().size(), 1u);
        EXPECT_EQ(g_api.destroyDebugSession(s), 0);
        EXPECT_EQ(server_->HeldRtps().size(), 0u);
        Lines commands = server_->Commands();
        // Exactly one creation over the whole session shows that the refused second start was
        // stopped before it reached the server.
        EXPECT_EQ(
            std::count_if(commands.begin(), commands.end(),
                          [](const std::string& c) { return c.rfind("-wrs-tos-object-create", 0) == 0; }),
            1);
    }
}

// Replies are read as records: stream records before a result, second answers and prompts sent
// unasked change nothing.
TEST_F(Dbgpilot, RepliesAreReadAsRecords) {
    // Each case reshapes the whole script before the server is built from it, which is why the
    // server is set up by hand here instead of through Serve(), which accepts rules only.
    const struct {
        const char* name;
        std::function<void(dfwsim::Script&)> shape;
    } cases[] = {
        {"console record before the continue's result",
         [](dfwsim::Script& script) {
             dfwsim::Surround(script, "-exec-continue", "~\"Continuing.\\n\"\n", "");
         }},
        {"every command answered twice",
         [](dfwsim::Script& script) {
             // The extra answer is an error on purpose: if it were taken for the reply to the
             // following command, that command would look refused and the start would fail or
             // print something.
             for (const char* prefix : {"-target-select", "-thread-select", "-wrs-tos-object-create",
                                        "-wrs-info-retrieve", "-wrs-break-insert", "-exec-continue"})
                 dfwsim::Surround(script, prefix, "", "^error,msg=\"again\"\n(gdb)\n");
         }},
        {"prompts sent unasked after the greeting",
         [](dfwsim::Script& script) { script.greeting.after = "(gdb)\n(gdb)\n"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dfwsim::Script script = dfwsim::WorkingScript();
        c.shape(script);
        server_ = std::make_unique<dfwsim::Server>(script);
        wtxsim::Reset({{"registry", nlohmann::json::array({dfwsim::RegistryEntry(server_->Port())})}});
        DebugSession* s = NewSession();
        EXPECT_EQ(g_api.setBreakpointInFile(s, "a.c", 9), 1u);
        FdCapture out(1);
        EXPECT_EQ(g_api.startDebugger(s, nullptr), 0);
        EXPECT_EQ(g_api.stopDebugger(s), 0);
        EXPECT_EQ(out.Text(), "");
        EXPECT_EQ(server_->HeldRtps().size(), 0u);
        EXPECT_EQ(g_api.destroyDebugSession(s), 0);
    }
}

// A breakpoint the server inserted under a number that is not one cannot be deleted by it: clearing
// it fails and says so, rather than leave it on the server unannounced.
TEST_F(Dbgpilot, BreakpointNumberThatIsNotANumber) {
    // With an empty listing the number from the insertion is checked, otherwise the listed one, so
    // the last case reports y and not x. An empty number still counts as given, and is reported as
    // not a number rather than as missing.
    const struct {
        const char* name;
        std::string inserted; // the number the insertion gives
        std::string listed;   // the records the listing gives
    } cases[] = {
        {"a word", "x", ""},
        {"two numbers", "1 2", ""},
        {"empty", "", ""},
        {"negative", "-1", ""},
        {"listed as a word too", "x", "bkpt={number=\"y\",file=\"/src/a.c\",line=\"5\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Serve({{"-wrs-break-insert", {dfwsim::Done(",bkpt={number=\"" + c.inserted + "\"}")}},
               {"-break-list", {dfwsim::Done(",BreakpointTable={body=[" + c.listed + "]}")}}});
        DebugSession* s = NewSession();
        ASSERT_EQ(g_api.startDebugger(s, nullptr), 0);
        const unsigned id = g_api.setBreakpointInFile(s, "/src/a.c", 4);
        EXPECT_EQ(id, 1u);
        FdCapture out(1);
        EXPECT_EQ(g_api.clearBreakpoint(s, id), 2);
        EXPECT_EQ(SplitLines(out.Text()), Lines{"Error in breakpoint deletion: not a breakpoint number: " +
                                                (c.listed.empty() ? c.inserted : std::string("y"))});
        Lines commands = server_->Commands();
        // The bad text must not reach the server inside a delete command: \"1 2\", for instance,
        // would otherwise go out as two numbers.
        EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                                [](const std::string& c) { return c.rfind("-break-delete", 0) == 0; }),
                  0);
        EXPECT_EQ(g_api.destroyDebugSession(s), 0);
    }
}

TEST_F(Dbgpilot, ArgumentErrors) {
    DllCapabilities caps;
    // Filled with a value the call does not write, so that a word it failed to set would show.
    std::fill(std::begin(caps.words), std::end(caps.words), 9);
    EXPECT_EQ(g_api.getDllCapabilities(&caps), 0);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(caps.words[i], (i == 1 || i == 6 || i == 7) ? 1 : 0) << i;

    // One session that is never initialised serves all the cases below; none of them changes it,
    // so their order does not matter.
    DebugSession* s = g_api.createDebugSession("ts", nullptr, "", nullptr, 0);
    ASSERT_NE(s, nullptr);
    const struct {
        const char* name;
        // The exports return int, unsigned or a pointer; long lets one table hold them all, with a
        // created session expressed as 1 and a null one as 0.
        std::function<long()> call;
        long result;
        const char* message;
    } cases[] = {
        {"capabilities", [] { return g_api.getDllCapabilities(nullptr); }, 2,
         "tcGetDllCapabilities: missing capability structure\n"},
        {"create without server",
         [] { return (long)(g_api.createDebugSession(nullptr, nullptr, "", nullptr, 0) != nullptr); }, 0,
         "workbenchinterface: missing necessary parameters\n"},
        {"create without third",
         [] { return (long)(g_api.createDebugSession("ts", nullptr, nullptr, nullptr, 0) != nullptr); }, 0,
         "workbenchinterface: missing necessary parameters\n"},
        {"destroy", [] { return g_api.destroyDebugSession(nullptr); }, 2,
         "tcDestroySession: invalid handle\n"},
        {"initialise", [] { return g_api.initializeDebugger(nullptr, "a"); }, 2,
         "tcInitializeDebugger: invalid session handle\n"},
        {"initialise without path", [s] { return g_api.initializeDebugger(s, nullptr); }, 2,
         "tcInitializeDebugger: missiong component name\n"},
        {"clean up", [] { return g_api.cleanupDebugger(nullptr); }, 2,
         "tcCleanupDebugger: invalid session handle\n"},
        {"start", [] { return g_api.startDebugger(nullptr, nullptr); }, 2,
         "tcStartDebugger: invalid session handle\n"},
        {"stop", [] { return g_api.stopDebugger(nullptr); }, 2, "tcStopDebugger: invalid session handle\n"},
        {"callback", [] { return g_api.setCallback(nullptr, nullptr, nullptr); }, 2,
         "tcSetCallback: missing session handle\n"},
        {"search path", [s] { return g_api.setSearchPath(s, "/src"); }, 1,
         "tcSetSearchPath: Not supported\n"},
        {"breakpoint without session", [] { return (long)g_api.setBreakpointInFile(nullptr, "a.c", 1); }, 2,
         "tcSetBreakpointInFile: invalid session handle or file/line no\n"},
        {"breakpoint without file", [s] { return (long)g_api.setBreakpointInFile(s, nullptr, 1); }, 2,
         "tcSetBreakpointInFile: invalid session handle or file/line no\n"},
        {"breakpoint on line 0", [s] { return (long)g_api.setBreakpointInFile(s, "a.c", 0); }, 2,
         "tcSetBreakpointInFile: invalid session handle or file/line no\n"},
        {"breakpoint on the line with no line after it",
         [s] { return (long)g_api.setBreakpointInFile(s, "a.c", INT_MAX); }, 2,
         "tcSetBreakpointInFile: invalid session handle or file/line no\n"},
        {"breakpoint at function", [s] { return g_api.setBreakpointAtFnc(s, "main"); }, 0,
         "tcSetBreakpointInFile: Not Supported\n"},
        {"clear without session", [] { return g_api.clearBreakpoint(nullptr, 1); }, 2,
         "tcClearBreakpoint: invalid session handle\n"},
        {"clear id 0", [s] { return g_api.clearBreakpoint(s, 0); }, 2,
         "tcClearBreakpoint: invalid breakpoint id\n"},
        {"clear unknown id", [s] { return g_api.clearBreakpoint(s, 5); }, 2,
         "workbenchinterface: RemoveBreakpoint: unable to find breakpoint\n"},
        {"trace", [] { return g_api.setDllTrace(1); }, 0, ""},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so that the text compared is exactly what that one call
        // printed, including nothing at all for the trace call.
        FdCapture err(2);
        EXPECT_EQ(c.call(), c.result) << c.name;
        EXPECT_EQ(err.Text(), c.message) << c.name;
    }
    // In the Created state there is neither an RTP to stop nor anything to clean up, so the
    // session is simply freed and the result is 0.
    EXPECT_EQ(g_api.destroyDebugSession(s), 0);
}

} // namespace
