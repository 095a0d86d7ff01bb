/*
 * Opens and closes sessions with a Tornado target server, resets a target and prints the tools'
 * messages. AttachTargetServer initializes, attaches and optionally sets a timeout, and
 * DetachTargetServer undoes this in reverse. Messages go through PrintToolLines, which makes
 * control bytes visible.
 */
#include "common/TargetServer.h"

#include "common/ToolOptions.h"

#include <cstdlib>
#include <new>

namespace {

constexpr const char* kToolName = "VeskelHY";

// Appends the text with every control byte (below a blank, and DEL) written as "\x" and two hex
// digits.
void AppendShown(std::string& shown, std::string_view text) {
    constexpr char kHex[] = "0123456789abcdef";
    for (char c : text) {
        // Unsigned, so that bytes from 0x80 up pass unchanged instead of counting as below a
        // blank. Byte 0x1b becomes "\x1b".
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) {
            shown += c;
        } else {
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0xf];
        }
    }
}

} // namespace

void PrintToolLines(const std::vector<std::string>& lines, std::ostream& out) {
    std::string shown;
    for (const std::string& line : lines) {
        AppendShown(shown, line);
        // Added after the escaping, so only this newline breaks the line; one inside the text
        // shows as "\x0a".
        shown += '\n';
    }
    out << shown << std::flush;
}

void PrintToolLine(std::string_view text, std::ostream& out) {
    PrintToolLines({std::string(text)}, out);
}

void DetachTargetServer(HWTX* handle) {
    if (handle == nullptr)
        return;
    // Both calls need the handle, so its cell is deleted last.
    wtxToolDetach(*handle);
    wtxTerminate(*handle);
    delete handle;
}

TargetServerHandle AttachTargetServer(const std::string& server, TimeoutSetting timeout) {
    // Owns the cell until the end, so each early return frees it.
    std::unique_ptr<HWTX> cell(new (std::nothrow) HWTX(nullptr));
    if (!cell)
        return nullptr;
    if (wtxInitialize(cell.get()) != kWtxOk) {
        PrintToolLine(std::string("Tornado error: ") + wtxErrMsgGet(*cell));
        return nullptr;
    }
    if (wtxToolAttach(*cell, server.c_str(), kToolName) != kWtxOk) {
        PrintToolLine("Unable to attach to target server " + server);
        wtxTerminate(*cell); // the session was opened: end it rather than leave it behind
        return nullptr;
    }
    wtxTargetAttach(*cell);
    if (timeout == TimeoutSetting::FromEnvironment) {
        const char* value = std::getenv("VESKELHY_TORNADO_TIMEOUT");
        // An unset variable counts as 0, which leaves the timeout alone.
        int seconds = value != nullptr ? LeadingNumber(value) : 0;
        if (seconds > 0)
            wtxTimeoutSet(*cell, static_cast<std::uint32_t>(seconds));
    }
    return TargetServerHandle(cell.release());
}

void ResetTarget(const std::string& server, TimeoutSetting timeout) {
    TargetServerHandle handle = AttachTargetServer(server, timeout);
    if (!handle)
        return;
    WtxStatus status = wtxTargetReset(*handle);
    // Ends the session before the result is printed.
    handle.reset();
    PrintToolLine(status == kWtxOk ? "::Ok::" : "Unable to reset target.");
}
