// A simulated debugger-framework server for tests and manual runs.
//
// It listens on a loopback address, greets every connection, answers each command line from a
// rule table and records every command it receives. The rules decide how a reply travels: in
// one write or in several pieces with pauses between them, repeated (without end, if asked), not
// at all (silence), or followed by the end of the connection; and what comes with it: records
// before it (stream records ahead of the result) and text after it (a second answer, prompts the
// client did not ask for). A server can also take no connection at all: the handshake of a
// client's connection then never completes.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace dfwsim {

// What the server writes for one command (or on connecting).
struct Reply {
    std::vector<std::string> pieces; // written one after another; none at all is silence
    int pauseMs = 0;                 // wait before each piece
    bool close = false;              // end the connection after the pieces
    int repeat = 1;                  // how often the pieces are written in turn; 0: until the client goes
    std::string before{};            // written with the first piece (alone when there is none)
    std::string after{};             // written with the last piece (alone when there is none)
    // What the reply does to the server's RTPs: the creation of one holds it (by its id) from then
    // on; a deletion ("-n ID") of one the server holds lets it go, of any other is refused.
    enum class Rtp { kNone, kCreate, kDelete };
    Rtp rtp = Rtp::kNone;
    std::string rtpId{}; // the RTP a creation makes
};

// Commands that begin with the prefix get the rule's replies in turn; the last one repeats.
struct Rule {
    std::string prefix;
    std::vector<Reply> replies;
};

struct Script {
    Reply greeting;
    std::vector<Rule> rules; // the first matching rule answers
    Reply fallback;          // for a command that no rule matches
    bool handshake = true;   // false: no connection is ever accepted, nor its handshake completed
};

// The usual replies, each ending with the "(gdb)" prompt.
Reply Done(const std::string& results = "");
Reply Error(const std::string& message);
Reply Running();
Reply Silence();
Reply CloseConnection();

// The greeting of a server that is ready for commands.
Reply Greeting();

// A server that does what a client asks: attach, thread selection, RTP creation with thread
// id "2" and RTP id "0x2a5c0", continue, breakpoints numbered 1, 2, 3 ..., deletion of an RTP it
// created and holds (any other deletion is refused: "^error,message=...").
Script WorkingScript();

// Replaces (or adds in front) the rule of the prefix.
void SetRule(Script& script, const std::string& prefix, std::vector<Reply> replies);
// Gives every reply of the rule of the prefix (or the fallback, when no rule has the prefix) the
// text before and after it, keeping what the replies do.
void Surround(Script& script, const std::string& prefix, const std::string& before, const std::string& after);

// Script from JSON: {"greeting": R, "rules": [{"prefix": P, "replies": [R, ...]}], "fallback": R,
// "handshake": B} where a reply R is either a string (one piece) or {"pieces": [...], "pauseMs": N,
// "close": B, "repeat": N, "before": T, "after": T}. Missing members keep those of the working
// script; "rules" are put in front of its rules. A rule without "replies" but with "before" or
// "after" surrounds the replies the script already has for its prefix (Surround).
Script ScriptFromJson(const nlohmann::json& json);

// The registry entry (type "dfwserver") through which a client finds a server on the loopback port.
nlohmann::json RegistryEntry(std::uint16_t port);

class Server {
public:
    // Listens on address:port (0 picks a free port); throws std::runtime_error on failure.
    explicit Server(Script script, const std::string& address = "127.0.0.1", std::uint16_t port = 0);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::uint16_t Port() const { return port_; }
    // Every command line received so far, each with its line end.
    std::vector<std::string> Commands() const;
    int Connections() const;
    // The ids of the RTPs created and not yet deleted.
    std::multiset<std::string> HeldRtps() const;
    // Called with each command as it arrives (from the server's thread).
    void OnCommand(std::function<void(const std::string&)> observer);
    void Stop();

private:
    void Run();
    void Serve(int fd);
    const Reply& Answer(const std::string& command);
    const Reply& Apply(const std::string& command, const Reply& reply);
    bool Write(int fd, const Reply& reply);
    bool SendAll(int fd, const std::string& data);
    bool Pause(int ms);
    bool WaitReadable(int fd);
    void HoldHandshakes();

    Script script_;
    std::vector<std::size_t> hits_;
    std::multiset<std::string> rtps_; // the RTPs created and not yet deleted
    Reply refusal_;                   // the answer to the deletion of an RTP the server does not hold
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    std::vector<int> waiting_; // connections that fill the queue of a server that takes none
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> commands_;
    std::function<void(const std::string&)> observer_;
    int connections_ = 0;
    std::thread thread_;
};

} // namespace dfwsim
