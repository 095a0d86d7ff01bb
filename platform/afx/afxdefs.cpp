// Diagnostics and the message-box hook.
#include "afx/afxdefs.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// Prints trace output to stderr when an environment variable is set, and routes message boxes
// through one hook that is swapped and read atomically.
void AfxTrace(const char* format, ...) {
    static const bool enabled = std::getenv("VHY_TRACE") != nullptr;
    if (!enabled)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

namespace {

int DefaultMessageBox(LPCTSTR text, UINT) {
    std::fprintf(stderr, "%s\n", text ? text : "");
    return IDOK;
}

std::atomic<AfxMessageBoxHook> g_messageBoxHook{DefaultMessageBox};

} // namespace

AfxMessageBoxHook AfxSetMessageBoxHook(AfxMessageBoxHook hook) {
    // A null hook is replaced by the default, so the stored pointer can be called unchecked.
    return g_messageBoxHook.exchange(hook ? hook : DefaultMessageBox);
}

int AfxShowMessageBox(LPCTSTR text, UINT type) {
    return g_messageBoxHook.load()(text, type);
}
