// A debug session: the component to run, its breakpoints, and the connection to the
// debugger-framework server while it runs.
#pragma once

#include "common/DfwClient.h"

#include <map>
#include <string>

enum class DebugSessionState { Created = 0, Initialized = 1, Started = 2, Stopped = 3, CleanedUp = 4 };

// Breakpoint id to location: "file:line", or once the server has inserted it "number@file:line".
using BreakpointMap = std::map<unsigned, std::string>;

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
// 0, or 2 for an unknown id.
int RemoveBreakpoint(DebugSession& session, unsigned id);
void RemoveBreakpointByLocation(DebugSession& session, const std::string& location);
void ClearBreakpoints(DebugSession& session);

// Where the debugger output of the exports goes: standard error until a sink is set; a null sink
// puts standard error back. Gives the sink it replaces.
using DebugOutputSink = void (*)(const char* message);
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink);

// Program arguments as the RTP creation command takes them: a blank in front, and every blank outside
// double quotes turned into " -a ".
std::string RtpArgumentText(const std::string& arguments);
