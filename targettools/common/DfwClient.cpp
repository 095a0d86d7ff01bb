#include "common/DfwClient.h"

#include "common/TargetServer.h"
#include "common/ToolOptions.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

const std::string kNoServer = "Error: can not connect to a DFW server for target server ";
const std::string kTimedOut = "Error: timed out waiting for the DFW server";

// Milliseconds from now to the deadline, 0 once it has passed.
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

// Waits until the socket is ready for the events or the deadline passes: the poll result, 0 when
// the time ran out.
int WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        int ready = poll(&p, 1, MillisecondsUntil(deadline));
        if (ready >= 0 || errno != EINTR)
            return ready;
    }
}

// A prompt line: "(gdb)", perhaps followed by blanks.
bool IsPrompt(std::string_view line) {
    constexpr std::string_view prompt = "(gdb)";
    if (line.substr(0, prompt.size()) != prompt)
        return false;
    return line.find_first_not_of(' ', prompt.size()) == std::string_view::npos;
}

// One token of a text split at any of the separators, with its position in the text.
struct Token {
    std::size_t pos;
    std::string_view text;
    std::size_t End() const { return pos + text.size(); }
};

// The first token from pos on; empty tokens are passed over. Tokens are taken one at a time, so
// that a long text costs nothing beyond the ones looked at.
std::optional<Token> NextToken(std::string_view text, std::string_view separators, std::size_t pos) {
    pos = text.find_first_not_of(separators, pos);
    if (pos == std::string_view::npos)
        return std::nullopt;
    std::size_t end = text.find_first_of(separators, pos);
    if (end == std::string_view::npos)
        end = text.size();
    return Token{pos, text.substr(pos, end - pos)};
}

// The key token that follows the first token equal to the name.
std::optional<Token> FindKeyValue(std::string_view keyText, std::string_view name) {
    for (std::optional<Token> token = NextToken(keyText, ";", 0); token;
         token = NextToken(keyText, ";", token->End()))
        if (token->text == name)
            return NextToken(keyText, ";", token->End());
    return std::nullopt;
}

// The escapes of a C-string that name a byte (\n for a line end ...), and the bytes they name;
// every other character after a backslash stands for itself (\" and \\ among them).
constexpr char kNamedEscapes[] = "abefnrtv";
constexpr char kEscapedBytes[] = "\a\b\x1b\f\n\r\t\v";

constexpr struct {
    std::string_view word;
    DfwReply::Class resultClass;
} kResultClasses[] = {{"done", DfwReply::Class::kDone},
                      {"running", DfwReply::Class::kRunning},
                      {"connected", DfwReply::Class::kConnected},
                      {"error", DfwReply::Class::kError},
                      {"exit", DfwReply::Class::kExit}};

} // namespace

DfwReply DfwReply::FromText(std::string_view text) {
    DfwReply reply;
    for (std::size_t pos = 0; pos < text.size() && !reply.Complete();) {
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        reply.AddLine(line);
        pos = end + 1;
    }
    return reply;
}

bool DfwReply::AddLine(std::string_view line) {
    if (line.empty() || complete_)
        return complete_;
    if (IsPrompt(line)) {
        complete_ = end_ == End::kAtFirstPrompt || results_ > 0;
        return complete_;
    }
    // A result or asynchronous record may open with the token of the command it answers ("12^done");
    // the token is no part of the record.
    if (const std::size_t token = line.find_first_not_of("0123456789");
        token != 0 && token != std::string_view::npos &&
        std::string_view("^*+=").find(line[token]) != std::string_view::npos)
        line.remove_prefix(token);
    if (line.front() == '*' || line.front() == '+' || line.front() == '=')
        return false; // asynchronous records tell of the target, not of the command
    if (line.front() == '^' && results_++ == 0) {
        // The class is the word up to the first comma; blanks after it (one that a piece beginning
        // with a line end adds) are not part of it.
        std::string_view word = line.substr(1, line.find(',') - 1);
        classSize_ = word.size();
        word = word.substr(0, word.find_last_not_of(' ') + 1);
        class_ = Class::kUnknown;
        for (const auto& known : kResultClasses)
            if (word == known.word)
                class_ = known.resultClass;
        result_ = text_.size();
        resultSize_ = line.size();
    }
    text_.append(line);
    text_.push_back('\n');
    ++lines_;
    return false;
}

