// The exit request: address parsing, the control-port connection and the exact bytes a loopback
// listener receives.
#include "common/ExitRequest.h"
#include "common/ToolOptions.h"
#include "net/winsocksim.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

using testsupport::ControlPort;

// The first four digits are the decimal length of what follows, not counting themselves: 18 bytes
// of FUNC_commandDaemon, 7 of " INT -1", 7 of " STR 0 " and 11 of " STR 4 exit" make 43, so the
// frame is 47 bytes. The two blanks after STR 0 are both needed: one ends the length of the empty
// string, the other starts the next marker.
const char kExitFrame[] = "0043FUNC_commandDaemon INT -1 STR 0  STR 4 exit";

class ExitRequest : public ::testing::Test {
protected:
    // The options, the socket, the wait and the highest version are globals shared by the whole
    // test program, so each test starts from known values. The zero wait lets the tests that do
    // not measure it run without a pause.
    void SetUp() override {
        ResetToolOptions(ToolKind::Task);
        g_controlSocket = INVALID_SOCKET;
        g_exitRequestWaitMs = 0;
        WinsockSetHighestVersion(MAKEWORD(2, 2));
    }
    // Undoes what a test may have changed, such as the version 0 left by the last test here, so
    // that later tests see version 2.2 and a wait of 2000 ms again.
    void TearDown() override {
        WinsockSetHighestVersion(MAKEWORD(2, 2));
        g_exitRequestWaitMs = 2000;
    }
};

TEST(DottedQuad, Parses) {
    // Exactly three dots are needed. An empty part counts as 0, and leading zeros stay decimal:
    // 010 is 10, not octal 8.
    const struct {
        const char* text;
        int result;
        unsigned char bytes[4];
    } cases[] = {
        {"127.0.0.1", 1, {127, 0, 0, 1}},
        {"255.255.255.255", 1, {255, 255, 255, 255}},
        {"1..2.3", 1, {1, 0, 2, 3}},
        {"...", 1, {0, 0, 0, 0}},
        {"1.2.3.", 1, {1, 2, 3, 0}}, // the empty fourth part is 0
        {"010.2.3.0004", 1, {10, 2, 3, 4}},
        {"1.2.3", 0, {}},
        {"1.2.3.4.", 0, {}},
        {"1.2.3.4.5", 0, {}},
        {"1.2.3.256", 0, {}},
        {"256.1.1.1", 0, {}},
        {"256", 0, {}},
        {"", 0, {}},
        {"1.2.3.a", 0, {}},
        {"1.2.3.4 ", 0, {}},
        {"-1.2.3.4", 0, {}},
        {"99999999999999999999.1.1.1", 0, {}},
    };
    for (const auto& c : cases) {
        unsigned char address[4] = {9, 9, 9, 9};
        EXPECT_EQ(ParseDottedQuad(c.text, address), c.result) << c.text;
        const unsigned char untouched[4] = {9, 9, 9, 9};
        EXPECT_EQ(std::memcmp(address, c.result == 1 ? c.bytes : untouched, 4), 0) << c.text;
    }
    unsigned char address[4];
    EXPECT_EQ(ParseDottedQuad(nullptr, address), 0);
}

TEST(ResolveHost, QuadsNamesAndTheEmptyName) {
    // In the short forms the last number fills all the remaining bytes: in "1.2.3" the 3 fills two
    // bytes as 0 and 3, and 256 alone is a 32-bit value with the bytes 0, 0, 1, 0.
    const struct {
        const char* text;
        int result;
        unsigned char bytes[4];
    } cases[] = {
        {"10.1.2.3", 1, {10, 1, 2, 3}}, {"localhost", 1, {127, 0, 0, 1}},
        {"", 1, {127, 0, 0, 1}},    // the local computer
        {"1.2.3", 1, {1, 2, 0, 3}}, // not a quad: the lookup reads it as a short form
        {"256", 1, {0, 0, 1, 0}},   // likewise
    };
    for (const auto& c : cases) {
        unsigned char address[4] = {};
        EXPECT_EQ(ResolveHostAddress(c.text, address), c.result) << c.text;
        EXPECT_EQ(std::memcmp(address, c.bytes, 4), 0) << c.text;
    }
    unsigned char address[4];
    EXPECT_EQ(ResolveHostAddress(nullptr, address), 0);
}

TEST(ExitFrame, FramesWithinTheBuffer) {
    char frame[256];
    EXPECT_EQ(BuildExitRequest(frame, sizeof frame), 47);
    EXPECT_EQ(std::string(frame), kExitFrame);
    // The 47 bytes also need room for a terminating zero, which the result does not count: 48 is
    // the smallest size that works.
    EXPECT_EQ(BuildExitRequest(frame, 48), 47);
    EXPECT_EQ(BuildExitRequest(frame, 47), -1);

    // A frame needs length + 5 bytes: four digits, the text and the zero. So 251 just fits 256 and
    // 252 does not. Four digits end at 9999, which is why 10000 fails even with 20000 bytes of
    // room.
    const struct {
        int length;
        std::size_t frameSize;
        int result;
    } cases[] = {
        {0, 256, 4},          {251, 256, 255},   {252, 256, -1},     {-1, 256, -1},
        {9999, 10004, 10003}, {9999, 10003, -1}, {10000, 20000, -1},
    };
    const std::string text(10000, 'x');
    std::string big(20000, '\0');
    for (const auto& c : cases) {
        EXPECT_EQ(FrameMessage(text.c_str(), c.length, big.data(), c.frameSize), c.result) << c.length;
        if (c.result > 0) {
            char digits[8];
            std::snprintf(digits, sizeof digits, "%04d", c.length);
            EXPECT_EQ(big.substr(0, 4), digits);
            EXPECT_EQ(big[static_cast<std::size_t>(c.result)], '\0');
        }
    }
}

