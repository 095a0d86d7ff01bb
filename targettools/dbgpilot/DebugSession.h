// A debug session: the component to run, its breakpoints, and the connection to the
// debugger-framework server while it runs.
#pragma once

#include "common/DfwClient.h"

#include <map>
#include <optional>
#include <string>

enum class DebugSessionState { Created = 0, Initialized = 1, Started = 2, Stopped = 3, CleanedUp = 4 };

// A breakpoint of the session: where it is ("file:line"), and once the server has inserted it, the
// number the server gave it (as given: it may give none, or one that is not a number at all).
struct Breakpoint {
    std::string location;
    std::optional<std::string> number{};
    bool inserted = false; // by the server, in the session's RTP
    bool operator==(const Breakpoint&) const = default;
};

// Breakpoint id to breakpoint.
using BreakpointMap = std::map<unsigned, Breakpoint>;

struct DebugSession {
    explicit DebugSession(std::string server) { owner.serverName = std::move(server); }

    DfwOwner owner; // server name and main thread id
    std::string componentPath;
    std::string arguments;
    unsigned nextBreakpointId = 1;
    DebugSessionState state = DebugSessionState::Created;
    BreakpointMap breakpoints;
    std::string rtpThreadId;
    std::string rtpId;
    DfwClient client;
};

// The steps behind the exports.
bool Start_WorkBench(DebugSession& session);
bool End_WorkBench(DebugSession& session);
// The new breakpoint id, or 0 when the server refused it.
unsigned AddBreakpoint(DebugSession& session, const std::string& file, int line);
enum class RemoveResult { kRemoved, kUnknownId, kNotDeleted };
// Deletes the breakpoint on the server while started, and forgets it. It is forgotten only when the
// server confirmed its deletion, or when the server never inserted it and does not list it; else
// kNotDeleted, after printing why, and the session keeps it, so that it can be cleared again.
RemoveResult RemoveBreakpoint(DebugSession& session, unsigned id);
void RemoveBreakpointByLocation(DebugSession& session, const std::string& location);
void ClearBreakpoints(DebugSession& session);

// Where the debugger output of the exports goes: standard error until a sink is set; a null sink
// puts standard error back. Gives the sink it replaces.
using DebugOutputSink = void (*)(const char* message);
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink);

// Program arguments as the RTP creation command takes them: a blank in front, and every blank outside
// double quotes turned into " -a ".
std::string RtpArgumentText(const std::string& arguments);
