// Client of the debugger-framework server: finds the server through the target server's registry
// (entries of type "dfwserver"), connects, attaches it to a target server, and exchanges gdb/MI
// commands and replies as text.
//
// A command is one line ending in " \n". A reply runs until the server's "(gdb)" prompt line; its
// lines (ended by LF or CR LF) are run together with no separator, asynchronous records (lines that
// begin with '=' or '*') and the prompt left out. Every wait is bounded (DfwTimeouts), and so is
// the size of a reply (kMaxReplyBytes); a read that times out, grows too long or finds the
// connection closed prints an error line and closes the connection, so that a late reply is never
// taken for the answer to a later command.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstddef>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wtx/wtx.h"

// What the client needs of its owner (a debug session, or procpilot's options).
struct DfwOwner {
    std::string serverName;     // the target server the debugger-framework server attaches to
    std::string mainThreadId;   // filled by DfwClient::SelectTarget
    bool serverRequired = true; // an empty server name fails the target selection
};

// Bounds of every wait of the client. An operation (a tool's run, or one call of the debugger
// library) begins with Connect or BeginOperation and ends within operationMs whatever the server
// does; within it each wait has its own limit.
struct DfwTimeouts {
    int connectMs = 5000;        // each connection attempt to an interface of the server
    int greetingMs = 10000;      // for the server's first prompt after connecting
    int replyMs = 30000;         // for the prompt that ends a reply
    int rtpMs = 30000;           // for WaitForRtp in all, its last listing's reply aside
    int rtpPollIntervalMs = 100; // pause between two listings
    int operationMs = 120000;    // for everything of one operation

    // The limits above, each replaced by its environment variable when that holds a number of
    // milliseconds above 0: VESKELHY_DFW_CONNECT_MS, VESKELHY_DFW_GREETING_MS, VESKELHY_DFW_REPLY_MS,
    // VESKELHY_DFW_RTP_MS, VESKELHY_DFW_OPERATION_MS.
    static DfwTimeouts FromEnvironment();
};

// The most a reply may hold, its unfinished last line included.
constexpr std::size_t kMaxReplyBytes = std::size_t{16} << 20;
// The most of a server's text that an error line shows.
constexpr std::size_t kExcerptBytes = 200;

class DfwClient {
public:
    explicit DfwClient(DfwTimeouts timeouts = DfwTimeouts::FromEnvironment(), std::ostream& out = std::cout);
    ~DfwClient();
    DfwClient(const DfwClient&) = delete;
    DfwClient& operator=(const DfwClient&) = delete;

    // 0 when connected and attached to the owner's target server, -1 otherwise; a failure always
    // prints at least one line. Begins an operation.
    int Connect(DfwOwner& owner);
    // Begins an operation on the connection: its waits end within the operation limit from now.
    void BeginOperation();
    void Close();
    bool IsConnected() const { return socket_ >= 0; }

    // Sends one command line whole; 0, or -1 when it cannot be sent (no connection, a failed send,
    // or a text that is not one line ending in a line end).
    int Send(const std::string& text);
    // The next reply, up to its prompt line; empty or partial when the wait ended without a prompt.
    // The client keeps nothing of it.
    std::string ReadReply();

    int SelectTarget(DfwOwner& owner);             // 0, or 1 on failure
    int SelectThread(const std::string& threadId); // 0, or 1 on failure
    std::optional<std::string> GetRtpId(const std::string& threadId);
    int WaitForRtp(const std::string& threadId); // 0 when the thread's RTP is listed, else -1

    // Connection steps.
    bool ConnectEntry(HWTX handle, const WtxRegistryEntry& entry);
    // Makes the socket and the address to connect it to.
    bool OpenSocket(const std::string& address, const std::string& portText, sockaddr_in& to);
    // Connects the socket within the connection limit; false when it is refused or takes too long.
    bool ConnectSocket(const sockaddr_in& to);
    static std::optional<std::string> GetKeyValue(std::string_view keyText, std::string_view name);
    static std::vector<std::string> SplitCommaList(std::string_view text);

private:
    using Clock = std::chrono::steady_clock;
    enum class ReadEnd { Prompt, TimedOut, Closed, Failed, TooLong };
    // The end of a wait of the given limit, within the operation.
    Clock::time_point Deadline(int limitMs) const;
    ReadEnd ReadUntilPrompt(int timeoutMs, std::string& reply);
    // Ends a wait that cannot go on: prints why and closes the connection.
    void Abandon(const std::string& why);
    void ProcessPiece(std::string_view piece);
    void AddReplyPiece(std::string_view piece, bool complete);
    void AppendReplyLine(std::string_view line);
    void Print(const std::string& line);

    DfwTimeouts timeouts_;
    std::ostream& out_;
    int socket_ = -1;
    std::string fragment_; // the unfinished last line of the data received so far
    bool replyComplete_ = false;
    std::string reply_;
    std::string carry_; // data received after the prompt that ended the last reply
    Clock::time_point operationEnd_ = Clock::time_point::max();
};

// The text after the first "^done" of a reply, or nothing.
std::optional<std::string_view> FindDone(std::string_view reply);
// After the first occurrence of the pattern, one character (the opening quote) is skipped and the
// value runs to the next double quote or the end of the reply; nothing when the pattern is absent
// or ends the reply.
std::optional<std::string> ExtractQuotedValue(std::string_view reply, std::string_view pattern);
std::optional<std::string> ExtractThreadId(std::string_view reply); // ",thread-id="
std::optional<std::string> ExtractNumber(std::string_view reply);   // "number="
// The RTP id: the second of the texts separated by double quotes and commas that follow
// "Attributes=" and the one character after it.
std::optional<std::string> ExtractSecondAttribute(std::string_view reply);
// The "-wrs-info-retrieve" command that lists the RTP of a thread.
std::string RtpInfoCommand(const std::string& threadId);
// A server's text as an error line shows it: at most kExcerptBytes of it, then "..." when cut.
std::string Excerpt(std::string_view text);