TEST_F(ExitRequest, SendsTheExactBytesAndCloses) {
    ControlPort listener;
    ASSERT_TRUE(listener.Ok());
    g_toolOptions.port = listener.Port();
    g_toolOptions.ip = "127.0.0.1";
    g_exitRequestWaitMs = 150;
    ASSERT_EQ(ConnectControlPort(), 1);
    // Only the sending is timed, since the wait of g_exitRequestWaitMs takes place inside
    // SendExitRequest and not while connecting.
    const auto start = std::chrono::steady_clock::now();
    SendExitRequest();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(150));
    EXPECT_EQ(listener.Received(), kExitFrame) << "and then the connection is closed";
}

TEST_F(ExitRequest, ConnectsByHostForms) {
    const struct {
        const char* ip;
        int portOffset; // added to the listener's port; the low 16 bits count
    } cases[] = {
        {"127.0.0.1", 0},     {"127..0.1", 0}, // an empty part is 0
        {"localhost", 0},     {"", 0},         // no -ip: the local computer
        {"127.0.0.1", 65536}, {"127.0.0.1", 3 * 65536},
    };
    for (const auto& c : cases) {
        // Each sending closes its connection, so every row gets a listener and a port of its own.
        ControlPort listener;
        ASSERT_TRUE(listener.Ok());
        g_toolOptions.port = listener.Port() + c.portOffset;
        g_toolOptions.ip = c.ip;
        ASSERT_EQ(ConnectControlPort(), 1) << c.ip << " +" << c.portOffset;
        SendExitRequest();
        EXPECT_EQ(listener.Received(), kExitFrame) << c.ip;
    }
}

// 70000 - 65536 = 4464. This test needs that one fixed port, so it is skipped when another program
// holds it; the others use whatever port the listener reports.
TEST_F(ExitRequest, Port70000IsPort4464) {
    ControlPort listener(ControlPort::Mode::Listening, 4464);
    if (!listener.Ok()) {
        GTEST_SKIP() << "loopback port 4464 is in use";
    }
    g_toolOptions.port = 70000;
    g_toolOptions.ip = "127.0.0.1";
    ASSERT_EQ(ConnectControlPort(), 1);
    SendExitRequest();
    EXPECT_EQ(listener.Received(), kExitFrame);
}

TEST_F(ExitRequest, NoAttemptWithoutAPort) {
    // The sign must be tested on the whole int: the low 16 bits of -5 are 65531, which would pass
    // for a usable port.
    for (int port : {0, -5}) {
        g_toolOptions.port = port;
        const int starts = WinsockStartCount();
        EXPECT_EQ(ConnectControlPort(), 0) << port;
        EXPECT_EQ(WinsockStartCount(), starts) << "sockets not even started";
        EXPECT_EQ(g_controlSocket, INVALID_SOCKET);
    }
    SendExitRequest(); // no socket: nothing happens
    EXPECT_EQ(g_controlSocket, INVALID_SOCKET);
}

TEST_F(ExitRequest, RefusedConnectionsGiveZero) {
    ControlPort refusing(ControlPort::Mode::Refusing);
    ASSERT_TRUE(refusing.Ok());
    g_toolOptions.port = refusing.Port();
    g_toolOptions.ip = "127.0.0.1";
    EXPECT_EQ(ConnectControlPort(), 0);
    // After a refusal the global still holds a socket, so only the result of ConnectControlPort
    // tells whether there is a connection.
    EXPECT_NE(g_controlSocket, INVALID_SOCKET) << "the last socket made is kept";
}

TEST_F(ExitRequest, SocketsVersionOtherThanOneOneIsRefused) {
    ControlPort listener;
    ASSERT_TRUE(listener.Ok());
    g_toolOptions.port = listener.Port();
    g_toolOptions.ip = "127.0.0.1";
    // A listener is ready on the port, so the zeros below come from the version alone. An
    // unchanged count means that no start is left without its cleanup.
    const int starts = WinsockStartCount();

    WinsockSetHighestVersion(MAKEWORD(1, 0));
    EXPECT_EQ(ConnectControlPort(), 0);
    EXPECT_EQ(WinsockStartCount(), starts) << "a refused version is cleaned up";
    EXPECT_EQ(g_controlSocket, INVALID_SOCKET);

    WinsockSetHighestVersion(0);
    EXPECT_EQ(ConnectControlPort(), 0);
    EXPECT_EQ(WinsockStartCount(), starts);
    EXPECT_EQ(g_controlSocket, INVALID_SOCKET);
}

} // namespace
