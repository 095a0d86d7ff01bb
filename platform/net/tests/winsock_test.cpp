// The sockets shim: start-up versions, send without SIGPIPE, select that takes its sockets from the
// sets, and the empty host name.
#include "net/winsock.h"
#include "net/winsocksim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

namespace {

// Versions are compared major number first, so a request for 1.2 is accepted as it stands under a
// highest of 2.2, while 3.0 is brought down to 2.2. The last row sets the highest version to 0,
// which refuses even a valid request. The agreed field is read only where the expected result is
// 0.
TEST(Winsock, StartupAgreesOnTheLowerVersion) {
    const struct {
        WORD highest;
        WORD requested;
        int result;
        WORD agreed;
    } cases[] = {
        {MAKEWORD(2, 2), MAKEWORD(1, 1), 0, MAKEWORD(1, 1)},
        {MAKEWORD(2, 2), MAKEWORD(2, 2), 0, MAKEWORD(2, 2)},
        {MAKEWORD(2, 2), MAKEWORD(3, 0), 0, MAKEWORD(2, 2)},
        {MAKEWORD(2, 2), MAKEWORD(1, 2), 0, MAKEWORD(1, 2)},
        {MAKEWORD(1, 0), MAKEWORD(1, 1), 0, MAKEWORD(1, 0)},
        {MAKEWORD(2, 2), MAKEWORD(0, 9), WSAVERNOTSUPPORTED, 0},
        {0, MAKEWORD(1, 1), WSAVERNOTSUPPORTED, 0},
    };
    for (const auto& c : cases) {
        WinsockSetHighestVersion(c.highest);
        // Counted from the start of the row, so that starts left open elsewhere in the process do
        // not upset the check.
        const int starts = WinsockStartCount();
        WSADATA data{};
        EXPECT_EQ(WSAStartup(c.requested, &data), c.result) << std::hex << c.requested;
        if (c.result == 0) {
            EXPECT_EQ(data.wVersion, c.agreed) << std::hex << c.requested;
            EXPECT_EQ(data.wHighVersion, c.highest);
            EXPECT_EQ(WinsockStartCount(), starts + 1);
            EXPECT_EQ(WSACleanup(), 0);
        }
        // Holds on both paths: a successful start has been undone by WSACleanup, and a refused one
        // must not count.
        EXPECT_EQ(WinsockStartCount(), starts);
    }
    // The highest version is process-wide state, so the default is put back before other tests
    // run.
    WinsockSetHighestVersion(MAKEWORD(2, 2));
    // Drains starts that are still open, since WSACleanup fails only at a count of zero.
    while (WinsockStartCount() > 0) {
        WSACleanup();
    }
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST(Winsock, SendToAClosedPeerFailsWithoutSignal) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    const SOCKET mine = static_cast<SOCKET>(fds[0]);
    EXPECT_EQ(send(mine, "ab", 2, 0), 2);
    // Zero-filled, so the two bytes received are followed by a terminator for the string
    // comparison.
    char got[4] = {};
    EXPECT_EQ(recv(static_cast<SOCKET>(fds[1]), got, sizeof got, 0), 2);
    EXPECT_STREQ(got, "ab");
    ::close(fds[1]);
    // Without MSG_NOSIGNAL this would end the test program with SIGPIPE.
    EXPECT_EQ(send(mine, "cd", 2, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), EPIPE);
    EXPECT_EQ(closesocket(mine), 0);
    // The descriptor is already released and nothing has been opened since, so the second close
    // fails.
    EXPECT_EQ(closesocket(mine), SOCKET_ERROR);
}

TEST(Winsock, SelectTakesItsSocketsFromTheSetsAndKeepsTheTimeout) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    const SOCKET reader = static_cast<SOCKET>(fds[0]);

    fd_set readSet;
    FD_ZERO(&readSet);
    FD_SET(reader, &readSet);
    // 20 ms is a short real wait: the peer has written nothing, so the call runs to its time-out.
    timeval timeout{0, 20000};
    EXPECT_EQ(select(0, &readSet, nullptr, nullptr, &timeout), 0) << "nothing to read yet";
    EXPECT_EQ(timeout.tv_sec, 0);
    EXPECT_EQ(timeout.tv_usec, 20000) << "the time-out is not changed";

    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    // The select that timed out cleared the set, so the socket must be put in again.
    FD_ZERO(&readSet);
    FD_SET(reader, &readSet);
    EXPECT_EQ(select(0, &readSet, nullptr, nullptr, &timeout), 1);
    EXPECT_TRUE(FD_ISSET(reader, &readSet));
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(Winsock, EmptyHostNameIsTheLocalComputer) {
    const hostent* host = gethostbyname("");
    ASSERT_NE(host, nullptr);
    // Checked before the comparison below, which reads four address bytes.
    ASSERT_EQ(host->h_length, 4);
    const unsigned char loopback[4] = {127, 0, 0, 1};
    EXPECT_EQ(std::memcmp(host->h_addr_list[0], loopback, 4), 0);
    EXPECT_EQ(gethostbyname(nullptr), nullptr);
}

TEST(Winsock, ConnectAndSetOptionTakeASocket) {
    const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    const int one = 1;
    EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&one), sizeof one), 0);
    sockaddr_in nowhere{};
    nowhere.sin_family = AF_INET;
    nowhere.sin_addr.s_addr = inet_addr("127.0.0.1");
    // Nothing listens on port 0, so the connection is refused and the errno value reaches the
    // caller unchanged.
    nowhere.sin_port = htons(0);
    EXPECT_EQ(connect(s, reinterpret_cast<const sockaddr*>(&nowhere), sizeof nowhere), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), ECONNREFUSED);
    EXPECT_EQ(closesocket(s), 0);
}

} // namespace
