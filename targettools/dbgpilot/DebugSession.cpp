#include "DebugSession.h"

#include "common/RtpCommands.h"
#include "common/TargetServer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

// A breakpoint number the server's delete command takes: a run of decimal digits.
bool IsBreakpointNumber(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A line number of a server's listing: a decimal number of 1 to INT_MAX, else nothing.
std::optional<int> ListedLine(std::string_view text) {
    if (text.size() > 10 || !IsBreakpointNumber(text))
        return std::nullopt;
    long long line = std::stoll(std::string(text));
    return line >= 1 && line <= INT_MAX ? std::optional<int>(static_cast<int>(line)) : std::nullopt;
}

// Forgets the RTP the server has deleted.
void ForgetRtp(DebugSession& s) {
    s.rtpId.clear();
    s.rtpThreadId.clear();
    s.owner.mainThreadId.clear();
}

// Sends the insert command for a location: the breakpoint as the server holds it, or nothing when
// the server refused it.
std::optional<Breakpoint> InsertBreakpoint(DfwClient& client, const std::string& location) {
    if (client.Send("-wrs-break-insert -stop-triggered-context " + location + " \n") != 0)
        return std::nullopt;
    DfwReply reply = client.ReadReply();
    if (!reply.Done())
        return std::nullopt;
    return Breakpoint{location, ExtractNumber(reply.Results())};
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
    // Without its id the RTP could never be deleted: it is not let run.
    std::optional<std::string> rtp = s.client.GetRtpId(s.rtpThreadId);
    if (!rtp) {
        PrintToolLine("Error in getting the RTP id");
        return false;
    }
    s.rtpId = *rtp;
    if (s.client.SelectThread(s.rtpThreadId) != 0) {
        PrintToolLine("Error in thread-select during RTP creation");
        return false;
    }
    for (auto& [id, breakpoint] : s.breakpoints)
        breakpoint =
            InsertBreakpoint(s.client, breakpoint.location).value_or(Breakpoint{breakpoint.location});
    if (s.client.Send("-exec-continue \n") != 0) {
        PrintToolLine("Error in sending command: exec-continue");
        return true;
    }
    if (!s.client.ReadReply().Running()) {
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

// What a "bkpt=" record of a breakpoint listing tells.
struct ListedBreakpoint {
    std::optional<std::string> file, line, number, threadId;
};

// The first record of the server's listing whose "file:line" (or "file:line-1") is exactly the
// location. The records are looked at one at a time, however many the listing holds.
std::optional<ListedBreakpoint> FindListed(DfwClient& client, const std::string& location) {
    if (client.Send("-break-list -v \n") != 0)
        return std::nullopt;
    DfwReply reply = client.ReadReply();
    if (!reply.Done())
        return std::nullopt;
    constexpr std::string_view marker = "bkpt=";
    const std::string_view listing = reply.Results();
    const bool backslashes = location.find('\\') != std::string::npos;
    for (std::size_t pos = listing.find(marker); pos != std::string_view::npos;) {
        const std::size_t next = listing.find(marker, pos + marker.size());
        const std::string_view record = listing.substr(pos + marker.size(), next - pos - marker.size());
        pos = next;
        ListedBreakpoint b{ExtractQuotedValue(record, "file="), ExtractQuotedValue(record, "line="),
                           ExtractQuotedValue(record, "number="), ExtractQuotedValue(record, "thread-id=")};
        if (!b.file || !b.line || !b.number)
            continue;
        if (backslashes)
            std::replace(b.file->begin(), b.file->end(), '/', '\\');
        if (location == *b.file + ":" + *b.line)
            return b;
        std::optional<int> line = ListedLine(*b.line);
        if (line && location == *b.file + ":" + std::to_string(*line - 1))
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
    Breakpoint breakpoint;
    if (s.state == DebugSessionState::Started) {
        s.client.BeginOperation();
        std::optional<Breakpoint> inserted = InsertBreakpoint(s.client, file + ":" + std::to_string(line));
        if (!inserted)
            return 0;
        breakpoint = *inserted;
    } else {
        std::size_t slash = file.rfind('/');
        breakpoint.location =
            (slash == std::string::npos ? file : file.substr(slash + 1)) + ":" + std::to_string(line);
        RemoveBreakpointByLocation(s, breakpoint.location);
    }
    s.breakpoints[s.nextBreakpointId] = breakpoint;
    return s.nextBreakpointId++;
}

RemoveResult RemoveBreakpoint(DebugSession& s, unsigned id) {
    auto it = s.breakpoints.find(id);
    if (it == s.breakpoints.end())
        return RemoveResult::kUnknownId;
    if (s.state == DebugSessionState::Started) {
        s.client.BeginOperation();
        const Breakpoint& breakpoint = it->second;
        std::optional<ListedBreakpoint> listed = FindListed(s.client, breakpoint.location);
        // The number to delete it by: the listing's, else the one the server gave at its insertion.
        std::optional<std::string> number = listed ? listed->number : breakpoint.number;
        if (number && !IsBreakpointNumber(*number)) {
            PrintToolLine("Error in breakpoint deletion: not a breakpoint number: " + Excerpt(*number));
            return RemoveResult::kNotDeleted;
        }
        if (listed && listed->threadId)
            s.client.SelectThread(*listed->threadId);
        if (number)
            DeleteBreakpoint(s.client, *number);
        if (listed && listed->threadId)
            s.client.SelectThread(s.rtpThreadId);
    }
    s.breakpoints.erase(it);
    return RemoveResult::kRemoved;
}

// Only a breakpoint the server has not numbered is the same as a new one at its location.
void RemoveBreakpointByLocation(DebugSession& s, const std::string& location) {
    for (auto it = s.breakpoints.begin(); it != s.breakpoints.end(); ++it)
        if (it->second == Breakpoint{location}) {
            s.breakpoints.erase(it);
            return;
        }
}

void ClearBreakpoints(DebugSession& s) {
    s.breakpoints.clear();
}
