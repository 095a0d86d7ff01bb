#include "common/TargetServer.h"

#include "common/ToolOptions.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
constexpr const char* kToolName = "VeskelHY";
} // namespace

void PrintToolLine(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void DetachTargetServer(HWTX* handle) {
    if (handle == nullptr)
        return;
    wtxToolDetach(*handle);
    wtxTerminate(*handle);
    delete handle;
}

TargetServerHandle AttachTargetServer(const std::string& server, TimeoutSetting timeout) {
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
    handle.reset();
    PrintToolLine(status == kWtxOk ? "::Ok::" : "Unable to reset target.");
}