DfwReply::Class DfwReply::Outcome() const {
    return complete_ && results_ == 1 ? class_ : Class::kNone;
}

std::string_view DfwReply::ResultRecord() const {
    return result_ == std::string::npos ? std::string_view()
                                        : std::string_view(text_).substr(result_, resultSize_);
}

std::string_view DfwReply::Results() const {
    std::string_view record = ResultRecord();
    return record.empty() ? record : record.substr(1 + classSize_);
}

std::vector<std::string_view> DfwReply::Lines() const {
    std::vector<std::string_view> lines;
    std::string_view text(text_);
    for (std::size_t pos = 0, end; (end = text.find('\n', pos)) != std::string_view::npos; pos = end + 1)
        lines.push_back(text.substr(pos, end - pos));
    return lines;
}

std::vector<std::string_view> DfwReply::StreamRecords() const {
    std::vector<std::string_view> records = Lines();
    std::erase_if(records, [](std::string_view line) { return line.find_first_of("~@&") != 0; });
    return records;
}

bool IsPlainToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return c > ' ' && c < 0x7f && c != '"' && c != '\\';
    });
}

std::string CommandParameter(std::string_view word) {
    const bool bare = !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) {
        return c > ' ' && c != 0x7f && c != '"';
    });
    if (bare)
        return std::string(word);
    std::string quoted = "\"";
    for (char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
        case '\\':
            quoted += '\\';
            quoted += c;
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '\t':
            quoted += "\\t";
            break;
        default:
            if (byte < ' ' || byte == 0x7f) {
                quoted += '\\';
                quoted += static_cast<char>('0' + (byte >> 6));
                quoted += static_cast<char>('0' + ((byte >> 3) & 7));
                quoted += static_cast<char>('0' + (byte & 7));
            } else {
                quoted += c;
            }
        }
    }
    return quoted + '"';
}

DecodedString DecodeCString(std::string_view quoted) {
    std::string text;
    std::size_t pos = 1;
    while (pos < quoted.size() && quoted[pos] != '"') {
        char c = quoted[pos++];
        if (c == '\\' && pos < quoted.size()) {
            c = quoted[pos++];
            if (c >= '0' && c <= '7') {
                unsigned value = static_cast<unsigned>(c - '0');
                for (int more = 0;
                     more < 2 && pos < quoted.size() && quoted[pos] >= '0' && quoted[pos] <= '7'; ++more)
                    value = value * 8 + static_cast<unsigned>(quoted[pos++] - '0');
                c = static_cast<char>(value);
            } else if (const char* named = std::strchr(kNamedEscapes, c); named != nullptr && c != '\0') {
                c = kEscapedBytes[named - kNamedEscapes];
            }
        }
        text += c;
    }
    return {std::move(text), std::min(pos + 1, quoted.size())};
}

std::optional<std::string> ExtractQuotedValue(std::string_view reply, std::string_view pattern) {
    std::size_t pos = reply.find(pattern);
    if (pos == std::string_view::npos || pos + pattern.size() >= reply.size())
        return std::nullopt;
    std::string_view rest = reply.substr(pos + pattern.size());
    if (rest.front() == '"')
        return DecodeCString(rest).text;
    // Not a C-string: one character is passed over all the same, as if it opened one.
    rest.remove_prefix(1);
    return std::string(rest.substr(0, rest.find('"')));
}

std::optional<std::string> ExtractThreadId(std::string_view reply) {
    return ExtractQuotedValue(reply, ",thread-id=");
}

std::optional<std::string> ExtractNumber(std::string_view reply) {
    return ExtractQuotedValue(reply, "number=");
}

