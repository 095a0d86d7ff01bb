// procpilot run as a program against the simulated target server and debugger-framework server.
#include "procpilot/RtpControl.h"

#include "common/DfwClient.h"
#include "common/ExitRequest.h"
#include "common/ToolOptions.h"
#include "testing/DfwSim.h"
#include "testing/TestSupport.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;
using testsupport::ControlPort;
using testsupport::Lines;

// Fixture that runs the built program as a child process and checks what it prints. Serve starts a
// simulated debugger-framework server and enters its port in state_; Run writes state_ to the
// state file, names that file in the environment and returns the output lines. Each run rewrites
// the file from state_, so what an earlier run changed in it is lost, while server_ lives on until
// the next Serve: an RTP created by one run is still there for the next.
class Procpilot : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/procpilot-state-XXXXXX";
        // mkstemp fills in the X's in place, so name has to be a writable array, and it creates
        // the file. The descriptor is not needed: the file is later opened by its path, here and
        // in the program.
        int fd = mkstemp(name);
        close(fd);
        stateFile_ = name;
        // The target server "ts" exists from the start but the registry is empty, so a test that
        // does not call Serve has a target server without any debugger-framework server to find.
        state_ = {{"servers", {{"ts", json::object()}}}, {"registry", json::array()}, {"log", json::array()}};
    }
    void TearDown() override { std::remove(stateFile_.c_str()); }

    // Starts the server with the rules over the working script and registers it.
    void Serve(std::vector<dfwsim::Rule> rules = {}) {
        dfwsim::Script script = dfwsim::WorkingScript();
        for (auto& rule : rules)
            dfwsim::SetRule(script, rule.prefix, rule.replies);
        // A table test calls Serve once per row. Replacing the server drops the commands and RTPs
        // the previous one recorded, starts the scripted replies from the first again, and the
        // registry entry that follows is the only one left.
        server_ = std::make_unique<dfwsim::Server>(script);
        state_["registry"] = json::array({dfwsim::RegistryEntry(server_->Port())});
    }
    // Starts the server of a script in the form dfwsim --script reads, and registers it.
    void Serve(const json& script) {
        server_ = std::make_unique<dfwsim::Server>(dfwsim::ScriptFromJson(script));
        state_["registry"] = json::array({dfwsim::RegistryEntry(server_->Port())});
    }
    Lines Run(const Lines& words, testsupport::Environment env = {}) {
        return RunWithin(kWatchdogSeconds, words, std::move(env));
    }
    // Runs procpilot under a watchdog that kills it after the seconds: a run that does not end by
    // itself fails the test instead of holding it.
    Lines RunWithin(int seconds, const Lines& words, testsupport::Environment env = {}) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the program starts and reads it.
        std::ofstream(stateFile_) << state_.dump();
        env.emplace_back("WTXSIM_STATE", stateFile_);
        // SIGKILL cannot be caught or ignored, so even a program stuck in a call ends. The status
        // is then 128 + 9 = 137, the number in the failure message below.
        Lines watched{"-s", "KILL", std::to_string(seconds), testsupport::BuiltFile("procpilot")};
        watched.insert(watched.end(), words.begin(), words.end());
        testsupport::ProgramRun run = testsupport::RunProgram("/usr/bin/timeout", watched, env);
        // An EXPECT and not an ASSERT, because an ASSERT returns without a value and this function
        // has to return the lines. The output is thus compared even after a bad exit status.
        EXPECT_EQ(run.status, 0) << "137: procpilot did not end by itself within " << seconds << " s";
        return testsupport::SplitLines(run.output);
    }

    static constexpr int kWatchdogSeconds = 60;
    // The state as the last run left it. Read it before the next Run, which overwrites the file
    // with state_.
    json State() const { return json::parse(std::ifstream(stateFile_)); }

    std::string stateFile_;
    json state_;
    std::unique_ptr<dfwsim::Server> server_;
};

// The listing request for thread 2, the thread id that the working script gives to a created RTP.
// A successful start sends it twice: once while the spawn waits for the RTP to be listed, and once
// to learn its id.
const std::string kRtpInfo2 = "-wrs-info-retrieve -t -n Core/ObjTypeList/Rtp "
                              "default:QueryResults/ExecutionContextInfo/Attributes/* -id 2 \n";

