// dbgpilot: debug sessions of a component run as a real-time process (RTP) on a VxWorks target,
// through the debugger-framework server, with source breakpoints.
//
// The exports return 0 for success, 1 for not supported and 2 for an error, except where said.
// Argument errors go to the debugger output, run errors to standard output.
#pragma once

#include <cstdint>

#define DBGPILOT_EXPORT __attribute__((visibility("default")))

struct DebugSession;

// Filled by tcGetDllCapabilities.
struct DllCapabilities {
    std::int32_t words[10];
};

extern "C" {
DBGPILOT_EXPORT int tcGetDllCapabilities(DllCapabilities* capabilities);
// The new session, or null. The third argument must not be null; it and the others after the
// server name are not read.
DBGPILOT_EXPORT DebugSession* tcCreateDebugSession(const char* serverName, void* reserved1,
                                                   const char* required, void* reserved2, int reserved3);
DBGPILOT_EXPORT int tcDestroyDebugSession(DebugSession* session);
DBGPILOT_EXPORT int tcInitializeDebugger(DebugSession* session, const char* componentPath);
DBGPILOT_EXPORT int tcCleanupDebugger(DebugSession* session);
// Spawns the component stopped, inserts the stored breakpoints and lets it run; arguments may be null.
DBGPILOT_EXPORT int tcStartDebugger(DebugSession* session, const char* arguments);
DBGPILOT_EXPORT int tcStopDebugger(DebugSession* session);
DBGPILOT_EXPORT int tcSetCallback(DebugSession* session, void* callback, void* context);
DBGPILOT_EXPORT int tcSetSearchPath(DebugSession* session, const char* path);
// The new breakpoint id; 0 when the server refused it; 2 for bad arguments.
DBGPILOT_EXPORT unsigned tcSetBreakpointInFile(DebugSession* session, const char* file, int line);
DBGPILOT_EXPORT int tcSetBreakpointAtFnc(DebugSession* session, const char* function);
DBGPILOT_EXPORT int tcClearBreakpoint(DebugSession* session, unsigned breakpointId);
DBGPILOT_EXPORT int tcSetDllTrace(int level);
}
