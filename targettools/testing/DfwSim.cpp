/*
 * Plays a debugger server over a loopback TCP socket from a table of canned replies. A Script is
 * built in code or from JSON and handed to Server, whose constructor opens the socket and starts
 * one thread. That thread accepts a client, sends the greeting, cuts the received bytes into
 * lines, picks a reply for each line and writes it before looking at the next. The recorded
 * commands, the connection count, the held RTP ids and the observer are shared with the caller's
 * threads under one mutex. Every wait of the thread also watches a wake-up pipe, through which
 * Stop ends it.
 */
#include "testing/DfwSim.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace dfwsim {

namespace {

constexpr const char* kPrompt = "(gdb)\n";

Reply OnePiece(std::string text) {
    Reply reply;
    reply.pieces.push_back(std::move(text));
    return reply;
}

// The RTP effect is not read from JSON and stays kNone, so a creation or deletion rule given new
// replies here no longer changes which RTPs the server holds. A member of the wrong JSON type
// makes value() throw.
Reply ReplyFromJson(const nlohmann::json& json) {
    if (json.is_string())
        return OnePiece(json.get<std::string>());
    Reply reply;
    reply.pieces = json.value("pieces", std::vector<std::string>{});
    reply.pauseMs = json.value("pauseMs", 0);
    reply.close = json.value("close", false);
    reply.repeat = json.value("repeat", 1);
    reply.before = json.value("before", "");
    reply.after = json.value("after", "");
    return reply;
}

} // namespace

// The results follow "^done" directly, so a non-empty text must bring its own leading comma:
// ",thread-id=\"1\"" gives the line ^done,thread-id="1" and then the prompt.
Reply Done(const std::string& results) {
    return OnePiece("^done" + results + "\n" + kPrompt);
}
Reply Error(const std::string& message) {
    return OnePiece("^error,msg=\"" + message + "\"\n" + kPrompt);
}
Reply Running() {
    return OnePiece(std::string("^running\n") + kPrompt);
}
Reply Silence() {
    return Reply{};
}

Reply CloseConnection() {
    Reply reply;
    reply.close = true;
    return reply;
}

// The escaped \\n reaches the client as a backslash and an n inside the quoted record; the real
// newline after the quote ends the line.
Reply Greeting() {
    return OnePiece(std::string("~\"Debugger framework server (simulated)\\n\"\n") + kPrompt);
}

Script WorkingScript() {
    Script script;
    script.greeting = Greeting();
    script.fallback = Error("Undefined command");
    const std::string rtp = ",results=[i=[Attributes=[\"2\",\"0x2a5c0\",\"/tgt/app.vxe\"]]]";
    Reply create = Done(",thread-id=\"2\"");
    create.rtp = Reply::Rtp::kCreate;
    create.rtpId = "0x2a5c0";
    Reply remove = Done();
    remove.rtp = Reply::Rtp::kDelete;
    auto breakpoint = [](int n) {
        return Done(",bkpt={number=\"" + std::to_string(n) + "\",type=\"breakpoint\",disp=\"keep\"}");
    };
    // The breakpoint rule holds five replies and the last one repeats, so a sixth insertion is
    // answered with number 5 again.
    script.rules = {
        {"-target-select", {Done(",thread-id=\"1\"")}},
        {"-thread-select", {Done()}},
        {"-wrs-tos-object-create", {create}},
        {"-wrs-info-retrieve", {Done(rtp)}},
        {"-exec-continue", {Running()}},
        {"-wrs-break-insert", {breakpoint(1), breakpoint(2), breakpoint(3), breakpoint(4), breakpoint(5)}},
        {"-break-list", {Done(",BreakpointTable={nr_rows=\"0\",body=[]}")}},
        {"-break-delete", {Done()}},
        {"-wrs-tos-object-delete", {remove}},
    };
    return script;
}

// A replaced rule keeps its place in the order. A new one goes to the front, where it wins over
// existing rules that match the same command: a new "-break" would answer "-break-list" too.
void SetRule(Script& script, const std::string& prefix, std::vector<Reply> replies) {
    auto it = std::find_if(script.rules.begin(), script.rules.end(),
                           [&](const Rule& rule) { return rule.prefix == prefix; });
    if (it != script.rules.end())
        it->replies = std::move(replies);
    else
        script.rules.insert(script.rules.begin(), Rule{prefix, std::move(replies)});
}

void Surround(Script& script, const std::string& prefix, const std::string& before,
              const std::string& after) {
    auto it = std::find_if(script.rules.begin(), script.rules.end(),
                           [&](const Rule& rule) { return rule.prefix == prefix; });
    // Works on a copy, so that script.fallback stays bare for other commands; the surrounded copy
    // becomes a new rule for this prefix at the end.
    std::vector<Reply> fallback{script.fallback};
    for (Reply& reply : it != script.rules.end() ? it->replies : fallback) {
        // Repeated calls nest: the newer text goes outside the older on both sides.
        reply.before = before + reply.before;
        reply.after += after;
    }
    if (it == script.rules.end())
        SetRule(script, prefix, std::move(fallback));
}

