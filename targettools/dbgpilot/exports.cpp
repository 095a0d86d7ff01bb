// The tc* exports: argument checks, the session's state, and the steps of DebugSession.cpp.
// Nothing is thrown to the caller.
#include "dbgpilot.h"

#include "DebugSession.h"

#include "common/RtpCommands.h"
#include "common/TargetServer.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

void WriteToStandardError(const char* message) {
    std::fputs(message, stderr);
    std::fflush(stderr);
}

// Sessions on several threads print through it while another may set it.
std::atomic<DebugOutputSink> g_debugOutput{WriteToStandardError};

// Debugger output: one message, handed whole to the sink.
void DebugPrint(const char* message) {
    g_debugOutput.load()(message);
}

// Runs an export's body; a memory failure prints the message (when there is one) and gives the result.
template <typename Result, typename Body>
Result Guarded(Result onNoMemory, const char* message, Body body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        if (message)
            DebugPrint(message);
        else
            PrintToolLine("malloc error");
        return onNoMemory;
    } catch (...) {
        return onNoMemory;
    }
}

// A started session's RTP runs until the session is stopped: a call that would start another, or
// leave the session in a state whose destruction does not stop it, is refused with the message.
bool IsStarted(const DebugSession* session, const char* message) {
    if (session->state != DebugSessionState::Started)
        return false;
    DebugPrint(message);
    return true;
}

} // namespace

DebugOutputSink SetDebugOutputSink(DebugOutputSink sink) {
    return g_debugOutput.exchange(sink ? sink : WriteToStandardError);
}

extern "C" {

int tcGetDllCapabilities(DllCapabilities* capabilities) {
    if (!capabilities) {
        DebugPrint("tcGetDllCapabilities: missing capability structure\n");
        return 2;
    }
    std::memset(capabilities, 0, sizeof *capabilities);
    capabilities->words[1] = capabilities->words[6] = capabilities->words[7] = 1;
    return 0;
}

DebugSession* tcCreateDebugSession(const char* serverName, void*, const char* required, void*, int) {
    if (!serverName || !required) {
        DebugPrint("workbenchinterface: missing necessary parameters\n");
        return nullptr;
    }
    return Guarded<DebugSession*>(nullptr, "workbenchInterface: unable to allocate a session handle.\n",
                                  [&] { return new DebugSession(serverName); });
}

int tcDestroyDebugSession(DebugSession* session) {
    if (!session) {
        DebugPrint("tcDestroySession: invalid handle\n");
        return 2;
    }
    // The session goes in every case; the result tells whether the stop it made deleted the RTP.
    int result = 0;
    if (session->state == DebugSessionState::Started)
        result = tcStopDebugger(session);
    if (session->state == DebugSessionState::Initialized || session->state == DebugSessionState::Stopped)
        tcCleanupDebugger(session);
    // An RTP that a stop could not delete is known by its id only here, and the session goes.
    if (!session->rtpId.empty())
        Guarded(0, nullptr, [&] {
            PrintRtpStays(session->rtpId);
            return 0;
        });
    delete session;
    return result == 0 ? 0 : 2;
}

int tcInitializeDebugger(DebugSession* session, const char* componentPath) {
    if (!session) {
        DebugPrint("tcInitializeDebugger: invalid session handle\n");
        return 2;
    }
    if (!componentPath) {
        DebugPrint("tcInitializeDebugger: missiong component name\n");
        return 2;
    }
    if (IsStarted(session, "tcInitializeDebugger: the session is started; stop it first\n"))
        return 2;
    return Guarded(2, nullptr, [&] {
        session->componentPath = componentPath;
        session->state = DebugSessionState::Initialized;
        return 0;
    });
}

int tcCleanupDebugger(DebugSession* session) {
    if (!session) {
        DebugPrint("tcCleanupDebugger: invalid session handle\n");
        return 2;
    }
    if (IsStarted(session, "tcCleanupDebugger: the session is started; stop it first\n"))
        return 2;
    ClearBreakpoints(*session);
    session->state = DebugSessionState::CleanedUp;
    return 0;
}

int tcStartDebugger(DebugSession* session, const char* arguments) {
    if (!session) {
        DebugPrint("tcStartDebugger: invalid session handle\n");
        return 2;
    }
    if (IsStarted(session, "tcStartDebugger: the session is already started\n"))
        return 2;
    return Guarded(2, nullptr, [&] {
        if (arguments)
            session->arguments = arguments;
        if (!Start_WorkBench(*session))
            return 2;
        session->state = DebugSessionState::Started;
        return 0;
    });
}

int tcStopDebugger(DebugSession* session) {
    if (!session) {
        DebugPrint("tcStopDebugger: invalid session handle\n");
        return 2;
    }
    int result = Guarded(2, nullptr, [&] { return End_WorkBench(*session) ? 0 : 2; });
    session->state = DebugSessionState::Stopped;
    return result;
}

int tcSetCallback(DebugSession* session, void*, void*) {
    if (!session) {
        DebugPrint("tcSetCallback: missing session handle\n");
        return 2;
    }
    return 0;
}

int tcSetSearchPath(DebugSession*, const char*) {
    DebugPrint("tcSetSearchPath: Not supported\n");
    return 1;
}

unsigned tcSetBreakpointInFile(DebugSession* session, const char* file, int line) {
    // The server is given the line after the one asked for, which must itself be a line.
    if (!session || !file || line <= 0 || line == INT_MAX) {
        DebugPrint("tcSetBreakpointInFile: invalid session handle or file/line no\n");
        return 2;
    }
    return Guarded(0u, "workbenchinterface: AddBreakpoint: no memory\n",
                   [&] { return AddBreakpoint(*session, file, line + 1); });
}

int tcSetBreakpointAtFnc(DebugSession*, const char*) {
    DebugPrint("tcSetBreakpointInFile: Not Supported\n");
    return 0;
}

int tcClearBreakpoint(DebugSession* session, unsigned breakpointId) {
    if (!session) {
        DebugPrint("tcClearBreakpoint: invalid session handle\n");
        return 2;
    }
    if (breakpointId == 0) {
        DebugPrint("tcClearBreakpoint: invalid breakpoint id\n");
        return 2;
    }
    return Guarded(2, nullptr, [&] {
        switch (RemoveBreakpoint(*session, breakpointId)) {
        case RemoveResult::kRemoved:
            return 0;
        case RemoveResult::kUnknownId:
            DebugPrint("workbenchinterface: RemoveBreakpoint: unable to find breakpoint\n");
            return 2;
        case RemoveResult::kNotDeleted: // said on standard output
            break;
        }
        return 2;
    });
}

int tcSetDllTrace(int) {
    return 0;
}

} // extern "C"
