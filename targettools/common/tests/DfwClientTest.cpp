/*
 * Checks how DfwClient finds, connects to and talks with a debugger-framework server, using a
 * scripted server on the loopback address and a simulated registry. A fixture test writes a script
 * of replies, starts the server and registers its port; Connect finds it there and sends
 * -target-select and -thread-select, after which Send and ReadReply carry further commands. The
 * server records the commands it receives and the client prints into a string stream, so a test
 * can compare both sides of the exchange. The plain tests towards the end call the functions that
 * take replies apart and build command parameters, and need no server.
 */
#include "common/DfwClient.h"

#include "testing/DfwSim.h"
#include "testing/TestSupport.h"
#include "wtx/wtxsim.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

namespace {

using dfwsim::Reply;
using testsupport::Lines;
using testsupport::SplitLines;

// Short limits let the tests that wait for a time-out finish in a fraction of a second. The
// operation limit is far above the others, so that each wait ends by its own limit; a test of the
// operation limit needs its own values. Polling every 5 ms within 100 ms leaves room for several
// RTP listings.
constexpr DfwTimeouts kFast{.connectMs = 300,
                            .greetingMs = 300,
                            .replyMs = 300,
                            .rtpMs = 100,
                            .rtpPollIntervalMs = 5,
                            .operationMs = 10000};

// The kept lines of a reply run together, as the text of a reply used to be.
std::string Text(const DfwReply& reply) {
    // The text is copied out of the reply, so a temporary such as the result of ReadReply may be
    // passed. The joined text no longer shows where a line ended: "~\"a\"" and "^done" become
    // "~\"a\"^done".
    std::string text;
    for (std::string_view line : reply.Lines())
        text += line;
    return text;
}

nlohmann::json Entry(const std::string& name, const std::string& key) {
    return {{"name", name}, {"type", "dfwserver"}, {"key", key}};
}

std::string Key(const std::string& hostip, std::uint16_t port) {
    return "dfwserver.version;1.0;dfwserver.miport;" + std::to_string(port) + ";hostip;" + hostip +
           ";hostname;build";
}

// GoogleTest builds a new fixture for each test, so the client, the owner and the output start
// fresh there. Within one test they are shared by all cases of a table, which is why the loops
// clear out_ or close the client between cases.
class DfwClientTest : public ::testing::Test {
protected:
    // With the variable set, the simulated state could come from a file; the tests set it through
    // wtxsim::Reset instead.
    void SetUp() override { unsetenv("WTXSIM_STATE"); }

    // Starts the server and registers it as the only debugger-framework server.
    void Start(dfwsim::Script script = dfwsim::WorkingScript(), const std::string& hostip = "127.0.0.1") {
        // The server has to run before the registry is written, because the key holds the port
        // that the server got. On a second call in one test the new server is built before the old
        // one is destroyed.
        server_ = std::make_unique<dfwsim::Server>(std::move(script));
        wtxsim::Reset({{"registry", {Entry("dfw", Key(hostip, server_->Port()))}}});
    }
    // Starts the server with the given rule and connects to it.
    void Connected(const std::string& prefix, std::vector<Reply> replies) {
        dfwsim::Script script = dfwsim::WorkingScript();
        dfwsim::SetRule(script, prefix, std::move(replies));
        Start(script);
        // A failed ASSERT leaves this helper but not the test that called it. The client's output
        // is cleared after the connect, so a test sees just what its own commands print, while
        // Commands() still begins with the two commands of the connect.
        ASSERT_EQ(client_.Connect(owner_), 0) << out_.str();
        out_.str("");
    }
    Lines Commands() const { return server_->Commands(); }
    Lines Output() const { return SplitLines(out_.str()); }