Script ScriptFromJson(const nlohmann::json& json) {
    Script script = WorkingScript();
    if (json.contains("greeting"))
        script.greeting = ReplyFromJson(json["greeting"]);
    if (json.contains("fallback"))
        script.fallback = ReplyFromJson(json["fallback"]);
    script.handshake = json.value("handshake", true);
    if (json.contains("rules")) {
        const auto& rules = json["rules"];
        // Runs backwards because SetRule inserts in front: for new prefixes A, B, first B and then
        // A is inserted, which leaves A ahead of B as written. A surrounding entry thus acts on
        // the rules listed after it and on those of the working script.
        for (auto it = rules.rbegin(); it != rules.rend(); ++it) {
            if (!it->contains("replies") && (it->contains("before") || it->contains("after"))) {
                Surround(script, it->at("prefix").get<std::string>(), it->value("before", ""),
                         it->value("after", ""));
                continue;
            }
            std::vector<Reply> replies;
            for (const auto& reply : it->at("replies"))
                replies.push_back(ReplyFromJson(reply));
            if (replies.empty())
                throw std::runtime_error("rule without replies: " + it->at("prefix").get<std::string>());
            SetRule(script, it->at("prefix").get<std::string>(), std::move(replies));
        }
    }
    return script;
}

nlohmann::json RegistryEntry(std::uint16_t port) {
    return {{"name", "dfw"},
            {"type", "dfwserver"},
            {"key", "dfwserver.miport;" + std::to_string(port) + ";hostip;127.0.0.1"}};
}

Server::Server(Script script, const std::string& address, std::uint16_t port) : script_(std::move(script)) {
    // One counter per rule under the same index, so the rules must not change in number or order
    // from here on.
    hits_.assign(script_.rules.size(), 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1)
        throw std::runtime_error("not an IPv4 address: " + address);
    if ((ntohl(addr.sin_addr.s_addr) >> 24) != 127)
        throw std::runtime_error("the simulated server listens on loopback addresses only: " + address);
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    socklen_t len = sizeof addr;
    // The chain stops at the first failure, so errno belongs to that step. getsockname writes the
    // bound address back into addr, which is how a port requested as 0 becomes known.
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listenFd_, script_.handshake ? 8 : 0) != 0 ||
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        pipe2(wakeFds_, O_CLOEXEC) != 0) {
        // Saved before close, which may overwrite errno. The socket is closed by hand because the
        // destructor does not run when a constructor throws.
        int error = errno;
        if (listenFd_ >= 0)
            close(listenFd_);
        throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port) + ": " +
                                 std::strerror(error));
    }
    port_ = ntohs(addr.sin_port);
    if (!script_.handshake) {
        HoldHandshakes();
        return;
    }
    // Started last, since Run uses the socket, the pipe and the counters at once.
    thread_ = std::thread([this] { Run(); });
}

// Fills the listening queue (of length 0) with connections of its own that are never accepted: the
// system then drops the first message of any further connection, whose handshake never completes.
void Server::HoldHandshakes() {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    socklen_t len = sizeof addr;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    for (int i = 0; i < 2; ++i) {
        // Non-blocking, because a connect whose handshake never completes would otherwise hold up
        // the constructor.
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            throw std::runtime_error(std::string("cannot fill the listening queue: ") + std::strerror(errno));
        connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        waiting_.push_back(fd);
    }
    Pause(50); // the queue fills as the handshakes of the fillers complete
}

// Stop joins the thread first, so no descriptor is closed while Run still polls it.
Server::~Server() {
    Stop();
    close(listenFd_);
    close(wakeFds_[0]);
    close(wakeFds_[1]);
    for (int fd : waiting_)
        close(fd);
}

// A second call finds nothing to join and returns. It must not be called from the observer, which
// runs on the server's thread: a thread cannot join itself.
void Server::Stop() {
    if (!thread_.joinable())
        return;
    // The byte is never read back, so the pipe stays readable and every later wait of the thread
    // ends at once as well.
    char byte = 0;
    (void)!write(wakeFds_[1], &byte, 1);
    thread_.join();
}

std::vector<std::string> Server::Commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

int Server::Connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

std::multiset<std::string> Server::HeldRtps() const {
    std::lock_guard lock(mutex_);
    return rtps_;
}

void Server::OnCommand(std::function<void(const std::string&)> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

// Waits until fd is readable; false when the server is stopping.
bool Server::WaitReadable(int fd) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
    while (poll(fds, 2, -1) < 0)
        if (errno != EINTR)
            return false;
    // Stopping wins even when fd is readable too. A true result can also mean a hang-up or an
    // error on fd, which the following accept or recv then reports.
    return fds[1].revents == 0;
}

// Waits; false when the server is stopping.
bool Server::Pause(int ms) {
    pollfd wake{wakeFds_[0], POLLIN, 0};
    // Only a full timeout makes poll return 0. A negative time is raised to 0 because poll would
    // take it as waiting forever.
    return poll(&wake, 1, std::max(ms, 0)) == 0;
}

