// The tools' session with a Tornado target server, and the outcome lines they print.
#pragma once

#include "wtx/wtx.h"

#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Prints one outcome line (on standard output unless told), followed by a line end, and flushes it
// at once. Control bytes in it, which a server or a state file may have sent, show escaped (ESC as
// "\x1b"): no text can end the line early, add a line of its own or drive the terminal.
void PrintToolLine(std::string_view text, std::ostream& out = std::cout);
// Prints one outcome of several lines, each shown as PrintToolLine shows it, joined by line ends.
void PrintToolLines(const std::vector<std::string>& lines, std::ostream& out = std::cout);

// Detaches from the target server, ends the session and frees the handle cell.
void DetachTargetServer(HWTX* handle);

struct TargetServerDetacher {
    void operator()(HWTX* handle) const { DetachTargetServer(handle); }
};

// A heap cell holding the handle that wtxInitialize gave; detached when it goes.
using TargetServerHandle = std::unique_ptr<HWTX, TargetServerDetacher>;

// Whether attaching sets the time-out named by "VESKELHY_TORNADO_TIMEOUT".
enum class TimeoutSetting { Default, FromEnvironment };

// Attaches the tool "VeskelHY" to the named target server and its target; null after printing why
// when the library or the server refuses.
TargetServerHandle AttachTargetServer(const std::string& server, TimeoutSetting timeout);

// Resets the target of the named server and prints "::Ok::" or "Unable to reset target.".
void ResetTarget(const std::string& server, TimeoutSetting timeout);
