// procpilot's operations: spawn an executable as a real-time process (RTP) and let it run, delete
// an RTP (after asking the application to exit), and reset the target. They read g_toolOptions and
// print their outcome on standard output: "::Ok::" first on success, error lines otherwise.
#pragma once

#include <string>

// The executable path with every '\' turned into '/'.
std::string ToForwardSlashes(const std::string& path);
// The path as the target sees it: on the Windows simulator ("simnt" in any case) a drive letter
// "D:" becomes "/D", and the first character of any other path becomes '/'.
std::string ToTargetPath(const std::string& path, const std::string& cpu);
// The command that spawns the executable of g_toolOptions with its priority and arguments.
std::string RtpCreateCommand();

void StartRtp();
void KillRtp();
// Runs the mode of g_toolOptions (the reset is the target-server session's, without a time-out);
// without one, prints the usage.
void RunRtpMode();
