#include "TaskPilot.h"

#include "common/ExitRequest.h"
#include "common/TargetServer.h"
#include "common/ToolOptions.h"

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

int g_loadRetryDelayMs = 1000;

namespace {

constexpr int kLoadAttempts = 3;
constexpr std::size_t kListedUndefinedSymbols = 20;
constexpr std::uint32_t kLoadFlags = 6;
constexpr std::uint32_t kUnloadOptions = 2;
constexpr std::uint32_t kMemWriteFlags = 2;
constexpr std::uint32_t kTaskStackSize = 0x10000;
constexpr std::uint32_t kTaskOptions = 1;
constexpr std::uint32_t kFloatingPointTaskOptions = 9;
constexpr const char* kEntryPoints[] = {"rtsMain", "main"};

constexpr const char* kOk = "::Ok::";
constexpr const char* kStartFailed = "Unable to start target execution.";

struct CpuFamily {
    int first;
    int last;
    const char* name;
};

constexpr CpuFamily kCpuFamilies[] = {
    {1, 9, "m68k"},      {10, 11, "sparc"},         {20, 25, "i960"},    {30, 32, "tron"},
    {50, 53, "am"},      {60, 60, "simsparcsunos"}, {61, 61, "simso"},   {70, 70, "simhppa"},
    {80, 86, "x86"},     {90, 99, "ppc"},           {2000, 2004, "ppc"}, {2010, 2013, "ppc"},
    {100, 100, "simnt"}, {120, 129, "arm"},         {1120, 1122, "arm"},
};

// The target argument table: where each argument's copy lies in target memory, 0 when unused.
std::array<WtxTargetAddr, kWtxMaxTaskArgs> g_targetArguments{};

// Gives a result of the target-server library back when it goes.
template <class T>
class WtxResult {
public:
    WtxResult(HWTX handle, T* result) : handle_(handle), result_(result) {}
    WtxResult(const WtxResult&) = delete;
    WtxResult& operator=(const WtxResult&) = delete;
    ~WtxResult() {
        if (result_ != nullptr)
            wtxResultFree(handle_, result_);
    }
    T* operator->() const { return result_; }
    T& operator*() const { return *result_; }
    explicit operator bool() const { return result_ != nullptr; }

private:
    HWTX handle_;
    T* result_;
};

TargetServerHandle Attach() {
    return AttachTargetServer(g_toolOptions.server, TimeoutSetting::FromEnvironment);
}

// The outcome of a load, one line, or with undefined symbols a quoted warning of several.
std::vector<std::string> LoadedLines(const WtxLoadResult& load) {
    std::vector<std::string> lines{kOk};
    const WtxSymbolName* symbol = load.undefinedSymbols;
    if (symbol == nullptr)
        return lines;
    lines.back() += " -warning 'Load succeeded but the following symbols are undefined:";
    for (std::size_t listed = 0; symbol != nullptr && listed < kListedUndefinedSymbols;
         symbol = symbol->next, ++listed)
        lines.push_back(std::string("         ") + symbol->name);
    lines.push_back(symbol != nullptr ? ".....and more.'" : "'");
    return lines;
}

WtxSymbol* FindEntryPoint(HWTX handle, WtxModuleId moduleId) {
    const ToolOptions& options = g_toolOptions;
    for (const char* name : kEntryPoints) {
        WtxSymbolQuery query;
        query.name = name;
        query.moduleId = moduleId;
        query.moduleName = options.executableBaseName.c_str();
        if (WtxSymbol* symbol = wtxSymFind(handle, &query))
            return symbol;
    }
    return nullptr;
}

std::uint32_t TaskOptions(HWTX handle) {
    const char* wanted = std::getenv("VESKELHY_TORNADO_OPTIONS");
    if (wanted != nullptr && std::strstr(wanted, "VX_FP_TASK") != nullptr && wtxTargetHasFppGet(handle) != 0)
        return kFloatingPointTaskOptions;
    return kTaskOptions;
}

} // namespace

void RunMode() {
    switch (g_toolOptions.mode) {
    case ToolMode::Reset:
        ResetTarget(g_toolOptions.server, TimeoutSetting::FromEnvironment);
        break;
    case ToolMode::Load:
        LoadModule();
        break;
    case ToolMode::Unload:
        UnloadModule();
        break;
    case ToolMode::Execute:
        StartTask();
        break;
    case ToolMode::Kill:
        KillTask();
        break;
    default:
        PrintUsage();
        break;
    }
}

std::string_view CpuFamilyName(int cpuType) {
    for (const CpuFamily& family : kCpuFamilies)
        if (cpuType >= family.first && cpuType <= family.last)
            return family.name;
    return "Unknown";
}

int CheckTargetCpu(HWTX handle) {
    int cpuType = wtxTargetCpuTypeGet(handle);
    if (cpuType == -1) {
        PrintToolLine("Unable to determine CPU type. Make sure Target Server is attached.");
        return 0;
    }
    std::string_view family = CpuFamilyName(cpuType);
    if (family == g_toolOptions.cpu)
        return 1;
    PrintToolLine("Invalid TAG_CPU " + g_toolOptions.cpu + ": Target is " + std::string(family));
    return 0;
}

void LoadModule() {
    const std::string& path = g_toolOptions.executablePath;
    for (int attempt = 0; attempt < kLoadAttempts; ++attempt) {
        TargetServerHandle handle = Attach();
        if (!handle) {
            PrintToolLine("Unable to load target with " + path);
            return;
        }
        if (!CheckTargetCpu(*handle))
            continue;
        WtxModuleFile file;
        file.path = path.c_str();
        file.loadFlags = kLoadFlags;
        WtxResult<WtxLoadResult> load(*handle, wtxObjModuleLoad(*handle, 0, &file, 0));
        if (load) {
            PrintToolLines(LoadedLines(*load));
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(g_loadRetryDelayMs));
    }
    PrintToolLine("Unable to load target with " + path);
}