std::optional<std::string> ExtractSecondAttribute(std::string_view reply) {
    constexpr std::string_view pattern = "Attributes=";
    std::size_t pos = reply.find(pattern);
    if (pos == std::string_view::npos || pos + pattern.size() >= reply.size())
        return std::nullopt;
    // The texts of the list, each a C-string or a run of other characters up to a comma or a quote;
    // empty ones are passed over.
    std::string_view rest = reply.substr(pos + pattern.size() + 1);
    for (int taken = 0; !rest.empty();) {
        std::string text;
        if (rest.front() == '"') {
            DecodedString decoded = DecodeCString(rest);
            text = std::move(decoded.text);
            rest.remove_prefix(decoded.end);
        } else {
            const std::size_t end = std::min(rest.find_first_of("\","), rest.size());
            text = rest.substr(0, end);
            rest.remove_prefix(end);
            if (!rest.empty() && rest.front() == ',')
                rest.remove_prefix(1);
        }
        if (!text.empty() && ++taken == 2)
            return text;
    }
    return std::nullopt;
}

std::string Excerpt(std::string_view text) {
    if (text.size() <= kExcerptBytes)
        return std::string(text);
    return std::string(text.substr(0, kExcerptBytes)) + "...";
}

DfwTimeouts DfwTimeouts::FromEnvironment() {
    DfwTimeouts t;
    t.connectMs = EnvironmentMilliseconds("VESKELHY_DFW_CONNECT_MS", t.connectMs);
    t.greetingMs = EnvironmentMilliseconds("VESKELHY_DFW_GREETING_MS", t.greetingMs);
    t.replyMs = EnvironmentMilliseconds("VESKELHY_DFW_REPLY_MS", t.replyMs);
    t.rtpMs = EnvironmentMilliseconds("VESKELHY_DFW_RTP_MS", t.rtpMs);
    t.operationMs = EnvironmentMilliseconds("VESKELHY_DFW_OPERATION_MS", t.operationMs);
    return t;
}

std::string RtpInfoCommand(const std::string& threadId) {
    return "-wrs-info-retrieve -t -n Core/ObjTypeList/Rtp "
           "default:QueryResults/ExecutionContextInfo/Attributes/* -id " +
           threadId + " \n";
}

DfwClient::DfwClient(DfwTimeouts timeouts, std::ostream& out) : timeouts_(timeouts), out_(out) {}

DfwClient::~DfwClient() {
    Close();
}

void DfwClient::Print(const std::string& line) {
    PrintToolLine(line, out_);
}

void DfwClient::Close() {
    if (socket_ >= 0)
        close(socket_);
    socket_ = -1;
    fragment_.clear();
    carry_.clear();
    droppingLine_ = false;
    reply_ = DfwReply();
    replyComplete_ = false;
}

void DfwClient::BeginOperation() {
    operationEnd_ = Clock::now() + std::chrono::milliseconds(timeouts_.operationMs);
}

DfwClient::Clock::time_point DfwClient::Deadline(int limitMs) const {
    return std::min(Clock::now() + std::chrono::milliseconds(limitMs), operationEnd_);
}

void DfwClient::Abandon(const std::string& why) {
    Print(why);
    Close();
}

int DfwClient::Connect(DfwOwner& owner) {
    BeginOperation();
    HWTX handle = nullptr;
    if (wtxInitialize(&handle) != kWtxOk) {
        wtxErrGet(handle);
        const char* message = wtxErrMsgGet(handle);
        Print(std::string("vxworks error: ") + (message ? message : ""));
        Close();
        wtxTerminate(handle);
        return -1;
    }
    WtxRegistryEntry* entries = wtxInfoQ(handle, ".*", "dfwserver", ".*");
    int result = -1;
    for (WtxRegistryEntry* entry = entries; entry && result != 0; entry = entry->next) {
        DfwReply greeting(DfwReply::End::kAtFirstPrompt);
        if (ConnectEntry(handle, *entry) &&
            ReadUntilPrompt(timeouts_.greetingMs, greeting) == ReadEnd::Prompt && SelectTarget(owner) == 0)
            result = 0;
        else
            Close();
    }
    // Without a server to work with the caller would otherwise have nothing to read.
    if (result != 0)
        Print(kNoServer + owner.serverName);
    if (entries)
        wtxResultFree(handle, entries);
    wtxTerminate(handle);
    return result;
}

