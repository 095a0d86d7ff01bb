/*
 * Drives the simulated server over real loopback sockets and compares the text it sends back.
 * Apart from the address test, a test builds a script, starts a Server on it and connects a
 * RawClient to the port the server took. The greeting is read first, because it ends in the same
 * prompt as a reply and would be taken for the first answer. The number of reads tells how the
 * bytes were divided into writes, and the server's own record tells how it put command lines
 * together.
 */
#include "testing/DfwSim.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// A bare client: connects, sends lines and reads what arrives within a short time.
class RawClient {
public:
    // A failed connect is only remembered here; a test that wants to stop on it has to ask
    // Connected().
    explicit RawClient(std::uint16_t port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawClient() { close(fd_); }
    bool Connected() const { return connected_; }
    void Send(const std::string& text) {
        // A failed ASSERT returns from Send alone, so the calling test goes on to its next step.
        ASSERT_EQ(send(fd_, text.data(), text.size(), 0), (ssize_t)text.size());
    }
    // Reads until the text ends with `until`, the peer closes, or the time passes; counts the reads.
    std::string Read(const std::string& until, int* reads = nullptr, bool* closed = nullptr,
                     int timeoutMs = 2000) {
        std::string text;
        char buffer[256];
        // The text has to end with the mark, not merely contain it. If a read brings bytes beyond
        // the mark, the loop goes on waiting until a later read ends with it, the peer closes or
        // the time passes.
        while (text.size() < until.size() || text.compare(text.size() - until.size(), until.size(), until)) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) != 1)
                break;
            ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                if (closed)
                    *closed = true;
                break;
            }
            text.append(buffer, n);
            // Counts a recv, not a piece sent: pieces that wait together in the socket count as
            // one, and a text longer than the buffer counts more than once.
            if (reads)
                ++*reads;
        }
        return text;
    }

private:
    int fd_;
    bool connected_ = false;
};

TEST(DfwSim, GreetsAnswersByPrefixInTurnAndRecordsCommands) {
    dfwsim::Script script = dfwsim::WorkingScript();
    dfwsim::SetRule(script, "-poll", {dfwsim::Error("not yet"), dfwsim::Done(",ready=\"1\"")});
    dfwsim::Server server(script);
    RawClient client(server.Port());
    ASSERT_TRUE(client.Connected());
    EXPECT_EQ(client.Read("(gdb)\n"), "~\"Debugger framework server (simulated)\\n\"\n(gdb)\n");

    const struct {
        std::string command, reply;
    } cases[] = {
        {"-target-select wrs-remote-dfw ts \n", "^done,thread-id=\"1\"\n(gdb)\n"},
        {"-poll 1 \n", "^error,msg=\"not yet\"\n(gdb)\n"},
        {"-poll 2 \n", "^done,ready=\"1\"\n(gdb)\n"},
        {"-poll 3 \n", "^done,ready=\"1\"\n(gdb)\n"}, // the last reply repeats
        {"-exec-continue \n", "^running\n(gdb)\n"},
        {"-unknown \n", "^error,msg=\"Undefined command\"\n(gdb)\n"},
    };
    std::vector<std::string> sent;
    for (const auto& c : cases) {
        client.Send(c.command);
        EXPECT_EQ(client.Read("(gdb)\n"), c.reply) << c.command;
        sent.push_back(c.command);
    }
    // The last reply has been read by now, so this check needs the server to record a command
    // before it answers it. Commands are recorded with their trailing blank and newline.
    EXPECT_EQ(server.Commands(), sent);
    EXPECT_EQ(server.Connections(), 1);
}