    // The client writes to out_, so out_ is declared before it: members are destroyed in reverse
    // order, and the stream outlives the client.
    std::unique_ptr<dfwsim::Server> server_;
    std::ostringstream out_;
    DfwClient client_{kFast, out_};
    DfwOwner owner_{"ts", "", true};
};

TEST_F(DfwClientTest, ConnectsAttachesAndSelectsTheMainThread) {
    Start();
    ASSERT_EQ(client_.Connect(owner_), 0);
    EXPECT_TRUE(client_.IsConnected());
    // The id comes from the server's answer to -target-select; Connect stores it in the owner and
    // then selects that thread.
    EXPECT_EQ(owner_.mainThreadId, "1");
    EXPECT_EQ(Commands(), (Lines{"-target-select wrs-remote-dfw ts \n", "-thread-select 1 \n"}));
    EXPECT_EQ(out_.str(), "");
    // The target server session serves the registry lookup, so it and its results are released
    // when Connect returns, although the DFW connection stays open.
    EXPECT_EQ(wtxsim::OpenSessions(), 0u);
    EXPECT_EQ(wtxsim::OpenResults(), 0u);
}

TEST_F(DfwClientTest, ConnectFailures) {
    // Each row replaces the greeting and the answer to one command prefix; "-none" matches no
    // command that Connect sends, so there the greeting alone decides. output holds the lines
    // printed before the closing "can not connect" line, which the loop adds for every row. The
    // row with the id "1 2" is refused because the id would put two words into -thread-select.
    const struct {
        const char* name;
        Reply greeting;
        const char* prefix;
        Reply reply;
        Lines output;
    } cases[] = {
        {"target-select refused",
         dfwsim::Greeting(),
         "-target-select",
         dfwsim::Error("no target server"),
         {}},
        {"thread-select refused",
         dfwsim::Greeting(),
         "-thread-select",
         dfwsim::Error("no thread"),
         {"Error in thread-select while connecting to server:ts"}},
        {"greeting ends early",
         Reply{{"~\"hello\"\n(gd"}, 0, true},
         "-none",
         dfwsim::Done(),
         {"Error: the DFW server closed the connection"}},
        {"greeting never ends",
         Reply{{"~\"hello\"\n"}, 0, false},
         "-none",
         dfwsim::Done(),
         {"Error: timed out waiting for the DFW server"}},
        {"target-select unanswered",
         dfwsim::Greeting(),
         "-target-select",
         dfwsim::Silence(),
         {"Error: timed out waiting for the DFW server"}},
        {"main thread id of two words",
         dfwsim::Greeting(),
         "-target-select",
         dfwsim::Done(",thread-id=\"1 2\""),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dfwsim::Script script = dfwsim::WorkingScript();
        script.greeting = c.greeting;
        dfwsim::SetRule(script, c.prefix, {c.reply});
        Start(script);
        out_.str("");
        auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(client_.Connect(owner_), -1);
        // Two seconds is well above the 300 ms limits and well below the 10 s of the operation, so
        // a wait that ignored its own limit would fail here.
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
        EXPECT_FALSE(client_.IsConnected());
        Lines output = c.output;
        output.push_back("Error: can not connect to a DFW server for target server ts");
        EXPECT_EQ(Output(), output);
        EXPECT_EQ(wtxsim::OpenSessions(), 0u);
        EXPECT_EQ(wtxsim::OpenResults(), 0u);
    }
}

TEST_F(DfwClientTest, GreetingPromptSplitAcrossReads) {
    dfwsim::Script script = dfwsim::WorkingScript();
    // The prompt arrives in two pieces 20 ms apart, so it can be recognised only after the pieces
    // are joined; searching each read alone would end in a time-out.
    script.greeting = Reply{{"~\"hello\"\n", "(gd", "b)\n"}, 20, false};
    Start(script);
    EXPECT_EQ(client_.Connect(owner_), 0) << out_.str();
}

TEST_F(DfwClientTest, EmptyServerName) {
    Start();
    owner_.serverName = "";
    EXPECT_EQ(client_.Connect(owner_), -1);
    // When the owner requires a server name, an empty one is refused before any command goes out.
    EXPECT_EQ(Commands(), Lines{});
    EXPECT_EQ(Output(), Lines{"Error: can not connect to a DFW server for target server "});
    owner_.serverRequired = false; // procpilot sends the command regardless
    EXPECT_EQ(client_.Connect(owner_), 0);
    // The empty name still has its place in the command, hence the two blanks before the line end.
    EXPECT_EQ(Commands()[0], "-target-select wrs-remote-dfw  \n");
}

TEST_F(DfwClientTest, TriesRegistryEntriesInTurn) {
    server_ = std::make_unique<dfwsim::Server>(dfwsim::WorkingScript());
    const std::string port = std::to_string(server_->Port());
    // The first two entries lack the port or the host and cost one error line each, after which
    // the walk goes on. The entry after the good one has an empty key and would add a third line
    // if it were tried, so two lines show that the walk stops at the first success.
    wtxsim::Reset({{"registry",
                    {Entry("noport", "hostip;127.0.0.1"), Entry("nohost", "dfwserver.miport;" + port),
                     Entry("good", Key("127.0.0.1", server_->Port())), Entry("unused", "")}}});
    EXPECT_EQ(client_.Connect(owner_), 0);
    EXPECT_EQ(Output(), (Lines{"Error: can not decode the DFW server port number",
                               "Error: can not decode the DFW server host IP address"}));
    EXPECT_EQ(server_->Connections(), 1);
}

TEST_F(DfwClientTest, WorkingInterfaceGoesFirstInTheRegistry) {
    server_ = std::make_unique<dfwsim::Server>(dfwsim::WorkingScript());
    const std::string key = Key("127.0.0.3,127.0.0.2,127.0.0.1,127.0.0.4", server_->Port());
    // The registry lives on "reghost"; WIND_REGISTRY names the host the update goes to.
    const struct {
        const char* registry;
        std::string key;
        Lines output;
    } cases[] = {
        {"reghost", Key("127.0.0.1,127.0.0.3,127.0.0.2,127.0.0.4", server_->Port()), {}},
        {"elsewhere", key, {"Error: failed to update registry key host interfaces"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.registry);
        setenv("WIND_REGISTRY", c.registry, 1);
        wtxsim::Reset({{"registry", {Entry("dfw", key)}}, {"registryHost", "reghost"}});
        out_.str("");
        ASSERT_EQ(client_.Connect(owner_), 0) << out_.str();
        EXPECT_EQ(wtxsim::State()["registry"][0]["key"], c.key);
        EXPECT_EQ(Output(), c.output);
        // Both cases share one client and one server, so the first connection has to end before
        // the next Connect.
        client_.Close();
    }
    // The environment belongs to the whole process and SetUp clears another variable, so this one
    // would reach later tests.
    unsetenv("WIND_REGISTRY");
}

TEST_F(DfwClientTest, RegistryUpdateFailureStillConnects) {
    server_ = std::make_unique<dfwsim::Server>(dfwsim::WorkingScript());
    // The working address stands second, so the order has to change and the update call, which is
    // told to fail, is really made.
    wtxsim::Reset({{"registry", {Entry("dfw", Key("127.0.0.2,127.0.0.1", server_->Port()))}},
                   {"failures", {{{"call", "wtxRegistryEntryUpdate"}}}}});
    EXPECT_EQ(client_.Connect(owner_), 0);
    EXPECT_EQ(Output(), Lines{"Error: failed to update registry key host interfaces"});
}

TEST_F(DfwClientTest, NoReachableServer) {
    // The list has an empty item between two addresses where nothing listens. SplitCommaList keeps
    // such items, so Connect has to pass over an empty host as well as over hosts that refuse.
    Start(dfwsim::WorkingScript(), "127.0.0.2,,127.0.0.3");
    EXPECT_EQ(client_.Connect(owner_), -1);
    EXPECT_EQ(server_->Connections(), 0);
    wtxsim::Reset({{"registry", nlohmann::json::array()}});
    EXPECT_EQ(client_.Connect(owner_), -1);
    // The output is not cleared between the two connects; the parentheses build a list of two
    // equal lines, one from each.
    EXPECT_EQ(Output(), Lines(2, "Error: can not connect to a DFW server for target server ts"));
}

TEST_F(DfwClientTest, TargetServerLibraryFails) {
    wtxsim::Reset({{"failures", {{{"call", "wtxInitialize"}, {"message", "no licence"}}}}});
    EXPECT_EQ(client_.Connect(owner_), -1);
    Lines output = Output();
    // A failure of the library itself gives its own line and not the "can not connect" line as
    // well.
    ASSERT_EQ(output.size(), 1u);
    EXPECT_EQ(output[0].rfind("vxworks error: ", 0), 0u) << output[0];
    EXPECT_NE(output[0].find("no licence"), std::string::npos) << output[0];
    EXPECT_EQ(wtxsim::OpenSessions(), 0u);
}

// How the pieces of a reply make up its lines.
TEST_F(DfwClientTest, ReplyIsReadUpToItsPrompt) {
    using Class = DfwReply::Class;
    // The gaps of 20 or 100 ms make the pieces arrive in separate reads. A line end that begins a
    // piece leaves a blank in the text: "~\"sec" followed by "\n" gives "~\"sec ", and "^done"
    // followed by "\n" gives "^done ", which still counts as done. Blank lines inside a piece
    // vanish, as do records starting with '*', '=' or '+'. A CR before the line end is dropped,
    // also when the LF comes in the next piece. The prompt may carry a trailing blank and counts
    // as the end only after a result record.
    const struct {
        const char* name;
        Reply reply;
        std::string text;
        Class outcome;
    } cases[] = {
        {"one piece", dfwsim::Done(",x=\"1\""), "^done,x=\"1\"", Class::kDone},
        {"line split and completed by a line end",
         Reply{{"~\"first\"\n~\"sec", "\n=thread-created,id=\"3\"\n^done\n(gdb)\n"}, 20, false},
         "~\"first\"~\"sec ^done", Class::kDone},
        {"line end first with nothing pending: a blank line", Reply{{"^done\n", "\n(gdb)\n"}, 20, false},
         "^done ", Class::kDone},
        {"equal lines then the same text unfinished",
         Reply{{"~\"a\"\n~\"a\"\n~\"a\"", "\n^done\n(gdb)\n"}, 20, false}, "~\"a\"~\"a\"~\"a\" ^done",
         Class::kDone},
        {"result class completed by a piece's line end", Reply{{"^done", "\n(gdb)\n"}, 20, false}, "^done ",
         Class::kDone},
        {"prompt split", Reply{{"^done\n(g", "db", ")\n"}, 20, false}, "^done", Class::kDone},
        {"delayed second half", Reply{{"^done,thread-id=\"7\"\n", "(gdb)\n"}, 100, false},
         "^done,thread-id=\"7\"", Class::kDone},
        {"CR LF line ends", Reply{{"~\"a\"\r\n^done,x=\"1\"\r\n(gdb)\r\n"}, 0, false}, "~\"a\"^done,x=\"1\"",
         Class::kDone},
        {"CR LF split between pieces", Reply{{"^done\r", "\n(gdb)\r", "\n"}, 20, false}, "^done ",
         Class::kDone},
        {"CR LF beginning a piece", Reply{{"^do", "\r\n(gdb)\n"}, 20, false}, "^do", Class::kUnknown},
        {"value at the end of the last line: the prompt is not part of it",
         Reply{{"^error,message=\n(gdb)\n"}, 0, false}, "^error,message=", Class::kError},
        {"records dropped, blank lines vanish", Reply{{"*stopped\n\n\n^running\n=x\n+y\n(gdb) \n"}, 0, false},
         "^running", Class::kRunning},
        {"prompts before the result end nothing",
         Reply{{"(gdb)\n~\"x\"\n(gdb)\n", "(gdb)\n^done\n(gdb)\n"}, 20, false}, "~\"x\"^done", Class::kDone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Connected("-probe", {c.reply});
        ASSERT_EQ(client_.Send("-probe \n"), 0);
        DfwReply reply = client_.ReadReply();
        EXPECT_EQ(Text(reply), c.text);
        EXPECT_EQ(reply.Outcome(), c.outcome);
        EXPECT_TRUE(reply.Complete());
        EXPECT_TRUE(client_.IsConnected());
        EXPECT_EQ(out_.str(), "");
        client_.Close();
    }
}

// What the server sends after the prompt that ends a reply answers no later command: a second
// answer, whole or cut in the middle of a line, and prompts sent unasked go before the next command.
TEST_F(DfwClientTest, DataAfterThePromptAnswersNoLaterCommand) {
    const struct {
        const char* name;
        Reply greeting, reply;
    } cases[] = {
        {"a second answer cut in its last line", dfwsim::Greeting(),
         Reply{{"^done,a=\"1\"\n(gdb)\n\n^error,msg=\"late\"\n(gd", "b)\n"}, 20, false}},
        {"a second answer cut in its first line", dfwsim::Greeting(),
         Reply{{"^done,a=\"1\"\n(gdb)\n^don", "e\n(gdb)\n"}, 20, false}},
        {"prompts after the greeting", Reply{{"(gdb)\n(gdb)\n", "(gdb)\n"}, 20, false},
         dfwsim::Done(",a=\"1\"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dfwsim::Script script = dfwsim::WorkingScript();
        script.greeting = c.greeting;
        dfwsim::SetRule(script, "-two", {c.reply});
        // The probe is answered by an error with its own message, so a leftover taken for its
        // answer would show: "late" from the first row, a done from the second. The pieces cut in
        // mid-line also check that their second half, which comes 20 ms later, does not end up in
        // front of the probe's answer.
        dfwsim::SetRule(script, "-probe", {dfwsim::Error("probed")});
        Start(script);
        ASSERT_EQ(client_.Connect(owner_), 0) << out_.str();
        ASSERT_EQ(client_.Send("-two \n"), 0);
        EXPECT_EQ(Text(client_.ReadReply()), "^done,a=\"1\"");
        ASSERT_EQ(client_.Send("-probe \n"), 0);
        DfwReply probe = client_.ReadReply();
        EXPECT_EQ(Text(probe), "^error,msg=\"probed\"");
        EXPECT_EQ(probe.Outcome(), DfwReply::Class::kError);
        EXPECT_EQ(out_.str(), "");
        client_.Close();
    }
}

TEST_F(DfwClientTest, UnfinishedReplyEndsInTimeAndClosesTheConnection) {
    // text is what had arrived before the read gave up: it is still returned, but without its
    // prompt it has no outcome. Prompts alone do not end a reply, so that row times out like
    // silence.
    const struct {
        const char* name;
        Reply reply;
        std::string text;
        std::string line;
    } cases[] = {
        {"silence", dfwsim::Silence(), "", "Error: timed out waiting for the DFW server"},
        {"no prompt", Reply{{"^done\n"}, 0, false}, "^done", "Error: timed out waiting for the DFW server"},
        {"only prompts", Reply{{"(gdb)\n(gdb)\n"}, 0, false}, "",
         "Error: timed out waiting for the DFW server"},
        {"early close", dfwsim::CloseConnection(), "", "Error: the DFW server closed the connection"},
        {"close after a line", Reply{{"^done\n"}, 0, true}, "^done",
         "Error: the DFW server closed the connection"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Connected("-probe", {c.reply});
        ASSERT_EQ(client_.Send("-probe \n"), 0);
        auto begin = std::chrono::steady_clock::now();
        DfwReply reply = client_.ReadReply();
        EXPECT_EQ(Text(reply), c.text);
        EXPECT_FALSE(reply.Complete());
        EXPECT_EQ(reply.Outcome(), DfwReply::Class::kNone); // an answer cut short is none
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
        EXPECT_EQ(Output(), Lines{c.line});
        // With the connection closed, a late rest of the reply cannot be taken for the answer to a
        // later command; Send then fails until the next Connect.
        EXPECT_FALSE(client_.IsConnected());
        EXPECT_EQ(client_.Send("-thread-select 1 \n"), -1);
    }
}

TEST_F(DfwClientTest, ReplyOrLineOverTheLimitEndsTheRead) {
    const std::string k64KiB(64 << 10, 'x');
    // Each piece is sent 300 times: 300 x 65536 is 19660800 bytes, above the 16777216 of 16 MiB.
    // The second row has no line end at all, so text still waiting for its line end has to count
    // towards the limit too.
    const struct {
        const char* name;
        Reply reply;
    } cases[] = {
        {"lines", Reply{{"~\"" + k64KiB + "\"\n"}, 0, false, 300}},
        {"one unfinished line", Reply{{k64KiB}, 0, false, 300}},
    };
    // The time limits are raised to 100 s so that the size, not the clock, ends the read.
    DfwTimeouts patient = kFast;
    patient.replyMs = patient.operationMs = 100000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        DfwClient client(patient, out);
        dfwsim::Script script = dfwsim::WorkingScript();
        dfwsim::SetRule(script, "-probe", {c.reply});
        Start(script);
        ASSERT_EQ(client.Connect(owner_), 0);
        ASSERT_EQ(client.Send("-probe \n"), 0);
        EXPECT_LE(client.ReadReply().Size(), kMaxReplyBytes + 1024);
        EXPECT_EQ(SplitLines(out.str()), Lines{"Error: the DFW server's reply is longer than 16 MiB"});
        EXPECT_FALSE(client.IsConnected());
    }
}

TEST_F(DfwClientTest, HandshakeThatNeverCompletesIsGivenUp) {
    dfwsim::Script script = dfwsim::WorkingScript();
    // The TCP connection is never completed, so the connect limit of 300 ms has to end the
    // attempt; no greeting is waited for.
    script.handshake = false;
    Start(script);
    EXPECT_EQ(client_.Connect(owner_), -1);
    EXPECT_EQ(Output(), Lines{"Error: can not connect to a DFW server for target server ts"});
    EXPECT_EQ(server_->Connections(), 0);
}

// The operation's limit ends any wait, whatever the wait's own limit; the next operation has the
// whole limit again.
TEST_F(DfwClientTest, OperationLimitEndsEveryWait) {
    DfwTimeouts brief = kFast;
    // The reply limit is 100 s and the answer comes after 1500 ms, so the read would succeed if
    // the operation limit of 300 ms did not end it first.
    brief.replyMs = brief.rtpMs = 100000;
    brief.operationMs = 300;
    DfwClient client(brief, out_);
    dfwsim::Script script = dfwsim::WorkingScript();
    dfwsim::SetRule(script, "-late", {Reply{{"^done\n(gdb)\n"}, 1500, false}});
    Start(script);
    ASSERT_EQ(client.Connect(owner_), 0);
    ASSERT_EQ(client.Send("-late \n"), 0);
    EXPECT_EQ(Text(client.ReadReply()), "");
    EXPECT_EQ(Output(), Lines{"Error: timed out waiting for the DFW server"});
    EXPECT_FALSE(client.IsConnected());

    out_.str("");
    Start(); // a server free for a new connection
    ASSERT_EQ(client.Connect(owner_), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(400)); // past the limit of the connect
    // The 400 ms of sleep have used up the 300 ms that began with Connect. BeginOperation starts
    // the limit anew; without it SelectThread would have no time left.
    client.BeginOperation();
    EXPECT_EQ(client.SelectThread("1"), 0);
    EXPECT_EQ(out_.str(), "");
}

// A server that takes no more data holds a command no longer than a reply's limit.
TEST_F(DfwClientTest, SendToAServerThatDoesNotReadEnds) {
    // Connections complete in the listening queue and are never read.
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, so the system picks a free one, and getsockname below reads it back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    sockaddr_in to{};
    // The socket is opened and connected step by step, without the registry and the greeting,
    // because this listener would never send a greeting.
    ASSERT_TRUE(client_.OpenSocket("127.0.0.1", std::to_string(ntohs(address.sin_port)), to));
    ASSERT_TRUE(client_.ConnectSocket(to));
    // The command is a single well-formed line, so it passes the check of its form, and its 64 MiB
    // are more than the socket buffers take, so sending has to wait for a reader that never comes.
    EXPECT_EQ(client_.Send("-thread-select " + std::string(64 << 20, '7') + " \n"), -1);
    EXPECT_FALSE(client_.IsConnected());
    close(listener);
}

TEST_F(DfwClientTest, SendTakesOneCommandLine) {
    Connected("-probe", {dfwsim::Done()});
    // A command has to end with a line end and hold no other line end or CR: the first text would
    // run as two commands, the second would be left open on the server. Refusing a command leaves
    // the connection usable, as the probe after these shows.
    EXPECT_EQ(client_.Send("-thread-select 1 \n-exec-continue \n"), -1);
    EXPECT_EQ(client_.Send("-thread-select 1"), -1);
    EXPECT_EQ(client_.Send("-thread-select 1\r \n"), -1);
    EXPECT_EQ(client_.Send(""), -1);
    EXPECT_EQ(client_.Send("-probe \n"), 0);
    EXPECT_TRUE(client_.ReadReply().Done());
    EXPECT_EQ(Commands().back(), "-probe \n");
}

TEST_F(DfwClientTest, SelectThread) {
    // The replies of a rule are used in turn, and Connect takes the first one with its own
    // -thread-select. SelectThread("12") gets the second and returns 0; "13" gets the error and
    // returns 1 without printing.
    Connected("-thread-select", {dfwsim::Done(), dfwsim::Done(), dfwsim::Error("Invalid thread id")});
    EXPECT_EQ(client_.SelectThread("12"), 0);
    EXPECT_EQ(client_.SelectThread("13"), 1);
    EXPECT_EQ(Commands().back(), "-thread-select 13 \n");
    EXPECT_EQ(out_.str(), "");
}

TEST_F(DfwClientTest, GetRtpId) {
    const std::string listing = ",results=[i=[Attributes=[\"5\",\"0x7f00\",\"/a.vxe\"]]]";
    // The four replies answer the four calls in turn. The RTP id is the second attribute of the
    // listing; an empty listing gives no id and no message, since the process may not be listed
    // yet, while an error or a malformed id is reported.
    Connected("-wrs-info-retrieve",
              {dfwsim::Done(listing), dfwsim::Done(",results=[]"), dfwsim::Error("Unknown object"),
               dfwsim::Done(",results=[i=[Attributes=[\"5\",\"0x1 -context 0x2\"]]]")});
    EXPECT_EQ(client_.GetRtpId("5"), "0x7f00");
    EXPECT_EQ(Commands().back(), "-wrs-info-retrieve -t -n Core/ObjTypeList/Rtp "
                                 "default:QueryResults/ExecutionContextInfo/Attributes/* -id 5 \n");
    EXPECT_EQ(client_.GetRtpId("5"), std::nullopt);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(client_.GetRtpId("5"), std::nullopt);
    EXPECT_EQ(out_.str(), "Error in execution of command: " + RtpInfoCommand("5") + "\n");
    out_.str("");
    EXPECT_EQ(client_.GetRtpId("5"), std::nullopt); // an id is one plain token
    EXPECT_EQ(Output(), Lines{"Error: not a valid RTP id: 0x1 -context 0x2"});
}

TEST_F(DfwClientTest, WaitForRtpPollsUntilListed) {
    Connected("-wrs-info-retrieve",
              {dfwsim::Done(",results=[]"), dfwsim::Done(",results=[i=[Attributes=[\"55\",\"0x1\"]]]"),
               dfwsim::Done(",results=[i=[Attributes=[\"5\",\"0x1\"]]]")});
    EXPECT_EQ(client_.WaitForRtp("5"), 0);
    EXPECT_EQ(Commands().size(), 5u); // target-select, thread-select and three listings
    EXPECT_EQ(out_.str(), "");
}

TEST_F(DfwClientTest, WaitForRtpGivesUp) {
    Connected("-wrs-info-retrieve", {dfwsim::Done(",results=[]")});
    EXPECT_EQ(client_.WaitForRtp("5"), -1);
    EXPECT_GT(Commands().size(), 3u); // the listing was asked for again
    EXPECT_EQ(Output(), Lines{"Error: the RTP of thread 5 was not listed within 100 ms"});

    // An error answer ends the waiting at once: two commands of the connect and two listings make
    // four, with no further polling.
    Connected("-wrs-info-retrieve", {dfwsim::Done(",results=[]"), dfwsim::Error("gone")});
    EXPECT_EQ(client_.WaitForRtp("5"), -1);
    EXPECT_EQ(Commands().size(), 4u);
}

TEST(DfwReplyParsing, ExtractQuotedValue) {
    // A value without its closing quote runs to the end of the text. Nothing after the pattern
    // gives no value, whereas an opening quote alone gives an empty one, so the two can be told
    // apart.
    const struct {
        std::string reply, pattern;
        std::optional<std::string> value;
    } cases[] = {
        {"^done,thread-id=\"17\",x=\"2\"", ",thread-id=", "17"},
        {"^done,bkpt={number=\"3\",line=\"9\"}", "number=", "3"},
        {"^done,thread-id=\"123456789012345678\"", ",thread-id=", "123456789012345678"},
        {"^done,thread-id=\"17", ",thread-id=", "17"},
        {"^done,thread-id=", ",thread-id=", std::nullopt},
        {"^done,thread-id=\"", ",thread-id=", ""},
        {"^done", ",thread-id=", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractQuotedValue(c.reply, c.pattern), c.value) << c.reply;
    EXPECT_EQ(ExtractThreadId("^done,thread-id=\"4\""), "4");
    EXPECT_EQ(ExtractThreadId("^done,thread-id=x4\"5"), "4"); // not a C-string: one character passed over
    EXPECT_EQ(ExtractNumber("bkpt={number=\"8\"}"), "8");
}

// C-strings are read as the server writes them: every escape stands for its byte, and only a quote
// that is not escaped ends the string.
TEST(DfwReplyParsing, CStringsAreDecoded) {
    // end is the offset just past the closing quote, 7 for the seven characters of "plain" with
    // its quotes, or the length of the text when the string is cut short. An octal escape takes at
    // most three digits: \101 is A, \60 is 0, and \1234 is S followed by a plain 4. The expected
    // text of that row is given its length of 6 because it holds a zero byte. An unknown escape
    // stands for its second character, and a lone backslash at the end is kept.
    const struct {
        std::string quoted, text;
        std::size_t end;
    } cases[] = {
        {R"("plain")", "plain", 7},
        {R"("0x2a5c0\"x",more)", "0x2a5c0\"x", 12},
        {R"("a\\b\\")", "a\\b\\", 8},
        {R"("no such file\n\tline 2")", "no such file\n\tline 2", 24},
        {R"("\a\b\f\r\v\e")", "\a\b\f\r\v\x1b", 14},
        {R"("\101\60x\0\1234")", std::string("A0x\0S4", 6), 17},
        {R"("\'\?\q")", "'?q", 8},
        {R"("cut \"short)", "cut \"short", 12},
        {R"("ends in \)", "ends in \\", 10},
        {R"("")", "", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quoted);
        DecodedString decoded = DecodeCString(c.quoted);
        EXPECT_EQ(decoded.text, c.text);
        EXPECT_EQ(decoded.end, c.end);
        EXPECT_EQ(ExtractQuotedValue("^error,msg=" + c.quoted, "msg="), c.text);
    }
    EXPECT_EQ(ExtractSecondAttribute(R"(,i=[Attributes=["2","0x2a5c0\"x","/a.vxe"]])"), "0x2a5c0\"x");
    // The comma and the escaped quote inside the first value do not end it, so the second
    // attribute is still found.
    EXPECT_EQ(ExtractSecondAttribute(R"(,i=[Attributes=["a,\"b","0x1"]])"), "0x1");
}

// A word goes into a command as one parameter: bare when it can, else as a C-string the server
// decodes back into the word.
TEST(DfwCommands, ParametersAreOneWordEach) {
    // A backslash alone needs no quotes and stays single; once a blank or a quote forces the
    // quotes, it is doubled. The empty word becomes a pair of quotes, so it keeps its place among
    // the parameters. Control bytes without a letter of their own become three octal digits, 0x7f
    // being 177, so that a digit after them is not read as part of the escape.
    const struct {
        std::string word, parameter;
    } cases[] = {
        {"fast", "fast"},
        {"C:\\dir", "C:\\dir"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"two words", R"("two words")"},
        {"", R"("")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"a\"b", R"("a\"b")"},
        {"C:\\my dir", R"("C:\\my dir")"},
        {"tab\there", R"("tab\there")"},
        {"line\nend\r", R"("line\nend\r")"},
        {"bell\x07\x7f", R"("bell\007\177")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const std::string parameter = CommandParameter(c.word);
        EXPECT_EQ(parameter, c.parameter);
        // The empty word has become two quotes, so the parameter has a first character in every
        // row.
        if (parameter.front() == '"') {
            EXPECT_EQ(DecodeCString(parameter).text, c.word);
        }
    }
}

TEST(DfwReplyParsing, ExtractSecondAttribute) {
    // The second value may follow an extra comma. When the first value is cut short or the
    // attributes do not begin, there is no second one.
    const struct {
        std::string reply;
        std::optional<std::string> value;
    } cases[] = {
        {",i=[Attributes=[\"5\",\"0x2a5c0\",\"/a.vxe\"]]", "0x2a5c0"},
        {",i=[Attributes=[\"5\",,\"0x9\"]]", "0x9"},
        {",i=[Attributes=[\"5\"]", "]"},
        {",i=[Attributes=[\"5", std::nullopt},
        {",i=[Attributes=", std::nullopt},
        {"nothing", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractSecondAttribute(c.reply), c.value) << c.reply;
}

// A reply's outcome is the class of its one result record; other records only accompany it.
TEST(DfwReplyRecords, OutcomeIsTheClassOfTheOneResultRecord) {
    using Class = DfwReply::Class;
    // The class is compared as a whole word, so "^doneness" is unknown while "^done " is done. An
    // outcome of kNone does not mean that nothing was read: the reply cut short of its prompt
    // still gives its results. Digits in front of a record are skipped, and a line of digits alone
    // is dropped, but "12x^done" is no record, so its prompt does not end the reply.
    const struct {
        std::string text;
        Class outcome;
        std::string results;
        std::vector<std::string_view> streams;
    } cases[] = {
        {"^done,thread-id=\"2\"\n(gdb)\n", Class::kDone, ",thread-id=\"2\"", {}},
        {"~\"Continuing.\\n\"\n@\"t\"\n&\"l\"\n^running\n*running,thread-id=\"all\"\n(gdb)\n",
         Class::kRunning,
         "",
         {"~\"Continuing.\\n\"", "@\"t\"", "&\"l\""}},
        {"~\"^done\"\n^error,message=\"no RTP ^done\"\n(gdb)\n",
         Class::kError,
         ",message=\"no RTP ^done\"",
         {"~\"^done\""}},
        {"^connected\n(gdb)\n", Class::kConnected, "", {}},
        {"^exit\n(gdb)\n", Class::kExit, "", {}},
        {"^done \n(gdb)\n", Class::kDone, "", {}},
        {"^doneness\n(gdb)\n", Class::kUnknown, "", {}},
        {"^\n(gdb)\n", Class::kUnknown, "", {}},
        {"x^done\n(gdb)\n", Class::kNone, "", {}},         // not a result record: no prompt ends the reply
        {"^done\n^error\n(gdb)\n", Class::kNone, "", {}},  // two answers at once: neither counts
        {"^done,a=\"1\"\n", Class::kNone, ",a=\"1\"", {}}, // cut short of its prompt
        {"(gdb)\n^done,a=\"1\"\n(gdb)\n", Class::kDone, ",a=\"1\"", {}},
        // A command's token in front of a record is no part of it.
        {"12^done,a=\"1\"\n(gdb)\n", Class::kDone, ",a=\"1\"", {}},
        {"7*stopped\n~\"x\"\n3^running\n(gdb)\n", Class::kRunning, "", {"~\"x\""}},
        {"12\n^error\n(gdb)\n", Class::kError, "", {}},
        {"12x^done\n(gdb)\n", Class::kNone, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DfwReply reply = DfwReply::FromText(c.text);
        EXPECT_EQ(reply.Outcome(), c.outcome);
        EXPECT_EQ(reply.Results(), c.results);
        EXPECT_EQ(reply.StreamRecords(), c.streams);
    }
    // A greeting has no result record, so it is read in the mode where the first prompt ends it;
    // AddLine returns true on the line that completes the reply.
    DfwReply greeting(DfwReply::End::kAtFirstPrompt);
    EXPECT_FALSE(greeting.AddLine("~\"hello\""));
    EXPECT_TRUE(greeting.AddLine("(gdb)"));
}

TEST(DfwReplyRecords, PlainTokens) {
    for (const char* token : {"0x2a5c0", "2", "a-b_c.d"})
        EXPECT_TRUE(IsPlainToken(token)) << token;
    // A token goes into a command unquoted, so whatever could split it or reach a terminal is
    // refused: blanks, control bytes, quotes, backslashes and the empty text. Bytes above 0x7f are
    // refused as well, although CommandParameter leaves them bare.
    for (const char* text :
         {"", "0x1 -context 0x2", "0x1\r", "\x1b[2J", "0x1\t", "0x\x7f", "\xc3\xa9", "0x1\"", "0x1\\"})
        EXPECT_FALSE(IsPlainToken(text)) << text;
}

TEST(DfwReplyParsing, Excerpt) {
    const std::string longest(kExcerptBytes, 'a');
    EXPECT_EQ(Excerpt(""), "");
    EXPECT_EQ(Excerpt(longest), longest);
    // The three dots come on top of the limit, so a cut text is kExcerptBytes + 3 long; a text of
    // exactly the limit is left whole.
    EXPECT_EQ(Excerpt(longest + "bcd"), longest + "...");
}

TEST(DfwReplyParsing, KeyValuesAndCommaLists) {
    // Names are compared as whole tokens, so "miport" does not match "dfwserver.miport", and the
    // value is the token that follows. "empty" is the last token, so it has none.
    const std::string key = "dfwserver.miport;4321;hostip;10.0.0.1,10.0.0.2;;empty;";
    EXPECT_EQ(DfwClient::GetKeyValue(key, "dfwserver.miport"), "4321");
    EXPECT_EQ(DfwClient::GetKeyValue(key, "hostip"), "10.0.0.1,10.0.0.2");
    EXPECT_EQ(DfwClient::GetKeyValue(key, "4321"), "hostip"); // any token may match
    EXPECT_EQ(DfwClient::GetKeyValue(key, "empty"), std::nullopt);
    EXPECT_EQ(DfwClient::GetKeyValue(key, "miport"), std::nullopt);
    EXPECT_EQ(DfwClient::GetKeyValue("", "hostip"), std::nullopt);
    EXPECT_EQ(DfwClient::SplitCommaList("a,b"), (Lines{"a", "b"}));
    // Each comma separates two items, empty ones included: three commas give four items, and the
    // empty text gives one empty item.
    EXPECT_EQ(DfwClient::SplitCommaList(",a,,"), (Lines{"", "a", "", ""}));
    EXPECT_EQ(DfwClient::SplitCommaList(""), (Lines{""}));
}

} // namespace
