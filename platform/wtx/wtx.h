// The target-server library: a session with a target server, and through it the target's CPU,
// reset, object modules, symbols, memory, task contexts and the registry of servers.
//
// Every call takes the handle that wtxInitialize gave. Calls that give a status give 0 on success
// and kWtxError on failure; after any failure wtxErrGet and wtxErrMsgGet tell why (the text stays
// until the thread's next call: each thread has its own). Results handed
// out as pointers (load results, module information, symbols, registry entries) belong to the
// library until they are given back with wtxResultFree.
//
// Here the library talks to a simulated target server; see wtxsim.h and README.md.
#pragma once

#include <cstdint>

struct WtxSession;
using HWTX = WtxSession*;

using WtxStatus = int;
using WtxTargetAddr = std::uint32_t;
using WtxModuleId = std::uint32_t;
using WtxContextId = std::uint32_t;

constexpr WtxStatus kWtxOk = 0;
constexpr WtxStatus kWtxError = -1;
// Module and context ids, and the CPU type, read as -1 when there is none.
constexpr std::uint32_t kWtxNoId = 0xFFFFFFFFu;

// Error codes given by wtxErrGet.
enum WtxErrorCode : int {
    kWtxErrNone = 0,
    kWtxErrBadHandle,   // the handle is not an open session
    kWtxErrNoServer,    // no target server of that name, or none attached
    kWtxErrNoFile,      // no loadable object file at that path
    kWtxErrNoModule,    // no loaded module of that id or name
    kWtxErrNoSymbol,    // no such symbol
    kWtxErrNoContext,   // no such task context
    kWtxErrNoMemory,    // target memory exhausted, or an address outside an allocated block
    kWtxErrBadArgument, // an argument the server does not accept
    kWtxErrNoEntry,     // no registry entry matched
    kWtxErrInjected,    // a failure asked for by the simulated server's state
    kWtxErrState,       // the simulated server has no state, or its state file cannot be used
};

// The object file to load: wtxObjModuleLoad.
struct WtxModuleFile {
    const char* path = nullptr;  // host path of the object file
    WtxModuleId moduleId = 0;    // 0: the server gives the module its id
    std::uint32_t loadFlags = 0; // which of the file's symbols enter the target's symbol table
    WtxTargetAddr textAddr = 0;  // 0: the server places each section
    WtxTargetAddr dataAddr = 0;
    WtxTargetAddr bssAddr = 0;
    std::uint32_t reserved = 0;
};

// One name of a list of symbols.
struct WtxSymbolName {
    const char* name;
    WtxSymbolName* next;
};

// The outcome of a load.
struct WtxLoadResult {
    WtxModuleId moduleId;
    WtxTargetAddr textAddr;
    WtxSymbolName* undefinedSymbols; // symbols the module uses that the target does not define
};

// What wtxObjModuleInfoGet tells about a loaded module.
struct WtxModuleInfo {
    WtxModuleId moduleId;
    const char* name;
    const char* path;
    std::uint32_t loadFlags;
    WtxTargetAddr textAddr;
    std::uint32_t textSize;
};

// A symbol search: wtxSymFind.
constexpr std::uint32_t kWtxSymMatchName = 2;
struct WtxSymbolQuery {
    std::uint32_t match = kWtxSymMatchName; // search by name
    std::int32_t typeMask = -1;             // -1: symbols of every type
    const char* name = nullptr;
    WtxTargetAddr value = 0;
    std::uint32_t type = 0;
    std::uint32_t group = 0;
    std::uint32_t reserved = 0;
    WtxModuleId moduleId = 0;         // 0: any module
    const char* moduleName = nullptr; // null or empty: any module
};

struct WtxSymbol {
    const char* name;
    WtxTargetAddr value; // the symbol's address on the target
    WtxModuleId moduleId;
};

// Task contexts.
constexpr std::uint32_t kWtxContextTask = 3;
constexpr std::uint32_t kWtxMaxTaskArgs = 10;