// The working server deletes only the RTPs it created and still holds, as a real server does: a
// wrong or already deleted context is refused with a message.
TEST(DfwSim, DeletesOnlyTheRtpsItHolds) {
    dfwsim::Server server(dfwsim::WorkingScript());
    // The same deletion is sent three times: it gets this refusal before the creation, ^done once
    // the RTP exists, and the refusal again after that.
    const std::string refused = "^error,message=\"no RTP 0x2a5c0 on the target\"\n(gdb)\n";
    const struct {
        std::string command, reply;
    } cases[] = {
        {"-wrs-tos-object-delete -n 0x2a5c0 rtpDelete -- \n", refused},
        {"-wrs-tos-object-create RTP rtpSpawn -- /t/a.vxe 100 \n", "^done,thread-id=\"2\"\n(gdb)\n"},
        {"-wrs-tos-object-delete -n 0x1234 rtpDelete -- \n",
         "^error,message=\"no RTP 0x1234 on the target\"\n(gdb)\n"},
        {"-wrs-tos-object-delete -n  rtpDelete -- \n", "^error,message=\"no RTP id given\"\n(gdb)\n"},
        {"-wrs-tos-object-delete -n 0x2a5c0 rtpDelete -- \n", "^done\n(gdb)\n"},
        {"-wrs-tos-object-delete -n 0x2a5c0 rtpDelete -- \n", refused},
    };
    // The RTPs outlive a connection: each command comes on one of its own.
    for (const auto& c : cases) {
        RawClient client(server.Port());
        ASSERT_TRUE(client.Connected());
        client.Read("(gdb)\n");
        client.Send(c.command);
        EXPECT_EQ(client.Read("(gdb)\n"), c.reply) << c.command;
    }
}

TEST(DfwSim, SplitsDelaysSilencesAndCloses) {
    dfwsim::Script script = dfwsim::WorkingScript();
    // The cuts fall inside a word and inside the prompt. The 30 ms between the pieces let the
    // client read each by itself, which the count of 3 below depends on.
    dfwsim::Reply split{{"^do", "ne\n(gd", "b)\n"}, 30, false};
    dfwsim::SetRule(script, "-split", {split});
    dfwsim::SetRule(script, "-quiet", {dfwsim::Silence()});
    dfwsim::SetRule(script, "-bye", {dfwsim::CloseConnection()});
    dfwsim::Server server(script);
    RawClient client(server.Port());
    client.Read("(gdb)\n");

    int reads = 0;
    client.Send("-split \n");
    EXPECT_EQ(client.Read("(gdb)\n", &reads), "^done\n(gdb)\n");
    EXPECT_EQ(reads, 3);

    client.Send("-quiet \n");
    bool closed = false;
    // Nothing will come, so a short wait is enough. The flag tells silence from a closed
    // connection, as both give an empty text.
    EXPECT_EQ(client.Read("(gdb)\n", nullptr, &closed, 200), "");
    EXPECT_FALSE(closed);
    client.Send("-bye \n");
    // The mark does not occur in a reply, so Read can end only by the close or the time-out, and
    // the flag says which it was.
    EXPECT_EQ(client.Read("never", nullptr, &closed), "");
    EXPECT_TRUE(closed);
    // Commands that get no answer are recorded too: -split, -quiet and -bye make three.
    EXPECT_EQ(server.Commands().size(), 3u);
}

TEST(DfwSim, CommandLinesArriveInAnyPieces) {
    dfwsim::Server server(dfwsim::WorkingScript());
    RawClient client(server.Port());
    client.Read("(gdb)\n");
    client.Send("-thread-sel");
    // Gives the server time to read the half line by itself, so that it has to keep it for the
    // rest. Sent without a pause, both parts could arrive as one.
    usleep(20000);
    client.Send("ect 1 \n-exec-continue \n");
    // The second send completes one command and brings another, so two replies follow. Waiting for
    // a bare prompt could stop after the first of them.
    EXPECT_EQ(client.Read("^running\n(gdb)\n"), "^done\n(gdb)\n^running\n(gdb)\n");
    EXPECT_EQ(server.Commands(), (std::vector<std::string>{"-thread-select 1 \n", "-exec-continue \n"}));
}