WtxModuleId FindModuleId(HWTX handle) {
    const std::string& baseName = g_toolOptions.executableBaseName;
    if (baseName.empty())
        return 0;
    WtxModuleId id = wtxObjModuleFindId(handle, 0, baseName.c_str());
    if (id == kWtxNoId) {
        PrintToolLine("Unable to get module id for " + baseName);
        return 0;
    }
    return id;
}

void UnloadModule() {
    TargetServerHandle handle = Attach();
    if (!handle)
        return;
    WtxModuleId id = FindModuleId(*handle);
    WtxStatus status = id != 0 ? wtxObjModuleUnload(*handle, 0, kUnloadOptions, id) : kWtxError;
    handle.reset();
    PrintToolLine(status == kWtxOk ? std::string(kOk) : "Unable to unload " + g_toolOptions.executablePath);
}

int CopyArgumentsToTarget(HWTX handle, WtxContextDesc& descriptor) {
    const ToolOptions& options = g_toolOptions;
    if (options.argumentCount > static_cast<int>(kWtxMaxTaskArgs)) {
        PrintToolLine(kStartFailed); // no task is started with arguments left out
        return 0;
    }
    g_targetArguments.fill(0);
    for (std::size_t i = 0; i < options.arguments.size(); ++i) {
        const std::string& argument = options.arguments[i];
        auto size = static_cast<std::uint32_t>(argument.size() + 1);
        WtxTargetAddr address = wtxMemAlloc(handle, 0, size);
        if (address == 0) {
            PrintToolLine("Unable to allocate target memory for argument.");
            FreeTargetArguments(handle, descriptor);
            return 0;
        }
        g_targetArguments[i] = address;
        if (wtxMemWrite(handle, 0, argument.c_str(), address, size, kMemWriteFlags) != size) {
            PrintToolLine("Unable to copy argument into target memory structure");
            FreeTargetArguments(handle, descriptor);
            return 0;
        }
    }
    descriptor.argc = static_cast<std::uint32_t>(options.arguments.size());
    descriptor.argv = g_targetArguments.data();
    return 1;
}

void FreeTargetArguments(HWTX handle, WtxContextDesc& descriptor) {
    for (WtxTargetAddr& address : g_targetArguments) {
        if (address != 0)
            wtxMemFree(handle, 0, address);
        address = 0;
    }
    descriptor.argc = 0;
    descriptor.argv = nullptr;
}

void StartTask() {
    const ToolOptions& options = g_toolOptions;
    TargetServerHandle handle = Attach();
    if (!handle || !CheckTargetCpu(*handle))
        return;
    HWTX wtx = *handle;
    WtxModuleId moduleId = FindModuleId(wtx);
    if (moduleId == 0) {
        if (options.executableBaseName.empty()) // FindModuleId says nothing then
            PrintToolLine("Unable to get module id for " + options.executablePath);
        return;
    }
    WtxResult<WtxSymbol> entry(wtx, FindEntryPoint(wtx, moduleId));
    if (!entry) {
        PrintToolLine(std::string("Could not find entry point ") + kEntryPoints[0]);
        return;
    }
    WtxResult<WtxModuleInfo> info(wtx, wtxObjModuleInfoGet(wtx, 0, moduleId));
    if (!info) {
        PrintToolLine("Could not get module information for " + options.executableBaseName);
        return;
    }

    WtxContextDesc descriptor;
    descriptor.contextType = kWtxContextTask;
    descriptor.name = options.executableBaseName.c_str();
    descriptor.priority = static_cast<std::uint32_t>(options.priority);
    descriptor.options = TaskOptions(wtx);
    descriptor.stackSize = kTaskStackSize;
    descriptor.entry = entry->value;
    if (!CopyArgumentsToTarget(wtx, descriptor))
        return;

    WtxContextRef context;
    context.contextId = wtxContextCreate(wtx, &descriptor);
    if (context.contextId == kWtxNoId) {
        // No task will read the arguments: give them back.
        FreeTargetArguments(wtx, descriptor);
        PrintToolLine(kStartFailed);
        return;
    }
    // From here the task owns its arguments: it reads them for as long as it runs, so they stay in
    // target memory (a target reset reclaims them).
    g_targetArguments.fill(0);
    if (wtxContextResume(wtx, &context) == kWtxOk)
        PrintToolLine(std::string(kOk) + " -passback -context " + std::to_string(context.contextId));
    else
        PrintToolLine(kStartFailed);
}

void KillTask() {
    TargetServerHandle handle = Attach();
    if (!handle)
        return;
    if (g_toolOptions.context == -1) {
        PrintToolLine("Unable to terminate application. Missing context.");
        return;
    }
    // Ask the application to end itself first, when its control port answers; either way the task
    // is then suspended and killed, and a failure of either is reported.
    if (ConnectControlPort() == 1)
        SendExitRequest();
    WtxContextRef context;
    context.contextId = static_cast<WtxContextId>(g_toolOptions.context);
    if (wtxContextSuspend(*handle, &context) == kWtxError)
        PrintToolLine("Unable to suspend context.");
    else if (wtxContextKill(*handle, &context, 0) == kWtxError)
        PrintToolLine("Unable to kill context.");
    else
        PrintToolLine(kOk);
}