bool DfwClient::ConnectEntry(HWTX handle, const WtxRegistryEntry& entry) {
    std::string_view key = entry.key ? entry.key : "";
    std::optional<std::string> port = GetKeyValue(key, "dfwserver.miport");
    // A port past 65535 or followed by more text would wrap onto another port.
    if (!port || DecimalNumber(*port, 65535).value_or(0) == 0) {
        Print("Error: can not decode the DFW server port number");
        return false;
    }
    std::optional<Token> hostList = FindKeyValue(key, "hostip");
    if (!hostList) {
        Print("Error: can not decode the DFW server host IP address");
        return false;
    }
    std::vector<std::string> addresses = SplitCommaList(hostList->text);
    std::size_t working = 0;
    for (; working < addresses.size(); ++working) {
        sockaddr_in addr{};
        if (!OpenSocket(addresses[working], *port, addr)) {
            Print("Cannot setup DFW client socket on host: " + addresses[working] + " port: " + *port);
            continue;
        }
        if (ConnectSocket(addr))
            break;
        Close();
    }
    if (working == addresses.size())
        return false;
    if (working > 0) {
        // Put the working interface first, so that the next client tries it first.
        std::string list = addresses[working];
        for (std::size_t i = 0; i < working; ++i)
            list += "," + addresses[i];
        std::string newKey(key);
        newKey.replace(hostList->pos, list.size(), list);
        if (wtxRegistryEntryUpdate(handle, entry.name, newKey.c_str(), std::getenv("WIND_REGISTRY")) == 0)
            Print("Error: failed to update registry key host interfaces");
    }
    return true;
}

bool DfwClient::OpenSocket(const std::string& address, const std::string& portText, sockaddr_in& to) {
    Close();
    socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0) {
        Print("Error: failed to create a DFW client socket.");
        return false;
    }
    to = sockaddr_in{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = inet_addr(address.c_str());
    to.sin_port = htons(static_cast<std::uint16_t>(std::strtol(portText.c_str(), nullptr, 10)));
    int one = 1;
    setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    return true;
}