void Server::Run() {
    // Clients are served one at a time; a further one waits in the listening queue until Serve
    // returns.
    while (WaitReadable(listenFd_)) {
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        {
            std::lock_guard lock(mutex_);
            ++connections_;
        }
        Serve(fd);
        close(fd);
    }
}

// The returned reference points into script_ or to refusal_, and the latter is overwritten by the
// next refusal, so the reply must be written before the next command is answered.
const Reply& Server::Answer(const std::string& command) {
    std::function<void(const std::string&)> observer;
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(command);
        // Copied and then called without the lock, so the observer may itself call Commands or
        // HeldRtps; the mutex is not recursive.
        observer = observer_;
    }
    if (observer)
        observer(command);
    for (std::size_t i = 0; i < script_.rules.size(); ++i) {
        const Rule& rule = script_.rules[i];
        // The counter keeps growing while the index stops at the last reply: with three replies,
        // successive hits use 0, 1, 2, 2. A rule without replies is passed over, which also keeps
        // size() - 1 from wrapping.
        if (command.compare(0, rule.prefix.size(), rule.prefix) == 0 && !rule.replies.empty())
            return Apply(command, rule.replies[std::min(hits_[i]++, rule.replies.size() - 1)]);
    }
    return script_.fallback;
}

// What the reply does to the server's RTPs; the reply itself, or the refusal of a deletion.
const Reply& Server::Apply(const std::string& command, const Reply& reply) {
    if (reply.rtp == Reply::Rtp::kCreate) {
        std::lock_guard lock(mutex_);
        // The working script gives every creation the same id; the multiset counts each, so two
        // creations need two deletions.
        rtps_.insert(reply.rtpId);
    } else if (reply.rtp == Reply::Rtp::kDelete) {
        // "-wrs-tos-object-delete -n ID rtpDelete --"
        std::string id;
        if (const std::size_t at = command.find(" -n "); at != std::string::npos) {
            const std::size_t begin = at + 4;
            id = command.substr(begin, command.find_first_of(" \r\n", begin) - begin);
        }
        std::lock_guard lock(mutex_);
        if (const auto held = rtps_.find(id); held != rtps_.end()) {
            // Erasing by iterator removes one entry; erasing by value would drop all RTPs with
            // this id.
            rtps_.erase(held);
        } else {
            const std::string why = id.empty() ? "no RTP id given" : "no RTP " + id + " on the target";
            // Kept in a member because the caller gets a reference. Pause, repeat and close of the
            // scripted reply are not carried over.
            refusal_ = OnePiece("^error,message=\"" + why + "\"\n" + kPrompt);
            refusal_.before = reply.before;
            refusal_.after = reply.after;
            return refusal_;
        }
    }
    return reply;
}

// Writes the reply's pieces, the text before it with the first and the text after it with the
// last; false when the connection is to end.
bool Server::Write(int fd, const Reply& reply) {
    // Text without pieces is sent once, after one pause; with no text either, nothing is sent and
    // there is no wait.
    if (reply.pieces.empty() && !(reply.before + reply.after).empty() &&
        (!Pause(reply.pauseMs) || !SendAll(fd, reply.before + reply.after)))
        return false;
    // Two pieces p, q with repeat 2 go out as before+p, q, p, q+after, with a pause ahead of each.
    // With repeat 0 the loop ends only when a pause or a send fails.
    for (int round = 0; !reply.pieces.empty() && (reply.repeat == 0 || round < reply.repeat); ++round) {
        for (std::size_t i = 0; i < reply.pieces.size(); ++i) {
            const bool first = round == 0 && i == 0;
            const bool last = round + 1 == reply.repeat && i + 1 == reply.pieces.size();
            if (!Pause(reply.pauseMs) ||
                !SendAll(fd, (first ? reply.before : "") + reply.pieces[i] + (last ? reply.after : "")))
                return false;
        }
    }
    return !reply.close;
}

// Sends the data whole; false when the client went away or the server is stopping.
bool Server::SendAll(int fd, const std::string& data) {
    for (std::size_t sent = 0; sent < data.size();) {
        // MSG_NOSIGNAL turns a vanished client into an error instead of a SIGPIPE, and
        // MSG_DONTWAIT moves the waiting to the poll below, where Stop can interrupt it.
        ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        pollfd fds[2] = {{fd, POLLOUT, 0}, {wakeFds_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return false;
        if (fds[1].revents != 0)
            return false;
    }
    return true;
}

void Server::Serve(int fd) {
    if (!Write(fd, script_.greeting))
        return;
    // Reads need not match lines: after "-break-list\n-exec" the first command is answered and
    // "-exec" stays here until its line end arrives.
    std::string received;
    char buffer[4096];
    while (WaitReadable(fd)) {
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        received.append(buffer, static_cast<std::size_t>(n));
        std::size_t end;
        while ((end = received.find('\n')) != std::string::npos) {
            std::string command = received.substr(0, end + 1);
            received.erase(0, end + 1);
            if (!Write(fd, Answer(command)))
                return;
        }
    }
}

} // namespace dfwsim
