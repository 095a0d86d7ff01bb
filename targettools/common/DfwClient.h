// Client of the debugger-framework server: finds the server through the target server's registry
// (entries of type "dfwserver"), connects, attaches it to a target server, and exchanges gdb/MI
// commands and replies.
//
// A command is one line ending in " \n". A reply is read as gdb/MI records (DfwReply), one a line
// (ended by LF or CR LF), up to the server's "(gdb)" prompt that follows its result record. A reply
// answers the command it follows and no other: what the server sends after that prompt (a second
// answer, a prompt it was not asked for) is dropped when the next command goes out. Every wait is
// bounded (DfwTimeouts), and so is the size of a reply (kMaxReplyBytes); a read that times out,
// grows too long or finds the connection closed prints an error line and closes the connection, so
// that a late reply is never taken for the answer to a later command.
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

// One reply of the server, read as gdb/MI records: the result record ("^" and its class, then its
// results; the token of a command in front of it, "12^done", is dropped), stream records (console
// "~", target "@", log "&"), asynchronous records ("*", "+", "=") and lines of no known kind, then
// the prompt. The result record's class is the command's outcome; every other record is only the
// server's remark. Asynchronous records and prompts are left out; the other lines are kept in the
// order they came, in one text.
class DfwReply {
public:
    enum class Class { kNone, kDone, kRunning, kConnected, kError, kExit, kUnknown };
    // Where the reply ends: at the first prompt that follows a result record (prompts before it,
    // which the server sent unasked, end nothing), or at the first prompt of all (the greeting).
    enum class End { kAfterResult, kAtFirstPrompt };

    explicit DfwReply(End end = End::kAfterResult) : end_(end) {}
    // The reply that the text makes: each of its lines (the last even without a line end) taken in
    // turn, as AddLine takes them.
    static DfwReply FromText(std::string_view text);

    // Takes one line, without its line end; true when it is the prompt that completes the reply.
    bool AddLine(std::string_view line);

    // Ended by its prompt.
    bool Complete() const { return complete_; }
    // The command's outcome: the class of the reply's result record when the reply is complete and
    // holds exactly one; else kNone (no answer, an answer cut short, or two answers at once).
    Class Outcome() const;
    bool Done() const { return Outcome() == Class::kDone; }
    bool Running() const { return Outcome() == Class::kRunning; }
    // The first result record, its "^" and class included; empty without one.
    std::string_view ResultRecord() const;
    // The first result record's results: the text after its class (",thread-id=\"2\"").
    std::string_view Results() const;
    // The stream records, each with its marker, in the order they came.
    std::vector<std::string_view> StreamRecords() const;
    // Every line kept: the stream records, the result records and lines of no known kind, in order.
    std::vector<std::string_view> Lines() const;
    // The bytes the kept lines hold, their line ends not counted.
    std::size_t Size() const { return text_.size() - lines_; }

private:
    End end_;
    std::string text_;                       // the kept lines, each followed by '\n'
    std::size_t result_ = std::string::npos; // where the first result record begins in text_
    std::size_t resultSize_ = 0;
    std::size_t classSize_ = 0; // of the first result record's class word
    Class class_ = Class::kNone;
    int results_ = 0;       // result records taken
    std::size_t lines_ = 0; // lines kept
    bool complete_ = false;
};

// A value the server gives for the client to put into a command (an RTP or a thread id): one
// token of printable characters, with no blank, quote or backslash.
bool IsPlainToken(std::string_view text);

// A word as one parameter of a command: as it stands when it holds no blank, control character or
// double quote (and is not empty), else as a C-string: in double quotes, with '"' and '\' escaped by
// a backslash, a line end, carriage return or tab as "\n", "\r", "\t" and any other control byte as
// a backslash and three octal digits.
std::string CommandParameter(std::string_view word);

// A C-string of the server's text, from its opening quote on: its bytes with the escapes decoded
// ("\"" and "\\", "\n", "\t" and the other letters of C, up to three octal digits), and where it
// ends in the text (after its closing quote, or the end of the text when it has none).
struct DecodedString {
    std::string text;
    std::size_t end;
};
DecodedString DecodeCString(std::string_view quoted);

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

    // Sends one command line whole, after dropping what the server sent since the last reply; 0, or
    // -1 when it cannot be sent (no connection, a failed send, or a text that is not one line ending
    // in a line end).
    int Send(const std::string& text);
    // The reply to the command sent last, up to its prompt; incomplete when the wait ended first.
    // The client keeps nothing of it.
    DfwReply ReadReply();

    int SelectTarget(DfwOwner& owner);             // 0, or 1 on failure
    int SelectThread(const std::string& threadId); // 0, or 1 on failure
    // The RTP id of the thread's RTP; nothing when the server does not give one, or gives one that
    // is not a plain token (which is printed).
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
    ReadEnd ReadUntilPrompt(int timeoutMs, DfwReply& reply);
    // Ends a wait that cannot go on: prints why and closes the connection.
    void Abandon(const std::string& why);
    // Drops what the server sent that answers no command sent since.
    void DropUnasked();
    void ProcessPiece(std::string_view piece);
    void AddReplyPiece(std::string_view piece, bool complete);
    void AppendReplyLine(std::string_view line);
    void Print(const std::string& line);

    DfwTimeouts timeouts_;
    std::ostream& out_;
    int socket_ = -1;
    std::string fragment_; // the unfinished last line of the data received so far
    bool replyComplete_ = false;
    DfwReply reply_;
    std::string carry_;         // data received after the prompt that ended the last reply
    bool droppingLine_ = false; // the rest of a line that was partly dropped is dropped too
    Clock::time_point operationEnd_ = Clock::time_point::max();
};

// Values of a reply's results (DfwReply::Results). After the first occurrence of the pattern, a C-string
// is the value, decoded (DecodeCString); any other character is skipped and the value runs to the next
// double quote or the end of the reply. Nothing when the pattern is absent or ends the reply.
std::optional<std::string> ExtractQuotedValue(std::string_view reply, std::string_view pattern);
std::optional<std::string> ExtractThreadId(std::string_view reply); // ",thread-id="
std::optional<std::string> ExtractNumber(std::string_view reply);   // "number="
// The RTP id: the second of the texts that follow "Attributes=" and the one character after it, each
// a C-string (decoded) or a run of characters up to a comma or a double quote; empty texts do not
// count, and the texts after the second are not looked at.
std::optional<std::string> ExtractSecondAttribute(std::string_view reply);
// The "-wrs-info-retrieve" command that lists the RTP of a thread.
std::string RtpInfoCommand(const std::string& threadId);
// A server's text as an error line shows it: at most kExcerptBytes of it, then "..." when cut.
std::string Excerpt(std::string_view text);