// On the simulator the slashes are turned first, then the letter is copied over the colon, then
// the first character becomes '/': "D:\apps" goes through "D:/apps" and "DD/apps" to "/D/apps".
// Without a drive the first character is simply overwritten, so "xhost" becomes "/host" and "C"
// becomes "/". An empty path stays empty, and another cpu gets only the slashes.
TEST(ProcpilotPaths, TargetPath) {
    const struct {
        std::string path, cpu, target;
    } cases[] = {
        {"D:\\apps\\traffic\\ctl.vxe", "SIMNT", "/D/apps/traffic/ctl.vxe"},
        {"D:\\apps\\traffic\\ctl.vxe", "simNT", "/D/apps/traffic/ctl.vxe"},
        {"D:\\apps\\traffic\\ctl.vxe", "ppc", "D:/apps/traffic/ctl.vxe"},
        {"\\host\\ctl.vxe", "simnt", "/host/ctl.vxe"},
        {"xhost/ctl.vxe", "simnt", "/host/ctl.vxe"},
        {"C", "simnt", "/"},
        {"", "simnt", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToTargetPath(c.path, c.cpu), c.target) << c.path << " " << c.cpu;
}

// Checks the command text inside the test process, without a server. The text after "false " is
// the arguments and then " \n", so no arguments leave two blanks before the line end. A word is
// quoted when it is empty or holds blanks, quotes or line ends; C:\d needs no quotes and keeps its
// single backslash. Without -prio the priority is 100.
TEST(ProcpilotPaths, CreationCommand) {
    const struct {
        std::vector<const char*> words;
        std::string command;
    } cases[] = {
        {{"-X", "-exe", "D:\\a\\b.vxe", "-cpu", "simnt"},
         "-wrs-tos-object-create RTP rtpSpawn -- /D/a/b.vxe 100 0x10000 0x11 0x0 0x0 0x0 0x0 false  \n"},
        {{"-X", "-exe", "/t/b.vxe", "-prio", "55", "-args", "one", "two words"},
         "-wrs-tos-object-create RTP rtpSpawn -- /t/b.vxe 55 0x10000 0x11 0x0 0x0 0x0 0x0 false "
         " -a one -a \"two words\" \n"},
        // Each word stays one parameter, whatever it holds.
        {{"-X", "-exe", "/t/b.vxe", "-args", "say \"hi\" -a x", "", "C:\\d", "a\"b", "two\nlines"},
         "-wrs-tos-object-create RTP rtpSpawn -- /t/b.vxe 100 0x10000 0x11 0x0 0x0 0x0 0x0 false "
         " -a \"say \\\"hi\\\" -a x\" -a \"\" -a C:\\d -a \"a\\\"b\" -a \"two\\nlines\" \n"},
    };
    for (const auto& c : cases) {
        // The options are global, so a row would otherwise inherit from the one before it: the
        // third row expects priority 100 after the second has set 55.
        ResetToolOptions(ToolKind::Rtp);
        std::vector<const char*> argv{"procpilot"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        // An ASSERT, since a command built from options that were not accepted would say nothing
        // about RtpCreateCommand.
        ASSERT_EQ(ParseCommandLine(static_cast<int>(argv.size()), argv.data()), 1);
        EXPECT_EQ(RtpCreateCommand(), c.command);
    }
}

TEST_F(Procpilot, ExecuteSpawnsRunsAndReportsTheRtp) {
    Serve();
    Lines output = Run({"-X", "-server", "ts", "-cpu", "ppc", "-exe", "/tgt/app.vxe", "-args", "fast"});
    EXPECT_EQ(output, Lines{"::Ok:: -passback -context 0x2a5c0"});
    // The order is the point: both listings come before "-thread-select 2" and "-exec-continue",
    // so the id is known while the RTP is still stopped. The first "-thread-select 1" belongs to
    // connecting, the last one puts the main thread back after the continue.
    EXPECT_EQ(
        server_->Commands(),
        (Lines{"-target-select wrs-remote-dfw ts \n", "-thread-select 1 \n",
               "-wrs-tos-object-create RTP rtpSpawn -- /tgt/app.vxe 100 0x10000 0x11 0x0 0x0 0x0 0x0 false "
               " -a fast \n",
               kRtpInfo2, kRtpInfo2, "-thread-select 2 \n", "-exec-continue \n", "-thread-select 1 \n"}));
}

// Replies to one prefix are used up in order and the last one repeats. In the row "main thread
// gone" the selects at connecting and of the RTP's thread succeed, the return to the main thread
// fails, and so does the select the deletion needs, which is why the RTP stays. In "not running"
// the deletion works and prints nothing, so only the continue's error line shows.
TEST_F(Procpilot, ExecuteFailures) {
    const struct {
        const char* name;
        std::vector<dfwsim::Rule> rules;
        Lines output;
    } cases[] = {
        {"no server",
         {{"-target-select", {dfwsim::Error("no target server")}}},
         {"Error: can not connect to a DFW server for target server ts"}},
        {"creation refused",
         {{"-wrs-tos-object-create", {dfwsim::Error("no such file")}}},
         {"Error in creation of RTP", "Error: msg=\"no such file\""}},
        {"creation refused briefly",
         {{"-wrs-tos-object-create", {dfwsim::Reply{{"^error\n(gdb)\n"}}}}},
         {"Error in creation of RTP"}},
        {"no thread id", {{"-wrs-tos-object-create", {dfwsim::Done()}}}, {"Error in getting the thread id"}},
        {"no listing", {{"-wrs-info-retrieve", {dfwsim::Error("busy")}}}, {"Error in RTP context creation"}},
        {"thread not selectable, and no thread after it",
         {{"-thread-select", {dfwsim::Done(), dfwsim::Error("bad thread")}}},
         {"Error in thread-select during RTP creation", "Error in RTP deletion",
          "Error: the RTP 0x2a5c0 stays on the target"}},
        {"not running", {{"-exec-continue", {dfwsim::Error("cannot run")}}}, {"Error in exec-continue"}},
        {"main thread gone",
         {{"-thread-select", {dfwsim::Done(), dfwsim::Done(), dfwsim::Error("bad thread")}}},
         {"Error in thread-select to mainthread", "Error in RTP deletion",
          "Error: the RTP 0x2a5c0 stays on the target"}},
        {"no RTP id",
         {{"-wrs-info-retrieve",
           {dfwsim::Done(",results=[i=[Attributes=[\"2\",\"0x1\"]]]"), dfwsim::Error("gone")}}},
         {"Error in execution of command: -wrs-info-retrieve -t -n Core/ObjTypeList/Rtp "
          "default:QueryResults/ExecutionContextInfo/Attributes/* -id 2 ",
          "", "Error in getting the RTP id",
          "Error: the RTP of thread 2 stays on the target; its RTP id is unknown"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each row, so that the reply lists are counted from the connection on
        // and no RTP of an earlier row is held.
        Serve(c.rules);
        EXPECT_EQ(Run({"-X", "-server", "ts", "-exe", "/tgt/app.vxe"}), c.output);
    }
}

// A start that fails once the RTP was created leaves none on the target unreported: the RTP is
// deleted, or the tool says that it stays and gives its id. Its id is learnt before it is let run.
TEST_F(Procpilot, FailedStartDeletesTheRtpOrSaysItStays) {
    const std::string kStays = "Error: the RTP 0x2a5c0 stays on the target";
    // The first row's id holds a quote, which would break up a command it was put into. It is
    // rejected, so there is no id to delete by: the RTP stays, stopped, and is reported by its
    // thread. The row "main thread refused once" differs from a lasting refusal in its third
    // reply: the deletion can select the main thread again and leaves nothing behind.
    const struct {
        const char* name;
        std::vector<dfwsim::Rule> rules;
        Lines output;
        bool stays;     // the RTP is still on the target
        bool continued; // the continue command went out
    } cases[] = {
        {"RTP id that no command could name: never let run",
         {{"-wrs-info-retrieve", {dfwsim::Done(",results=[i=[Attributes=[\"2\",\"0x2a5c0\\\"x\"]]]")}}},
         {"Error: not a valid RTP id: 0x2a5c0\"x", "Error in getting the RTP id",
          "Error: the RTP of thread 2 stays on the target; its RTP id is unknown"},
         true,
         false},
        {"RTP thread refused",
         {{"-thread-select 2", {dfwsim::Error("bad thread")}}},
         {"Error in thread-select during RTP creation"},
         false,
         false},
        {"continue refused",
         {{"-exec-continue", {dfwsim::Error("cannot run")}}},
         {"Error in exec-continue"},
         false,
         true},
        {"main thread refused once after the continue",
         {{"-thread-select 1", {dfwsim::Done(), dfwsim::Error("busy"), dfwsim::Done()}}},
         {"Error in thread-select to mainthread"},
         false,
         true},
        {"deletion refused as well",
         {{"-thread-select 2", {dfwsim::Error("bad thread")}},
          {"-wrs-tos-object-delete", {dfwsim::Reply{{"^error,message=\"busy\"\n(gdb)\n"}}}}},
         {"Error in thread-select during RTP creation", "Error in RTP deletion", "Error: busy", kStays},
         true,
         false},
        {"connection gone at the continue",
         {{"-exec-continue", {dfwsim::CloseConnection()}}},
         {"Error: the DFW server closed the connection", "Error in exec-continue", "Error in RTP deletion",
          kStays},
         true,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.rules);
        EXPECT_EQ(Run({"-X", "-server", "ts", "-exe", "/tgt/app.vxe"}), c.output);
        // Asks the simulated server what it still holds, so that the tool's claim that an RTP
        // stays, or its silence, is compared with the actual state of the target.
        EXPECT_EQ(server_->HeldRtps().size(), c.stays ? 1u : 0u);
        Lines commands = server_->Commands();
        // An exact count: 0 proves that the RTP was never let run, and 1 that the continue is not
        // sent again after a refusal. A command counts as received even when the server closes the
        // connection instead of answering.
        EXPECT_EQ(std::count(commands.begin(), commands.end(), "-exec-continue \n"), c.continued ? 1 : 0);
    }
}

// A debugger-framework server that does not play along: every run ends by itself, within the
// limits the environment sets (short here, so that the table runs in seconds), with honest lines.
TEST_F(Procpilot, HostileServers) {
    // Each step may take 300 ms and the whole operation 5000 ms, so a stalled step ends by its own
    // limit long before the operation's. A row that is about another limit raises the ones that
    // would end the run first.
    const testsupport::Environment kShortLimits = {
        {"VESKELHY_DFW_CONNECT_MS", "300"},    {"VESKELHY_DFW_GREETING_MS", "300"},
        {"VESKELHY_DFW_REPLY_MS", "300"},      {"VESKELHY_DFW_RTP_MS", "300"},
        {"VESKELHY_DFW_OPERATION_MS", "5000"}, {"VESKELHY_EXIT_CONNECT_MS", "300"}};
    const std::string kNoServer = "Error: can not connect to a DFW server for target server ts";
    const std::string kTimedOut = "Error: timed out waiting for the DFW server";
    const std::string kTooLong = "Error: the DFW server's reply is longer than 16 MiB";
    const std::string kDelete = "-wrs-tos-object-delete -n 0x2a5c0 rtpDelete -- \n";
    const Lines kExecute{"-X", "-server", "ts", "-exe", "/tgt/app.vxe"};
    const Lines kKill{"-K", "-server", "ts", "-context", "0x2a5c0"};
    // Sent 300 times this makes 300 * 65536 = 19660800 bytes, more than the 16777216 of 16 MiB.
    // The rows that use it raise the reply and operation limits to 100 s, so that size and not
    // time ends the run.
    const std::string k64KiB(64 << 10, 'x');
    const std::string k1KiB(1 << 10, 'y');
    std::string kRecords;
    // About 64 KiB of well-formed records with neither a result nor a prompt among them. Repeated
    // without end they keep data coming while the reply never completes, so a limit that started
    // anew with each arrival would never end the run.
    while (kRecords.size() < (64 << 10))
        kRecords += "*stopped,reason=\"signal-received\"\n=thread-created,id=\"3\"\n";
    // A script with one rule and one reply. The reply is either plain text or an object with
    // pieces, where pauseMs slows the sending, close ends the connection afterwards and a repeat
    // of 0 goes on without end.
    auto rule = [](const char* prefix, json reply) {
        return json{{"rules", {{{"prefix", prefix}, {"replies", {reply}}}}}};
    };
    // Every reply of the working server's rules with the text before and after it.
    auto surroundAll = [](const std::string& before, const std::string& after) {
        // These rules carry no replies of their own, so the working ones stay and only gain the
        // text around them. With "^done\n(gdb)\n" after it, each reply is followed by a second
        // complete answer that no command asked for.
        json rules = json::array();
        for (const char* prefix : {"-target-select", "-thread-select", "-wrs-tos-object-create",
                                   "-wrs-info-retrieve", "-exec-continue", "-wrs-tos-object-delete"})
            rules.push_back({{"prefix", prefix}, {"before", before}, {"after", after}});
        return json{{"rules", rules}};
    };
    // The start of a listing for thread 2, up to where the RTP id belongs; a row appends the
    // quoted id and the closing brackets.
    const std::string kListed = "^done,results=[i=[Attributes=[\"2\",";
    // The server holds no RTP 0x1, so this deletion is refused. A leftover "^done" or prompt taken
    // for its answer would print "::Ok::" instead, which shows whether replies are matched to the
    // right command.
    const Lines kKillOther{"-K", "-server", "ts", "-context", "0x1"};
    const Lines kOtherRefused{"Error in RTP deletion", "Error: no RTP 0x1 on the target"};
    const std::string kStaysUnknown = "Error: the RTP of thread 2 stays on the target; its RTP id is unknown";
    // The two rows on an RTP that is never listed show how a limit is singled out. With the reply
    // limit raised to 10000 ms the listing limit of 300 ms ends the wait and names the thread;
    // with the listing limit raised to 100000 ms the operation's 2000 ms end it, and the general
    // time-out line appears.
    const struct {
        const char* name;
        json script;
        Lines words;
        testsupport::Environment limits; // replacing the short ones
        Lines output;
        std::string lastCommand; // when not empty: what the server received last
        // The watchdog's time, not an expected duration: it is well above the limits of most rows,
        // and larger for the two that send over 16 MiB.
        int boundSeconds;
    } rows[] = {
        {"no greeting",
         {{"greeting", {{"pieces", json::array()}}}},
         kExecute,
         {},
         {kTimedOut, kNoServer},
         "",
         30},
        {"handshake never completes", {{"handshake", false}}, kExecute, {}, {kNoServer}, "", 30},
        {"slow drip of a greeting that never ends",
         {{"greeting", {{"pieces", {"~\"a\"\n"}}, {"pauseMs", 20}, {"repeat", 0}}}},
         kExecute,
         {},
         {kTimedOut, kNoServer},
         "",
         30},
        {"endless stream of records",
         rule("-target-select", {{"pieces", {kRecords}}, {"repeat", 0}}),
         kExecute,
         {},
         {kTimedOut, kNoServer},
         "",
         30},
        {"reply of over 16 MiB in lines",
         rule("-target-select", {{"pieces", {"~\"" + k64KiB + "\"\n"}}, {"repeat", 300}}),
         kExecute,
         {{"VESKELHY_DFW_REPLY_MS", "100000"}, {"VESKELHY_DFW_OPERATION_MS", "100000"}},
         {kTooLong, kNoServer},
         "-target-select",
         60},
        {"line of over 16 MiB",
         rule("-target-select", {{"pieces", {k64KiB}}, {"repeat", 300}}),
         kExecute,
         {{"VESKELHY_DFW_REPLY_MS", "100000"}, {"VESKELHY_DFW_OPERATION_MS", "100000"}},
         {kTooLong, kNoServer},
         "-target-select",
         60},
        {"CR LF line ends",
         {{"greeting", "~\"hello\"\r\n(gdb)\r\n"},
          {"rules",
           {{{"prefix", "-target-select"}, {"replies", {"^done,thread-id=\"1\"\r\n(gdb)\r\n"}}},
            {{"prefix", "-thread-select"}, {"replies", {"^done\r\n(gdb)\r\n"}}},
            {{"prefix", "-wrs-tos-object-create"}, {"replies", {"^done,thread-id=\"2\"\r\n(gdb)\r\n"}}},
            {{"prefix", "-wrs-info-retrieve"},
             {"replies", {"^done,results=[i=[Attributes=[\"2\",\"0x2a5c0\"]]]\r\n(gdb)\r\n"}}},
            {{"prefix", "-exec-continue"}, {"replies", {"^running\r\n(gdb)\r\n"}}}}}},
         kExecute,
         {},
         {"::Ok:: -passback -context 0x2a5c0"},
         "",
         30},
        {"thread id at the end of a line",
         rule("-wrs-tos-object-create", "^done,thread-id=\n(gdb)\n"),
         kExecute,
         {},
         {"Error in getting the thread id"},
         "-wrs-tos-object-create",
         30},
        {"error message at the end of a line",
         rule("-wrs-tos-object-delete", "^error,message=\n(gdb)\n"),
         kKill,
         {},
         {"Error in RTP deletion"},
         kDelete,
         30},
        {"error message longer than an excerpt",
         rule("-wrs-tos-object-delete", "^error,message=\"" + k1KiB + "\"\n(gdb)\n"),
         kKill,
         {},
         {"Error in RTP deletion", "Error: " + k1KiB.substr(0, kExcerptBytes) + "..."},
         kDelete,
         30},
        {"RTP never listed, slowly",
         rule("-wrs-info-retrieve", {{"pieces", {"^done,results=[]\n(gdb)\n"}}, {"pauseMs", 100}}),
         kExecute,
         {{"VESKELHY_DFW_REPLY_MS", "10000"}},
         {"Error: the RTP of thread 2 was not listed within 300 ms", "Error in RTP context creation"},
         "-wrs-info-retrieve",
         30},
        {"RTP never listed past the operation's limit",
         rule("-wrs-info-retrieve", "^done,results=[]\n(gdb)\n"),
         kExecute,
         {{"VESKELHY_DFW_RTP_MS", "100000"}, {"VESKELHY_DFW_OPERATION_MS", "2000"}},
         {kTimedOut, "Error in RTP context creation"},
         "-wrs-info-retrieve",
         30},
        {"continue refused: the RTP goes",
         rule("-exec-continue", "^error,msg=\"cannot run\"\n(gdb)\n"),
         kExecute,
         {},
         {"Error in exec-continue"},
         kDelete,
         30},
        // A reply is read as records: its outcome is the class of its one result record, whatever
        // the other records hold, and it answers only the command it follows.
        {"\"^done\" in the message of a refusal",
         json::object(),
         {"-K", "-server", "ts", "-context", "^done"},
         {},
         {"Error in RTP deletion", "Error: no RTP ^done on the target"},
         "-wrs-tos-object-delete -n ^done",
         30},
        {"console record \"^done\" before a refusal",
         rule("-wrs-tos-object-delete", "~\"^done\"\n^error,message=\"busy\"\n(gdb)\n"),
         kKill,
         {},
         {"Error in RTP deletion", "Error: busy"},
         kDelete,
         30},
        {"two results before one prompt",
         rule("-wrs-tos-object-delete", "^done\n^error,message=\"busy\"\n(gdb)\n"),
         kKill,
         {},
         {"Error in RTP deletion"},
         kDelete,
         30},
        {"deletion confirmed, but the prompt never comes",
         rule("-wrs-tos-object-delete", {{"pieces", {"^done\n"}}, {"close", true}}),
         kKill,
         {},
         {"Error: the DFW server closed the connection", "Error in RTP deletion"},
         kDelete,
         30},
        {"console record before the continue's result: the RTP runs",
         {{"rules", {{{"prefix", "-exec-continue"}, {"before", "~\"Continuing.\\n\"\n"}}}}},
         kExecute,
         {},
         {"::Ok:: -passback -context 0x2a5c0"},
         "-thread-select 1",
         30},
        {"stream and asynchronous records before and after every result",
         surroundAll("~\"c\"\n@\"t\"\n&\"l\"\n=thread-created,id=\"4\"\n", "*stopped\n~\"late\"\n"),
         kExecute,
         {},
         {"::Ok:: -passback -context 0x2a5c0"},
         "-thread-select 1",
         30},
        {"every command answered twice",
         surroundAll("", "^done\n(gdb)\n"),
         kExecute,
         {},
         {"::Ok:: -passback -context 0x2a5c0"},
         "-thread-select 1",
         30},
        {"every command answered twice, then a refused deletion",
         surroundAll("", "^done\n(gdb)\n"),
         kKillOther,
         {},
         kOtherRefused,
         "-wrs-tos-object-delete -n 0x1",
         30},
        {"prompts the server sends unasked after its greeting",
         {{"greeting", "~\"hello\"\n(gdb)\n(gdb)\n(gdb)\n"}},
         kKillOther,
         {},
         kOtherRefused,
         "-wrs-tos-object-delete -n 0x1",
         30},
        {"prompts the server sends unasked after its greeting, slowly",
         {{"greeting", {{"pieces", {"~\"hello\"\n(gdb)\n", "(gdb)\n", "(gdb)\n"}}, {"pauseMs", 20}}}},
         kExecute,
         {},
         {"::Ok:: -passback -context 0x2a5c0"},
         "-thread-select 1",
         30},
        // What a server sends shows escaped; an RTP id is one plain token or none.
        {"control bytes in a refusal",
         rule("-wrs-tos-object-delete", "^error,message=\"\x1b[2J\rgone\x7f\"\n(gdb)\n"),
         kKill,
         {},
         {"Error in RTP deletion", "Error: \\x1b[2J\\x0dgone\\x7f"},
         kDelete,
         30},
        {"an RTP id of two words",
         rule("-wrs-info-retrieve", kListed + "\"0x1 -context 0x2\"]]]\n(gdb)\n"),
         kExecute,
         {},
         {"Error: not a valid RTP id: 0x1 -context 0x2", "Error in getting the RTP id", kStaysUnknown},
         "-wrs-info-retrieve",
         30},
        {"an RTP id with control bytes",
         rule("-wrs-info-retrieve", kListed + "\"0x1\x1b[2J\r\"]]]\n(gdb)\n"),
         kExecute,
         {},
         {"Error: not a valid RTP id: 0x1\\x1b[2J\\x0d", "Error in getting the RTP id", kStaysUnknown},
         "-wrs-info-retrieve",
         30},
        {"continue refused, and so is the deletion",
         {{"rules",
           {{{"prefix", "-exec-continue"}, {"replies", {"^error,msg=\"cannot run\"\n(gdb)\n"}}},
            {{"prefix", "-wrs-tos-object-delete"}, {"replies", {"^error,message=\"busy\"\n(gdb)\n"}}}}}},
         kExecute,
         {},
         {"Error in exec-continue", "Error in RTP deletion", "Error: busy",
          "Error: the RTP 0x2a5c0 stays on the target"},
         kDelete,
         30},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Serve(row.script);
        // A copy for each row, so that raised limits do not reach the next one. A name in limits
        // has to be one of kShortLimits, because its value is replaced in place and nothing is
        // added.
        auto env = kShortLimits;
        for (const auto& [name, value] : row.limits)
            std::find_if(env.begin(), env.end(), [&](const auto& e) { return e.first == name; })->second =
                value;
        EXPECT_EQ(RunWithin(row.boundSeconds, row.words, env), row.output);
        if (!row.lastCommand.empty()) {
            Lines commands = server_->Commands();
            // back() needs a command to be there, so a server that received none has to stop the
            // test here.
            ASSERT_FALSE(commands.empty());
            // rfind from position 0 finds the text only at the very start, so this tests for a
            // prefix. A row can leave out the rest of a long command, or give it whole as kDelete
            // does.
            EXPECT_EQ(commands.back().rfind(row.lastCommand, 0), 0u) << commands.back();
        }
    }

    // An application whose control port never completes its handshake: the kill goes on without
    // the exit request.
    Serve(json::object());
    // An empty script leaves the working server unchanged. The RTP created here is the one that
    // the kill below deletes on the same server, hence the ASSERT.
    ASSERT_EQ(RunWithin(30, kExecute, kShortLimits), Lines{"::Ok:: -passback -context 0x2a5c0"});
    dfwsim::Script stalledScript;
    stalledScript.handshake = false;
    dfwsim::Server stalled(stalledScript);
    Lines words = kKill;
    words.insert(words.end(), {"-port", std::to_string(stalled.Port()), "-ip", "127.0.0.1"});
    EXPECT_EQ(RunWithin(30, words, kShortLimits), Lines{"::Ok::"});
    // "::Ok::" is printed both after an exit request and after a deletion. Only the last command
    // shows that the kill gave up on the control port and deleted the RTP itself.
    EXPECT_EQ(server_->Commands().back(), kDelete);
}

TEST_F(Procpilot, ExecuteWithoutDebuggerFramework) {
    EXPECT_EQ(Run({"-X", "-server", "ts", "-exe", "/tgt/app.vxe"}),
              Lines{"Error: can not connect to a DFW server for target server ts"});
}

// The last two rows differ in the field that carries the text: a refusal's message= is printed,
// while dfwsim::Error sends msg=, which the deletion does not show.
TEST_F(Procpilot, KillDeletesTheRtpWhenTheApplicationDoesNotListen) {
    const struct {
        const char* name;
        dfwsim::Reply reply;
        Lines output;
    } cases[] = {
        {"deleted", dfwsim::Done(), {"::Ok::"}},
        {"refused with message",
         dfwsim::Reply{{"^error,message=\"RTP not found\"\n(gdb)\n"}},
         {"Error in RTP deletion", "Error: RTP not found"}},
        {"refused", dfwsim::Error("RTP not found"), {"Error in RTP deletion"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Serve({{"-wrs-tos-object-delete", {c.reply}}});
        // A port that refuses the connection, so KillRtp takes the branch that deletes the RTP
        // through the debugger-framework server.
        ControlPort refusing(ControlPort::Mode::Refusing);
        EXPECT_EQ(Run({"-K", "-server", "ts", "-context", "0x2a5c0", "-port", refusing.PortText(), "-ip",
                       "127.0.0.1"}),
                  c.output);
        EXPECT_EQ(server_->Commands().back(), "-wrs-tos-object-delete -n 0x2a5c0 rtpDelete -- \n");
    }
    // A server that does what it is asked deletes the RTP it created, and refuses a context it
    // does not hold: one never created, one already deleted, none at all (an empty id).
    Serve();
    // The rows share one server and depend on their order: the id is refused before the RTP
    // exists, accepted once after the second row creates it, and refused again when it is already
    // gone. The neighbouring id 0x2a5c1 shows that a wrong id does not remove the RTP that is
    // held.
    const struct {
        Lines words;
        Lines output;
    } kills[] = {
        {{"-K", "-server", "ts", "-context", "0x2a5c0"},
         {"Error in RTP deletion", "Error: no RTP 0x2a5c0 on the target"}},
        {{"-X", "-server", "ts", "-exe", "/tgt/app.vxe"}, {"::Ok:: -passback -context 0x2a5c0"}},
        {{"-K", "-server", "ts", "-context", "0x2a5c1"},
         {"Error in RTP deletion", "Error: no RTP 0x2a5c1 on the target"}},
        {{"-K", "-server", "ts", "-context", "0x2a5c0"}, {"::Ok::"}},
        {{"-K", "-server", "ts", "-context", "0x2a5c0"},
         {"Error in RTP deletion", "Error: no RTP 0x2a5c0 on the target"}},
        {{"-K", "-server", "ts"}, {"Error in RTP deletion", "Error: no RTP id given"}},
    };
    for (const auto& kill : kills)
        EXPECT_EQ(Run(kill.words), kill.output) << kill.words[0] << " " << kill.words.back();
    // Without -context the id is empty, which leaves two blanks after -n. The command is still
    // sent, and the refusal comes from the server.
    EXPECT_EQ(server_->Commands().back(), "-wrs-tos-object-delete -n  rtpDelete -- \n");
}

TEST_F(Procpilot, KillAsksTheApplicationToExit) {
    ControlPort application;
    ASSERT_TRUE(application.Ok());
    Serve();
    Lines output = Run(
        {"-K", "-server", "ts", "-context", "0x2a5c0", "-port", application.PortText(), "-ip", "127.0.0.1"});
    EXPECT_EQ(output, Lines{"::Ok::"});
    // The first four digits give the length of the text after them: "FUNC_commandDaemon INT -1 STR
    // 0  STR 4 exit" has 43 characters. Each STR is followed by its own length, so the empty
    // string leaves two blanks after "STR 0" and "exit" has 4.
    EXPECT_EQ(application.Received(), "0043FUNC_commandDaemon INT -1 STR 0  STR 4 exit");
    // The client connects before the control port is tried, hence these two commands. No deletion
    // follows, because a request that went out replaces it.
    EXPECT_EQ(server_->Commands(), (Lines{"-target-select wrs-remote-dfw ts \n", "-thread-select 1 \n"}));
}

TEST_F(Procpilot, Reset) {
    // The time-out in the environment must have no effect: the reset runs with the default
    // setting, so the log checked below may hold no wtxTimeoutSet call.
    EXPECT_EQ(Run({"-R", "-server", "ts"}, {{"VESKELHY_TORNADO_TIMEOUT", "5"}}), Lines{"::Ok::"});
    json state = State();
    EXPECT_EQ(state["servers"]["ts"]["resets"], 1);
    for (const auto& call : state["log"])
        EXPECT_EQ(call.dump().find("wtxTimeoutSet"), std::string::npos) << call.dump();

    EXPECT_EQ(Run({"-R", "-server", "other"}), Lines{"Unable to attach to target server other"});
    // Makes the simulated target server fail the named call. The assignment replaces the whole
    // list, so one failure is in force at a time.
    state_["failures"] = {{{"call", "wtxTargetReset"}}};
    EXPECT_EQ(Run({"-R", "-server", "ts"}), Lines{"Unable to reset target."});
    state_["failures"] = {{{"call", "wtxInitialize"}, {"message", "no registry"}}};
    Lines output = Run({"-R", "-server", "ts"});
    ASSERT_EQ(output.size(), 1u);
    // Only the start is compared; the wording after the prefix is left open.
    EXPECT_EQ(output[0].rfind("Tornado error: ", 0), 0u) << output[0];

    // A state whose lock another process holds is waited for no longer than an operation may take.
    state_.erase("failures");
    std::ofstream(stateFile_) << state_.dump();
    // An flock lock belongs to the open file, not to the path. Run rewrites the same file in
    // place, and the lock is only advisory, so that write goes through while the program's own
    // attempt to lock has to wait. Close-on-exec keeps the child from inheriting the descriptor
    // and with it a share of the lock.
    const int holder = open(stateFile_.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    EXPECT_EQ(RunWithin(10, {"-R", "-server", "ts"}, {{"VESKELHY_DFW_OPERATION_MS", "300"}}),
              Lines{"Tornado error: the target-server state file '" + stateFile_ +
                    "' is locked: held by another process for longer than 300 ms"});
    // Closing the only descriptor releases the lock. The reset that then succeeds shows that
    // nothing but the lock stood in the way.
    close(holder);
    EXPECT_EQ(Run({"-R", "-server", "ts"}), Lines{"::Ok::"});
}

TEST_F(Procpilot, Usage) {
    const Lines usage{"Usage: procpilot -X -server targetServer -cpu cpu -exe executable -args a1 a2 ..",
                      "       procpilot -K -server targetServer -context contextId [-port port -ip ip]",
                      "       procpilot -R -server targetServer"};
    // No mode at all and an option outside the three modes both end in the usage, with exit status
    // 0, which RunWithin checks.
    EXPECT_EQ(Run({}), usage);
    EXPECT_EQ(Run({"-L", "-server", "ts"}), usage);
}

} // namespace

namespace {

// The exit request on a control socket whose far end is open or already gone.
TEST(ProcpilotExitRequest, ReportsWhetherTheRequestWentOut) {
    // The wait is a global shared with the other tests in this process, so the old value is put
    // back at the end.
    const int saved = g_exitRequestWaitMs;
    g_exitRequestWaitMs = 0;
    for (bool peerOpen : {true, false}) {
        SCOPED_TRACE(peerOpen ? "peer open" : "peer gone");
        int pair[2];
        // A connected pair stands in for the control connection: one end becomes the tool's
        // socket, the other plays the application. With the far end closed first, sending fails
        // with EPIPE, and SendExitRequest has to return false.
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        if (!peerOpen)
            close(pair[1]);
        g_controlSocket = static_cast<SOCKET>(pair[0]);
        EXPECT_EQ(SendExitRequest(), peerOpen);
        if (peerOpen) {
            // Zeroed and larger than the request, so the 47 bytes received are followed by a
            // terminator and can be read as a string.
            char buffer[64] = {};
            // 4 length digits and 43 characters make 47 bytes. They are already in the socket's
            // buffer when SendExitRequest returns, so reading without waiting is enough, and a
            // missing request gives -1 instead of a hanging test. In the second read 0 means end
            // of stream, whereas a socket left open would give -1.
            EXPECT_EQ(recv(pair[1], buffer, sizeof buffer, MSG_DONTWAIT), 47);
            EXPECT_EQ(std::string(buffer), "0043FUNC_commandDaemon INT -1 STR 0  STR 4 exit");
            EXPECT_EQ(recv(pair[1], buffer, sizeof buffer, MSG_DONTWAIT), 0); // closed after sending
            close(pair[1]);
        }
    }
    g_exitRequestWaitMs = saved;
}

} // namespace