// The socket stays non-blocking: every later wait on it is a poll with a deadline.
bool DfwClient::ConnectSocket(const sockaddr_in& to) {
    if (socket_ < 0 || fcntl(socket_, F_SETFL, fcntl(socket_, F_GETFL) | O_NONBLOCK) != 0)
        return false;
    if (connect(socket_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
        return true;
    if (errno != EINPROGRESS || WaitFor(socket_, POLLOUT, Deadline(timeouts_.connectMs)) != 1)
        return false;
    int error = 0;
    socklen_t length = sizeof error;
    return getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

std::optional<std::string> DfwClient::GetKeyValue(std::string_view keyText, std::string_view name) {
    std::optional<Token> value = FindKeyValue(keyText, name);
    if (!value)
        return std::nullopt;
    return std::string(value->text);
}

std::vector<std::string> DfwClient::SplitCommaList(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t pos = 0;
    for (std::size_t comma; (comma = text.find(',', pos)) != std::string_view::npos; pos = comma + 1)
        parts.emplace_back(text.substr(pos, comma - pos));
    parts.emplace_back(text.substr(pos));
    return parts;
}

int DfwClient::Send(const std::string& text) {
    // One command is one line: a line end inside the text would start a second command whose
    // reply would then be taken for the reply of the next.
    if (socket_ < 0 || text.empty() || text.find_first_of("\r\n") != text.size() - 1)
        return -1;
    DropUnasked();
    // A server that does not read holds a long command no longer than it would hold a reply.
    const Clock::time_point deadline = Deadline(timeouts_.replyMs);
    for (std::size_t sent = 0; sent < text.size();) {
        ssize_t n = send(socket_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (errno != EINTR && WaitFor(socket_, POLLOUT, deadline) != 1) {
                Close(); // half a command went out: nothing more can be sent after it
                return -1;
            }
        } else {
            return -1;
        }
    }
    return 0;
}

// What the server sent after the prompt that ended the last reply answers no command still to be
// sent: a second answer to the last command, or a prompt nobody asked for. It goes before the next
// command does, and so does the rest of a line of it that has not yet come in whole.
void DfwClient::DropUnasked() {
    bool withinLine = droppingLine_ || !fragment_.empty();
    auto drop = [&withinLine](std::string_view data) {
        if (!data.empty())
            withinLine = data.back() != '\n';
    };
    drop(carry_);
    carry_.clear();
    fragment_.clear();
    char buffer[1024];
    for (std::size_t dropped = 0; dropped < kMaxReplyBytes;) {
        const ssize_t n = recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0)
            break; // nothing more has come; a closed connection shows in the next read
        drop(std::string_view(buffer, static_cast<std::size_t>(n)));
        dropped += static_cast<std::size_t>(n);
    }
    droppingLine_ = withinLine;
}

DfwReply DfwClient::ReadReply() {
    DfwReply reply;
    ReadUntilPrompt(timeouts_.replyMs, reply);
    return reply;
}

// Reads into the reply (whose kind says which prompt ends it) until it is complete.
DfwClient::ReadEnd DfwClient::ReadUntilPrompt(int timeoutMs, DfwReply& reply) {
    const Clock::time_point deadline = Deadline(timeoutMs);
    reply_ = std::move(reply);
    replyComplete_ = false;
    ReadEnd end = ReadEnd::Prompt;
    if (!carry_.empty()) {
        std::string piece;
        piece.swap(carry_);
        ProcessPiece(piece);
    }
    while (!replyComplete_) {
        if (socket_ < 0) {
            end = ReadEnd::Failed;
            break;
        }
        if (reply_.Size() + fragment_.size() > kMaxReplyBytes) {
            end = ReadEnd::TooLong;
            break;
        }
        // Checked before waiting: a server that never stops sending never lets a wait time out.
        int ready = Clock::now() < deadline ? WaitFor(socket_, POLLIN, deadline) : 0;
        if (ready == 0) {
            end = ReadEnd::TimedOut;
            break;
        }
        char buffer[1024];
        ssize_t n = ready > 0 ? recv(socket_, buffer, sizeof buffer, 0) : -1;
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0) {
            end = n == 0 ? ReadEnd::Closed : ReadEnd::Failed;
            break;
        }
        ProcessPiece(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    reply = std::move(reply_);
    reply_ = DfwReply();
    replyComplete_ = false;
    switch (end) {
    case ReadEnd::Prompt:
        break;
    case ReadEnd::TimedOut:
        Abandon(kTimedOut);
        break;
    case ReadEnd::Closed:
        Abandon("Error: the DFW server closed the connection");
        break;
    case ReadEnd::Failed:
        Abandon("Error: failed to read from the DFW server");
        break;
    case ReadEnd::TooLong:
        Abandon("Error: the DFW server's reply is longer than " + std::to_string(kMaxReplyBytes >> 20) +
                " MiB");
        break;
    }
    return end;
}

// Splits a received piece into lines, each without its line end (LF, or CR LF). A piece that
// begins with a line end hands a blank on as a complete line: it completes the pending fragment,
// or with none pending is a line of its own. What follows the prompt that ends the reply is kept
// until the next command goes out (DropUnasked); the rest of a line dropped there is dropped here.
void DfwClient::ProcessPiece(std::string_view piece) {
    if (droppingLine_) {
        const std::size_t end = piece.find('\n');
        if (end == std::string_view::npos)
            return;
        droppingLine_ = false;
        piece.remove_prefix(end + 1);
    } else if (!piece.empty() && piece.front() == '\n') {
        if (!fragment_.empty() && fragment_.back() == '\r')
            fragment_.pop_back(); // the CR of a CR LF split between two pieces
        AddReplyPiece(" ", true);
    }
    std::size_t pos = 0;
    while (pos < piece.size() && !replyComplete_) {
        std::size_t end = piece.find('\n', pos);
        if (end == std::string_view::npos) {
            AddReplyPiece(piece.substr(pos), false);
            return;
        }
        // A line of a CR alone still completes the pending fragment.
        std::size_t lineEnd = end > pos && piece[end - 1] == '\r' ? end - 1 : end;
        if (end > pos)
            AddReplyPiece(piece.substr(pos, lineEnd - pos), true);
        pos = end + 1;
    }
    std::size_t rest = piece.find_first_not_of('\n', pos);
    if (rest != std::string_view::npos)
        carry_.assign(piece.substr(rest));
}

void DfwClient::AddReplyPiece(std::string_view piece, bool complete) {
    if (!complete) {
        fragment_.append(piece);
    } else if (!fragment_.empty()) {
        fragment_.append(piece);
        std::string line;
        line.swap(fragment_);
        AppendReplyLine(line);
    } else {
        AppendReplyLine(piece);
    }
}

void DfwClient::AppendReplyLine(std::string_view line) {
    if (reply_.AddLine(line))
        replyComplete_ = true;
}

int DfwClient::SelectTarget(DfwOwner& owner) {
    if (owner.serverName.empty() && owner.serverRequired)
        return 1;
    if (Send("-target-select wrs-remote-dfw " + owner.serverName + " \n") != 0)
        return 1;
    DfwReply reply = ReadReply();
    if (!reply.Done())
        return 1;
    if (std::optional<std::string> thread = ExtractThreadId(reply.Results())) {
        if (!IsPlainToken(*thread))
            return 1; // no command could name it
        owner.mainThreadId = *thread;
    }
    if (SelectThread(owner.mainThreadId) != 0) {
        Print("Error in thread-select while connecting to server:" + owner.serverName);
        return 1;
    }
    return 0;
}

int DfwClient::SelectThread(const std::string& threadId) {
    if (Send("-thread-select " + threadId + " \n") != 0)
        return 1;
    return ReadReply().Done() ? 0 : 1;
}

std::optional<std::string> DfwClient::GetRtpId(const std::string& threadId) {
    std::string command = RtpInfoCommand(threadId);
    if (Send(command) != 0)
        return std::nullopt;
    DfwReply reply = ReadReply();
    if (!reply.Done()) {
        // The whole command, its line end included: an empty line follows.
        command.pop_back();
        PrintToolLines({"Error in execution of command: " + Excerpt(command), ""}, out_);
        return std::nullopt;
    }
    std::optional<std::string> id = ExtractSecondAttribute(reply.Results());
    if (id && !IsPlainToken(*id)) {
        Print("Error: not a valid RTP id: " + Excerpt(*id));
        return std::nullopt;
    }
    return id;
}

int DfwClient::WaitForRtp(const std::string& threadId) {
    const std::string command = RtpInfoCommand(threadId);
    const std::string listed = "i=[Attributes=[\"" + threadId + "\",";
    const Clock::time_point giveUp = Deadline(timeouts_.rtpMs);
    for (;;) {
        if (Send(command) != 0)
            return -1;
        DfwReply reply = ReadReply();
        if (!reply.Done())
            return -1;
        if (reply.Results().find(listed) != std::string_view::npos)
            return 0;
        if (Clock::now() >= operationEnd_) {
            Abandon(kTimedOut);
            return -1;
        }
        if (Clock::now() >= giveUp) {
            Print("Error: the RTP of thread " + Excerpt(threadId) + " was not listed within " +
                  std::to_string(timeouts_.rtpMs) + " ms");
            return -1;
        }
        std::this_thread::sleep_until(
            std::min(Clock::now() + std::chrono::milliseconds(timeouts_.rtpPollIntervalMs), giveUp));
    }
}
