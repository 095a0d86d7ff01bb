// Feeds arbitrary gdb/MI server output to the debugger-framework client, which then runs one command
// exchange over it. The client's socket is swapped for one end of a socket pair whose other end has
// sent the input and closed for writing: no network, and no wait. The reply records and helpers also
// read the input directly, and the registry key helpers read it as a key text.
//
// Input: one byte choosing the exchange (its low seven bits modulo 6; its top bit: the server writes
// in pieces), then what the server sends. In pieces, each 0xff byte ends a piece and the client
// receives piece by piece; the replies must then be those of the same bytes sent at once, but for
// the blank that a piece beginning with a line end adds.
#include "Check.h"
#include "common/DfwClient.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

namespace {

using Replies = std::vector<std::string>;

// Checks what every reply holds, however it came.
void CheckReply(const DfwReply& reply) {
    for (std::string_view line : reply.Lines()) {
        FUZZ_CHECK(!line.empty() && line.find('\n') == std::string_view::npos);
        FUZZ_CHECK(line.find_first_of("*+=") != 0); // asynchronous records are left out
    }
    FUZZ_CHECK(reply.Outcome() == DfwReply::Class::kNone || reply.Complete());
    const std::string_view record = reply.ResultRecord();
    FUZZ_CHECK(record.empty() || (record.front() == '^' && record.ends_with(reply.Results())));
    ExtractThreadId(reply.Results());
    ExtractNumber(reply.Results());
    if (std::optional<std::string> id = ExtractSecondAttribute(reply.Results()))
        IsPlainToken(*id);
}

void ReadDirectly(std::string_view text) {
    CheckReply(DfwReply::FromText(text));
    // The text up to its first zero as the pattern, the rest as the reply.
    std::size_t zero = text.find('\0');
    if (zero != std::string_view::npos)
        ExtractQuotedValue(text.substr(zero + 1), text.substr(0, zero));
    DfwClient::GetKeyValue(text, "dfwserver.miport");
    DfwClient::GetKeyValue(text, "hostip");
    std::vector<std::string> parts = DfwClient::SplitCommaList(text);
    std::size_t total = parts.size() - 1;
    for (const std::string& part : parts)
        total += part.size();
    FUZZ_CHECK(total == text.size());
}

// Makes the client's socket the given descriptor. A new socket takes the lowest free descriptor,
// so the client's is the one a probe just freed.
void GiveSocket(DfwClient& client, int fd) {
    int probe = open("/dev/null", O_RDONLY | O_CLOEXEC);
    FUZZ_CHECK(probe >= 0);
    close(probe);
    sockaddr_in unused;
    FUZZ_CHECK(client.OpenSocket("127.0.0.1", "1", unused));
    int domain = 0;
    socklen_t length = sizeof domain;
    FUZZ_CHECK(getsockopt(probe, SOL_SOCKET, SO_DOMAIN, &domain, &length) == 0 && domain == AF_INET);
    FUZZ_CHECK(dup3(fd, probe, O_CLOEXEC) == probe);
    close(fd);
}

// A reply as the comparison of pieces and whole bytes sees it: its outcome, then its lines without
// blanks, those that held only blanks left out.
std::string Shown(const DfwReply& reply) {
    std::string shown = std::to_string(static_cast<int>(reply.Outcome()));
    for (std::string_view line : reply.Lines()) {
        std::string kept(line);
        std::erase(kept, ' ');
        if (!kept.empty())
            shown += "\n" + kept;
    }
    return shown;
}

// Runs one exchange with a server that sends the pieces and closes; a packet socket keeps the
// pieces apart (at most 1023 bytes each, what the client receives at once), a stream runs them
// together. Gives the replies read in exchange 0, or nothing when the socket buffer did not take
// every byte.
std::optional<Replies> Serve(const std::vector<std::string_view>& pieces, bool packets, int which) {
    int pair[2];
    FUZZ_CHECK(socketpair(AF_UNIX, (packets ? SOCK_SEQPACKET : SOCK_STREAM) | SOCK_CLOEXEC, 0, pair) == 0);
    // Whatever does not fit the socket buffer at once is left out rather than waited for.
    fcntl(pair[1], F_SETFL, O_NONBLOCK);
    bool whole = true;
    for (std::string_view piece : pieces) {
        for (std::size_t at = 0; at < piece.size(); at += 1023) {
            std::string_view part = piece.substr(at, 1023);
            whole = whole && send(pair[1], part.data(), part.size(), MSG_NOSIGNAL) == ssize_t(part.size());
        }
    }
    shutdown(pair[1], SHUT_WR);

    std::ostringstream out;
    DfwClient client(DfwTimeouts{.connectMs = 200,
                                 .greetingMs = 200,
                                 .replyMs = 200,
                                 .rtpMs = 20,
                                 .rtpPollIntervalMs = 0,
                                 .operationMs = 2000},
                     out);
    GiveSocket(client, pair[0]);
    FUZZ_CHECK(client.IsConnected());
    DfwOwner owner{"ts", "", true};
    Replies replies;
    switch (which) {
    case 0:
        while (replies.size() < 64 && client.IsConnected()) {
            DfwReply reply = client.ReadReply();
            CheckReply(reply);
            replies.push_back(Shown(reply));
        }
        break;
    case 1:
        client.SelectTarget(owner);
        break;
    case 2:
        client.SelectThread("1");
        break;
    case 3:
        client.GetRtpId("5");
        break;
    case 4:
        client.WaitForRtp("5");
        break;
    default:
        // Commands in turn: each drops what came after the last reply's prompt before it goes.
        for (int sent = 0; sent < 64 && client.Send("-probe \n") == 0; ++sent)
            CheckReply(client.ReadReply());
        break;
    }
    client.Close();
    close(pair[1]);
    return whole ? std::optional(replies) : std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const int which = (data[0] & 0x7f) % 6;
    const bool inPieces = data[0] & 0x80;
    std::string_view sent(reinterpret_cast<const char*>(data + 1), size - 1);
    ReadDirectly(sent);
    if (!inPieces) {
        Serve({sent}, false, which);
        return 0;
    }
    std::vector<std::string_view> pieces;
    std::string whole;
    for (std::size_t at = 0; at <= sent.size();) {
        std::size_t end = std::min(sent.find('\xff', at), sent.size());
        if (end > at)
            pieces.push_back(sent.substr(at, end - at));
        whole.append(sent.substr(at, end - at));
        at = end + 1;
    }
    std::optional<Replies> split = Serve(pieces, true, which);
    if (which == 0 && split) {
        std::optional<Replies> atOnce = Serve({whole}, false, 0);
        FUZZ_CHECK(!atOnce || split == atOnce);
    }
    return 0;
}