TEST(DfwSim, ScriptFromJsonOverridesTheWorkingScript) {
    auto json = nlohmann::json::parse(R"({
        "greeting": {"pieces": ["(gd", "b)\n"], "pauseMs": 10},
        "rules": [{"prefix": "-thread-select", "replies": ["^error,msg=\"no thread\"\n(gdb)\n"]},
                  {"prefix": "-hang", "replies": [{"close": true}]}]
    })");
    dfwsim::Script script = dfwsim::ScriptFromJson(json);
    EXPECT_EQ(script.greeting.pieces, (std::vector<std::string>{"(gd", "b)\n"}));
    EXPECT_EQ(script.greeting.pauseMs, 10);
    ASSERT_GE(script.rules.size(), 2u);
    // The file lists -hang after -thread-select, yet it stands at the front: a rule added later
    // goes ahead of the earlier ones.
    EXPECT_EQ(script.rules[0].prefix, "-hang");
    EXPECT_TRUE(script.rules[0].replies[0].close);
    dfwsim::Server server(script);
    RawClient client(server.Port());
    EXPECT_EQ(client.Read("(gdb)\n"), "(gdb)\n");
    client.Send("-thread-select 3 \n");
    EXPECT_EQ(client.Read("(gdb)\n"), "^error,msg=\"no thread\"\n(gdb)\n");
    client.Send("-exec-continue \n"); // rules of the working script remain
    EXPECT_EQ(client.Read("(gdb)\n"), "^running\n(gdb)\n");
}

// Records before a reply and text after it come in the same writes as the reply, and keep what
// the reply does (here: the refusal of a deletion).
TEST(DfwSim, SurroundsReplies) {
    auto json = nlohmann::json::parse(R"({
        "greeting": {"pieces": ["(gdb)\n"], "after": "(gdb)\n(gdb)\n"},
        "rules": [{"prefix": "-exec-continue", "before": "~\"Continuing.\"\n"},
                  {"prefix": "-wrs-tos-object-delete", "before": "&\"log\"\n", "after": "^done\n(gdb)\n"},
                  {"prefix": "-split", "replies": [{"pieces": ["^do", "ne\n(gdb)\n"], "pauseMs": 20, "before": "@\"t\"\n"}]},
                  {"prefix": "-none", "after": "^done\n(gdb)\n"}]
    })");
    dfwsim::Server server(dfwsim::ScriptFromJson(json));
    RawClient client(server.Port());
    int reads = 0;
    EXPECT_EQ(client.Read("(gdb)\n(gdb)\n(gdb)\n", &reads), "(gdb)\n(gdb)\n(gdb)\n");
    EXPECT_EQ(reads, 1);
    // The last field is the number of reads expected: one for a reply in one piece with its
    // surroundings, two for -split, whose "before" text travels with its first piece. The -none
    // rule has no replies of its own, so the answer to an unknown command is what its "after" text
    // follows.
    const struct {
        std::string command, reply;
        int reads;
    } cases[] = {
        {"-exec-continue \n", "~\"Continuing.\"\n^running\n(gdb)\n", 1},
        {"-wrs-tos-object-delete -n 0x1 rtpDelete -- \n",
         "&\"log\"\n^error,message=\"no RTP 0x1 on the target\"\n(gdb)\n^done\n(gdb)\n", 1},
        {"-split \n", "@\"t\"\n^done\n(gdb)\n", 2},
        {"-none \n", "^error,msg=\"Undefined command\"\n(gdb)\n^done\n(gdb)\n", 1},
    };
    for (const auto& c : cases) {
        reads = 0;
        client.Send(c.command);
        // The whole reply is the mark, since some replies hold a prompt in their middle.
        EXPECT_EQ(client.Read(c.reply, &reads), c.reply) << c.command;
        EXPECT_EQ(reads, c.reads) << c.command;
    }
}

TEST(DfwSim, RefusesAddressesOffLoopback) {
    EXPECT_THROW(dfwsim::Server(dfwsim::WorkingScript(), "10.0.0.1"), std::runtime_error);
    // A host name is refused as well, even one that commonly stands for loopback. The constructor
    // throws, so no server object comes to exist.
    EXPECT_THROW(dfwsim::Server(dfwsim::WorkingScript(), "localhost"), std::runtime_error);
}

} // namespace
