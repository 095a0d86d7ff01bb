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

// The reason a refusal gives ("msg=", or "message="), printed after its headline.
void PrintRefusal(const std::string& headline, const DfwReply& reply) {
    PrintToolLine(headline);
    std::optional<std::string> message = ExtractQuotedValue(reply.Results(), "msg=");
    if (!message)
        message = ExtractQuotedValue(reply.Results(), "message=");
    if (message)
        PrintToolLine("Error: " + Excerpt(*message));
}

// Sends the insert command for a location: the breakpoint as the server holds it, or nothing when
// the server refused it (printed with why when told).
std::optional<Breakpoint> InsertBreakpoint(DfwClient& client, const std::string& location, bool tell) {
    if (client.Send("-wrs-break-insert -stop-triggered-context " + location + " \n") != 0) {
        if (tell)
            PrintToolLine("Error in sending the breakpoint insert command: " + location);
        return std::nullopt;
    }
    DfwReply reply = client.ReadReply();
    if (!reply.Done()) {
        if (tell)
            PrintRefusal("Error in breakpoint insertion: " + location, reply);
        return std::nullopt;
    }
    return Breakpoint{location, ExtractNumber(reply.Results()), true};
}

// Inserts the stored breakpoints into the new RTP; the ones the server refuses are printed, and
// stay in the session as not inserted.
void InsertStoredBreakpoints(DebugSession& s) {
    for (auto& [id, breakpoint] : s.breakpoints) {
        const std::string location = breakpoint.location;
        breakpoint = Breakpoint{location};
        if (s.client.IsConnected())
            breakpoint = InsertBreakpoint(s.client, location, true).value_or(breakpoint);
    }
}

// Lets the session's new RTP run, stopped in its thread as it was created: selects the thread,
// inserts the stored breakpoints and continues. False after printing why.
bool RunRtp(DebugSession& s) {
    if (s.client.SelectThread(s.rtpThreadId) != 0) {
        PrintToolLine("Error in thread-select during RTP creation");
        return false;
    }
    InsertStoredBreakpoints(s);
    return ContinueRtp(s.client);
}

// Connects, spawns the component stopped, learns its RTP id and lets it run. A start that fails after
// the RTP was created deletes it, or says that it stays; the session is done with it either way.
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
    if (rtp) {
        s.rtpId = *rtp;
        if (RunRtp(s))
            return true;
    } else {
        PrintToolLine("Error in getting the RTP id");
    }
    DeleteFailedRtp(s.client, s.owner.mainThreadId, s.rtpThreadId, rtp);
    ForgetRtp(s);
    return false;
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

// The server's listing, as far as it concerns one location: whether the server answered it, and the
// record it holds for the location.
struct Listing {
    bool answered = false;
    std::optional<ListedBreakpoint> record;
};

// The first record of the server's listing whose "file:line" (or "file:line-1") is exactly the
// location. The records are looked at one at a time, however many the listing holds.
Listing ListBreakpoint(DfwClient& client, const std::string& location) {
    if (client.Send("-break-list -v \n") != 0)
        return {};
    DfwReply reply = client.ReadReply();
    if (!reply.Done())
        return {};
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
            return {true, b};
        std::optional<int> line = ListedLine(*b.line);
        if (line && location == *b.file + ":" + std::to_string(*line - 1))
            return {true, b};
    }
    return {true, std::nullopt};
}

// Sends the delete command: true when the server confirms it, else false after printing why.
bool DeleteBreakpoint(DfwClient& client, const std::string& number) {
    if (client.Send("-break-delete " + number + " \n") != 0) {
        PrintToolLine("Error in sending the breakpoint delete command");
        return false;
    }
    DfwReply reply = client.ReadReply();
    if (reply.Done())
        return true;
    PrintRefusal("Error in breakpoint deletion", reply);
    return false;
}

// Deletes a breakpoint of the started session on the server, by the number and from the thread
// that the server's listing gives, else by the number its insertion gave: true when the server
// confirms the deletion, or never inserted the breakpoint and does not list it; else false after
// printing why.
bool DeleteOnServer(DebugSession& s, const Breakpoint& breakpoint) {
    const Listing listing = ListBreakpoint(s.client, breakpoint.location);
    const std::optional<std::string> number = listing.record ? listing.record->number : breakpoint.number;
    if (!number) {
        if (!breakpoint.inserted && listing.answered)
            return true; // not on the target: nothing to delete
        PrintToolLine("Error in breakpoint deletion: no breakpoint number");
        return false;
    }
    if (!IsBreakpointNumber(*number)) {
        PrintToolLine("Error in breakpoint deletion: not a breakpoint number: " + Excerpt(*number));
        return false;
    }
    const std::optional<std::string> thread = listing.record ? listing.record->threadId : std::nullopt;
    if (thread && !IsPlainToken(*thread)) {
        PrintToolLine("Error in breakpoint deletion: not a valid thread id: " + Excerpt(*thread));
        return false;
    }
    if (thread && s.client.SelectThread(*thread) != 0) {
        PrintToolLine("Error in thread-select during breakpoint deletion");
        return false;
    }
    const bool deleted = DeleteBreakpoint(s.client, *number);
    if (thread && s.client.SelectThread(s.rtpThreadId) != 0)
        PrintToolLine("Error in thread-select to the RTP thread");
    return deleted;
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
        std::optional<Breakpoint> inserted =
            InsertBreakpoint(s.client, file + ":" + std::to_string(line), false);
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
        if (!DeleteOnServer(s, it->second))
            return RemoveResult::kNotDeleted;
    }
    s.breakpoints.erase(it);
    return RemoveResult::kRemoved;
}

// Only a breakpoint the server has not numbered is the same as a new one at its location.
void RemoveBreakpointByLocation(DebugSession& s, const std::string& location) {
    for (auto it = s.breakpoints.begin(); it != s.breakpoints.end(); ++it)
        if (it->second.location == location && !it->second.number) {
            s.breakpoints.erase(it);
            return;
        }
}

void ClearBreakpoints(DebugSession& s) {
    s.breakpoints.clear();
}
