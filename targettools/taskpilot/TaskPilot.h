// taskpilot: loads and unloads object modules and starts and kills kernel tasks on a VxWorks target
// through a Tornado target server, and resets the target. The outcome goes to standard output:
// a line that begins "::Ok::" on success, error lines otherwise.
#pragma once

#include "wtx/wtx.h"

#include <string_view>

// How long a failed load waits before its next attempt (1000 ms; tests shorten it).
extern int g_loadRetryDelayMs;

// Runs the parsed mode; without one, prints the usage.
void RunMode();

void LoadModule();
void UnloadModule();
void StartTask();
void KillTask();

// The CPU family of a target's CPU type code, "Unknown" for a code of no family.
std::string_view CpuFamilyName(int cpuType);

// 1 when the target's CPU family is the -cpu text, else 0 after printing why.
int CheckTargetCpu(HWTX handle);

// The id of the loaded module named by the executable's base name; 0 when there is none.
WtxModuleId FindModuleId(HWTX handle);

// Copies the arguments into target memory and points the descriptor at them: 1, or 0 after
// printing why (every block already allocated is freed again).
int CopyArgumentsToTarget(HWTX handle, WtxContextDesc& descriptor);

// Gives the argument blocks back to the target and clears the table.
void FreeTargetArguments(HWTX handle, WtxContextDesc& descriptor);
