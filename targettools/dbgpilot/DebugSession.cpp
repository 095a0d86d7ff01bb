#include "DebugSession.h"

#include "common/RtpCommands.h"
#include "common/TargetServer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

// The server's breakpoint number in front of a location ("number@"): only digits count, so that
// a file name holding '@' ("a@b.c", "main.c@@/main/3") keeps it.
std::optional<std::string_view> ServerNumber(std::string_view location) {
    std::size_t at = location.find('@');
    if (at == 0 || at == std::string_view::npos ||
        location.substr(0, at).find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    return location.substr(0, at);
}

// A location without the server's breakpoint number in front.
std::string_view PlainLocation(std::string_view location) {
    std::optional<std::string_view> number = ServerNumber(location);
    return number ? location.substr(number->size() + 1) : location;
}

// A line number of a server's listing: a decimal number of 1 to INT_MAX, else nothing.
std::optional<int> ListedLine(const std::string& text) {
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    long long line = std::stoll(text);
    return line >= 1 && line <= INT_MAX ? std::optional<int>(static_cast<int>(line)) : std::nullopt;
}

// Forgets the RTP the server has deleted.
void ForgetRtp(DebugSession& s) {
    s.rtpId.clear();
    s.rtpThreadId.clear();
    s.owner.mainThreadId.clear();
}

// Sends the insert command for a location; the location with the server's number in front, the
// location unchanged when the server gave no number, or nothing when the server refused it.
std::optional<std::string> InsertBreakpoint(DfwClient& client, std::string_view location) {
    std::string plain(PlainLocation(location));
    if (client.Send("-wrs-break-insert -stop-triggered-context " + plain + " \n") != 0)
        return std::nullopt;
    std::string reply = client.ReadReply();
    if (!FindDone(reply))
        return std::nullopt;
    if (std::optional<std::string> number = ExtractNumber(reply))
        return *number + "@" + plain;
    return plain;
}

// Connects, spawns the component stopped, inserts the stored breakpoints and lets it run.
bool BuildInitFile(DebugSession& s) {
    if (s.client.Connect(s.owner) != 0)
        return false;
    std::optional<std::string> thread =
        SpawnRtp(s.client, RtpSpawnCommand(s.componentPath, "100", RtpArgumentText(s.arguments)), false);
    if (!thread)
        return false;
    s.rtpThreadId = *thread;
    if (std::optional<std::string> rtp = s.client.GetRtpId(s.rtpThreadId))
        s.rtpId = *rtp;
    else
        PrintToolLine("Error in getting the RTP id");
    if (s.client.SelectThread(s.rtpThreadId) != 0) {
        PrintToolLine("Error in thread-select during RTP creation");
        return false;
    }
    for (auto& [id, location] : s.breakpoints)
        location = InsertBreakpoint(s.client, location).value_or(std::string(PlainLocation(location)));
    if (s.client.Send("-exec-continue \n") != 0) {
        PrintToolLine("Error in sending command: exec-continue");
        return true;
    }
    if (s.client.ReadReply().rfind("^running", 0) != 0) {
        PrintToolLine("Error in exec-continue");
        // The RTP was created stopped and is not running: it goes rather than stay behind unreported.
        if (DeleteUnstartedRtp(s.client, s.owner.mainThreadId, s.rtpId))
            ForgetRtp(s);
        return false;
    }
    return true;
}

// Deletes the session's RTP from the main thread and closes the connection.
bool DeleteRtp(DebugSession& s) {
    if (s.owner.mainThreadId.empty() || s.rtpId.empty())
        return false;
    s.client.BeginOperation();
    const bool deleted = s.client.SelectThread(s.owner.mainThreadId) == 0 && ::DeleteRtp(s.client, s.rtpId);
    if (deleted)
        ForgetRtp(s);
    s.client.Close();
    return deleted;
}

// One "bkpt=" record of a breakpoint listing.
struct ListedBreakpoint {
    std::optional<std::string> file, line, number, threadId;
};

std::vector<ListedBreakpoint> ListedBreakpoints(std::string_view reply) {
    constexpr std::string_view marker = "bkpt=";
    std::vector<ListedBreakpoint> records;
    for (std::size_t pos = reply.find(marker); pos != std::string_view::npos;) {
        std::size_t next = reply.find(marker, pos + marker.size());
        std::string_view record = reply.substr(pos + marker.size(), next - pos - marker.size());
        records.push_back({ExtractQuotedValue(record, "file="), ExtractQuotedValue(record, "line="),
                           ExtractQuotedValue(record, "number="), ExtractQuotedValue(record, "thread-id=")});
        pos = next;
    }
    return records;
}

// The listed record whose "file:line" (or "file:line-1") is exactly the stored location.
std::optional<ListedBreakpoint> FindListed(DfwClient& client, std::string_view location) {
    if (client.Send("-break-list -v \n") != 0)
        return std::nullopt;
    std::string reply = client.ReadReply();
    if (!FindDone(reply))
        return std::nullopt;
    std::string_view plain = PlainLocation(location);
    bool backslashes = location.find('\\') != std::string_view::npos;
    for (const ListedBreakpoint& b : ListedBreakpoints(reply)) {
        if (!b.file || !b.line || !b.number)
            continue;
        std::string file = *b.file;
        if (backslashes)
            std::replace(file.begin(), file.end(), '/', '\\');
        if (plain == file + ":" + *b.line)
            return b;
        std::optional<int> line = ListedLine(*b.line);
        if (line && plain == file + ":" + std::to_string(*line - 1))
            return b;
    }
    return std::nullopt;
}

void DeleteBreakpoint(DfwClient& client, const std::string& number) {
    if (client.Send("-break-delete " + number + " \n") == 0)
        client.ReadReply();
}

} // namespace