// A new task: wtxContextCreate. Fields the caller does not need stay zero.
struct WtxContextDesc {
    std::uint32_t contextType = kWtxContextTask;
    const char* name = nullptr;  // task name
    std::uint32_t priority = 0;  // 0 (highest) to 255
    std::uint32_t options = 0;   // task option bits
    WtxTargetAddr stackBase = 0; // 0: the target allocates the stack
    std::uint32_t stackSize = 0;
    WtxTargetAddr entry = 0;             // address the task starts at
    std::uint32_t argc = 0;              // at most kWtxMaxTaskArgs
    const WtxTargetAddr* argv = nullptr; // target addresses of the argument texts
};

// A context to resume, suspend or kill.
struct WtxContextRef {
    std::uint32_t contextType = kWtxContextTask;
    WtxContextId contextId = 0;
    std::uint32_t subId = 0;
};

// A registry entry: wtxInfoQ gives a list of them.
struct WtxRegistryEntry {
    const char* name;
    const char* type;
    const char* key;
    WtxRegistryEntry* next;
};

// Session.
WtxStatus wtxInitialize(HWTX* handle);
WtxStatus wtxTerminate(HWTX handle);
WtxStatus wtxToolAttach(HWTX handle, const char* serverName, const char* toolName);
WtxStatus wtxToolDetach(HWTX handle);
WtxStatus wtxTargetAttach(HWTX handle);
WtxStatus wtxTimeoutSet(HWTX handle, std::uint32_t seconds);
int wtxErrGet(HWTX handle);
const char* wtxErrMsgGet(HWTX handle);
WtxStatus wtxResultFree(HWTX handle, void* result);

// Target.
WtxStatus wtxTargetReset(HWTX handle);
int wtxTargetCpuTypeGet(HWTX handle); // -1 on failure
int wtxTargetHasFppGet(HWTX handle);  // non-zero with a floating-point unit; 0 also on failure

// Object modules and symbols. The address space 0 is the kernel's, the only one served here.
WtxLoadResult* wtxObjModuleLoad(HWTX handle, std::uint32_t space, const WtxModuleFile* file,
                                std::uint32_t wait);
WtxModuleId wtxObjModuleFindId(HWTX handle, std::uint32_t space, const char* moduleName);
WtxStatus wtxObjModuleUnload(HWTX handle, std::uint32_t space, std::uint32_t options, WtxModuleId id);
WtxModuleInfo* wtxObjModuleInfoGet(HWTX handle, std::uint32_t space, WtxModuleId id);
WtxSymbol* wtxSymFind(HWTX handle, const WtxSymbolQuery* query);

// Target memory.
WtxTargetAddr wtxMemAlloc(HWTX handle, std::uint32_t space, std::uint32_t size); // 0 on failure
std::uint32_t wtxMemWrite(HWTX handle, std::uint32_t space, const void* from, WtxTargetAddr to,
                          std::uint32_t size, std::uint32_t flags); // bytes written
WtxStatus wtxMemFree(HWTX handle, std::uint32_t space, WtxTargetAddr address);

// Task contexts.
WtxContextId wtxContextCreate(HWTX handle, const WtxContextDesc* desc); // kWtxNoId on failure
WtxStatus wtxContextResume(HWTX handle, const WtxContextRef* context);
WtxStatus wtxContextSuspend(HWTX handle, const WtxContextRef* context);
WtxStatus wtxContextKill(HWTX handle, const WtxContextRef* context, std::uint32_t options);

// Registry. Patterns are regular expressions matched against the whole text; null matches all.
WtxRegistryEntry* wtxInfoQ(HWTX handle, const char* namePattern, const char* typePattern,
                           const char* keyPattern);
int wtxRegistryEntryUpdate(HWTX handle, const char* name, const char* key,
                           const char* registryHost); // non-zero on success