std::string RtpArgumentText(const std::string& arguments) {
    std::string text;
    if (arguments.empty())
        return text;
    bool quoted = false;
    for (char c : " " + arguments) {
        if (c == '"')
            quoted = !quoted;
        if (c == ' ' && !quoted)
            text += " -a ";
        else
            text += c;
    }
    return text;
}

bool Start_WorkBench(DebugSession& session) {
    if (BuildInitFile(session))
        return true;
    session.client.Close();
    return false;
}

bool End_WorkBench(DebugSession& session) {
    return DeleteRtp(session);
}

unsigned AddBreakpoint(DebugSession& s, const std::string& file, int line) {
    std::string location;
    if (s.state == DebugSessionState::Started) {
        s.client.BeginOperation();
        std::optional<std::string> inserted = InsertBreakpoint(s.client, file + ":" + std::to_string(line));
        if (!inserted)
            return 0;
        location = *inserted;
    } else {
        std::size_t slash = file.rfind('/');
        location = (slash == std::string::npos ? file : file.substr(slash + 1)) + ":" + std::to_string(line);
        RemoveBreakpointByLocation(s, location);
    }
    s.breakpoints[s.nextBreakpointId] = location;
    return s.nextBreakpointId++;
}

int RemoveBreakpoint(DebugSession& s, unsigned id) {
    auto it = s.breakpoints.find(id);
    if (it == s.breakpoints.end())
        return 2;
    if (s.state == DebugSessionState::Started) {
        s.client.BeginOperation();
        const std::string& location = it->second;
        std::optional<ListedBreakpoint> listed = FindListed(s.client, location);
        if (listed) {
            if (listed->threadId)
                s.client.SelectThread(*listed->threadId);
            DeleteBreakpoint(s.client, *listed->number);
            if (listed->threadId)
                s.client.SelectThread(s.rtpThreadId);
        } else if (std::optional<std::string_view> number = ServerNumber(location)) {
            DeleteBreakpoint(s.client, std::string(*number));
        }
    }
    s.breakpoints.erase(it);
    return 0;
}

void RemoveBreakpointByLocation(DebugSession& s, const std::string& location) {
    for (auto it = s.breakpoints.begin(); it != s.breakpoints.end(); ++it)
        if (it->second == location) {
            s.breakpoints.erase(it);
            return;
        }
}

void ClearBreakpoints(DebugSession& s) {
    s.breakpoints.clear();
}
