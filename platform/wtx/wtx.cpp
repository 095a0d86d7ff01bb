// The target-server calls over the simulated server's state.

// The standard library's regular expressions, inlined into an optimized build with the sanitizers,
// make the compiler warn of values it cannot see set inside the library's own code.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <functional>
#include <regex>
#pragma GCC diagnostic pop

#include "wtx/wtx.h"

#include "SimState.h"
#include "StateFile.h"
#include "wtx/wtxsim.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <sstream>

struct WtxSession {
    std::string server; // the attached target server, empty when none
    std::string tool;
    std::uint32_t timeout = 0;
};

namespace wtxsim {
namespace {

using nlohmann::json;

constexpr WtxTargetAddr kAlignment = 16;
constexpr std::uint32_t kTaskControlBlockSize = 0x200;

// A failing call: its error code and text.
struct CallError {
    int code;
    std::string message;
};

// Everything a result pointer handed to the caller keeps alive until wtxResultFree.
struct Result {
    std::deque<std::string> strings;
    std::vector<WtxSymbolName> names;
    std::vector<WtxRegistryEntry> entries;
    WtxLoadResult load{};
    WtxModuleInfo info{};
    WtxSymbol symbol{};

    const char* Keep(std::string text) { return strings.emplace_back(std::move(text)).c_str(); }
};

// The error of a thread's last call, which wtxErrGet and wtxErrMsgGet tell: each thread reads its
// own, so that a session on another thread cannot change or free the text it reads.
struct LastError {
    int code = kWtxErrNone;
    std::string message;
};

LastError& ThreadError() {
    thread_local LastError error;
    return error;
}

void SetError(int code, std::string message) {
    LastError& error = ThreadError();
    error.code = code;
    error.message = std::move(message);
}

// Milliseconds from the environment variable when it holds a whole number above 0 (limited to
// INT_MAX), else nothing.
std::optional<int> EnvironmentMilliseconds(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0' || std::strspn(value, "0123456789") != std::strlen(value))
        return std::nullopt;
    const unsigned long long number = std::strtoull(value, nullptr, 10); // saturates past its range
    if (number == 0)
        return std::nullopt;
    return static_cast<int>(std::min<unsigned long long>(number, INT_MAX));
}

// How long a call waits while another process holds the state file's lock: the tools' operation
// limit, VESKELHY_WTX_LOCK_MS or else VESKELHY_DFW_OPERATION_MS, in milliseconds; 120 seconds when
// neither is set.
int LockWaitFromEnvironment() {
    if (std::optional<int> wait = EnvironmentMilliseconds("VESKELHY_WTX_LOCK_MS"))
        return *wait;
    return EnvironmentMilliseconds("VESKELHY_DFW_OPERATION_MS").value_or(120000);
}

// The server's state, shared by every session of the process: each call holds the mutex for its
// whole turn, so that sessions on several threads take turns.
struct Simulator {
    std::mutex mutex;
    SimState state;
    std::string file;   // the state file, when the state lives in one
    int lockWaitMs = 0; // the longest wait for its lock
    bool given = false; // a state was set in the process (wtxsim::Reset)
    std::set<WtxSession*> sessions;
    std::map<const void*, std::unique_ptr<Result>> results;

    // The state lives in the file named by WTXSIM_STATE, when it is set.
    void FileFromEnvironment() {
        const char* path = std::getenv("WTXSIM_STATE");
        if (path != nullptr && *path != '\0')
            file = path;
        lockWaitMs = LockWaitFromEnvironment();
    }

    // Locks the state file, when the state lives in one, and reads the state from it: every call
    // reads what the runs before it wrote, whichever process they were in. The wait for the lock is
    // no longer than the session's time-out, when it has one. Throws CallError.
    std::unique_ptr<LockedStateFile> Load(std::uint32_t timeoutSeconds) {
        if (file.empty())
            return nullptr;
        try {
            const int wait = timeoutSeconds == 0 ? lockWaitMs
                                                 : static_cast<int>(std::min<std::uint64_t>(
                                                       lockWaitMs, std::uint64_t{timeoutSeconds} * 1000));
            auto locked = std::make_unique<LockedStateFile>(file, wait);
            state = FromJson(ParseState(locked->Text()));
            return locked;
        } catch (const StateFileError& e) {
            throw CallError{kWtxErrState, e.what()};
        } catch (const json::exception& e) {
            throw CallError{kWtxErrState,
                            "the target-server state file '" + file + "' is not JSON: " + e.what()};
        } catch (const StateError& e) {
            throw CallError{kWtxErrState,
                            "the target-server state file '" + file + "' is malformed: " + e.what()};
        } catch (const std::exception& e) {
            throw CallError{kWtxErrState,
                            "cannot read the target-server state file '" + file + "': " + e.what()};
        }
    }

    // Writes the state back after a call, still under the lock that its reading took; when that
    // fails, the state goes back to the snapshot and the error is the call's. A call thus either
    // changes both the process's state and the file, or neither.
    bool Commit(LockedStateFile* locked, std::optional<SimState>& snapshot, CallError& error) {
        if (locked == nullptr)
            return true;
        try {
            locked->Replace(ToJson(state).dump(2) + '\n');
            return true;
        } catch (const StateFileError& e) {
            error = {kWtxErrState, e.what()};
        } catch (const std::exception& e) {
            error = {kWtxErrState, "cannot write the target-server state file '" + file + "': " + e.what()};
        }
        if (snapshot)
            state = std::move(*snapshot);
        return false;
    }

    // One call's turn at the state, with the mutex held: reads the state file (a file that cannot be
    // read is never written over, and nothing runs), runs the change and writes the state back,
    // after a failure too (the log and the failure counters change). A failure, of the change or of
    // writing it, gives failValue and sets the thread's error.
    template <class R, class Change>
    R Transact(R failValue, Change&& change, std::uint32_t timeoutSeconds = 0) {
        std::unique_ptr<LockedStateFile> locked;
        try {
            locked = Load(timeoutSeconds);
        } catch (const CallError& e) {
            SetError(e.code, e.message);
            return failValue;
        }
        std::optional<SimState> snapshot = locked ? std::optional<SimState>(state) : std::nullopt;
        CallError error{kWtxErrNone, ""};
        R result = failValue;
        try {
            result = change();
        } catch (const CallError& e) {
            error = e;
        } catch (const std::exception& e) {
            error = ErrorOf(e);
        }
        if (!Commit(locked.get(), snapshot, error)) {
            Withdraw(result);
            result = failValue;
        }
        SetError(error.code, error.message);
        return error.code == kWtxErrNone ? result : failValue;
    }

    // Fails the call when the state asks for it.
    void Inject(const std::string& call) {
        for (Failure& f : state.failures) {
            if (f.call != call || (f.times && *f.times == 0))
                continue;
            if (f.after > 0) {
                --f.after;
                return;
            }
            if (f.times)
                --*f.times;
            throw CallError{kWtxErrInjected, f.message.empty() ? call + " failed" : f.message};
        }
    }

    void Log(const std::string& line) {
        if (state.log)
            state.log->push_back(line);
    }

    template <class T>
    T* Hand(std::unique_ptr<Result> result, T* value) {
        results[value] = std::move(result);
        return value;
    }

    // Gives back a result handed out by a call that then failed.
    template <class R>
    void Withdraw(R result) {
        if constexpr (std::is_pointer_v<R>)
            if (result != nullptr)
                results.erase(result);
    }

    // The error of an exception that is not a CallError.
    static CallError ErrorOf(const std::exception& e) {
        if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr)
            return {kWtxErrNoMemory, "the target server ran out of memory"};
        return {kWtxErrBadArgument, e.what()};
    }
};

Simulator& Sim() {
    static Simulator sim;
    return sim;
}

// Log text of the arguments of a call.
std::string Text(const char* s) {
    return s ? std::string(s) : std::string("(null)");
}
template <class T>
std::string Text(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}
template <class... A>
std::string Args(const A&... args) {
    std::string line;
    ((line += ' ', line += Text(args)), ...);
    return line;
}

Server& AttachedServer(WtxSession& session) {
    auto it = Sim().state.servers.find(session.server);
    if (session.server.empty() || it == Sim().state.servers.end())
        throw CallError{kWtxErrNoServer, "not attached to a target server"};
    return it->second;
}

// One call: checks the handle and takes its turn at the state, in which it logs, injects a failure
// when asked and runs the body with the session (or its attached server).
template <class R, class Body>
R Call(const char* name, HWTX handle, R failValue, const std::string& args, Body&& body) {
    Simulator& sim = Sim();
    std::lock_guard lock(sim.mutex);
    if (!sim.sessions.contains(handle)) {
        SetError(kWtxErrBadHandle, std::string(name) + ": not an open session");
        return failValue;
    }
    return sim.Transact(
        failValue,
        [&] {
            sim.Log(name + args);
            sim.Inject(name);
            if constexpr (std::is_invocable_v<Body, Server&>)
                return body(AttachedServer(*handle));
            else
                return body(*handle);
        },
        handle->timeout);
}

void CheckSpace(std::uint32_t space) {
    if (space != 0)
        throw CallError{kWtxErrBadArgument, "only the kernel address space (0) is served"};
}

// Gives out size bytes of target address space.
WtxTargetAddr Allocate(Server& server, std::uint32_t size) {
    std::uint64_t rounded = (std::uint64_t{size} + kAlignment - 1) / kAlignment * kAlignment;
    if (std::uint64_t{server.nextAddress} + rounded > server.memoryEnd)
        throw CallError{kWtxErrNoMemory, "target memory exhausted"};
    WtxTargetAddr addr = server.nextAddress;
    server.nextAddress += static_cast<std::uint32_t>(rounded);
    return addr;
}

// A new id for a module or a task: target address space that no other one of them has as its id
// (a state written by hand may hold ids above nextAddress).
template <class Items>
std::uint32_t NewId(Server& server, std::uint32_t size, const Items& items) {
    for (;;) {
        WtxTargetAddr id = Allocate(server, size);
        if (std::none_of(items.begin(), items.end(), [&](const auto& item) { return item.id == id; }))
            return id;
    }
}

// The live block that holds [addr, addr + size), or null.
Block* FindBlock(Server& server, WtxTargetAddr addr, std::uint64_t size = 1) {
    for (Block& b : server.memory)
        if (addr >= b.addr && addr + size <= b.addr + std::uint64_t{b.data.size()})
            return &b;
    return nullptr;
}

std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

Module& FindModule(Server& server, WtxModuleId id) {
    for (Module& m : server.modules)
        if (m.id == id)
            return m;
    throw CallError{kWtxErrNoModule, "no module with id " + Hex(id)};
}

Task& FindTask(Server& server, const WtxContextRef* ref) {
    if (ref == nullptr || ref->contextType != kWtxContextTask)
        throw CallError{kWtxErrBadArgument, "not a task context"};
    for (Task& t : server.tasks)
        if (t.id == ref->contextId)
            return t;
    throw CallError{kWtxErrNoContext, "no task context " + std::to_string(ref->contextId)};
}

// The text after the last '/' or '\'.
std::string BaseName(const std::string& path) {
    auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A path in double quotes names the path inside them.
std::string Unquote(std::string path) {
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        return path.substr(1, path.size() - 2);
    return path;
}

// A task that first runs reads its arguments from target memory.
void ReadTaskArguments(Simulator& sim, Server& server, Task& task) {
    task.args.clear();
    for (WtxTargetAddr addr : task.argv) {
        Block* block = FindBlock(server, addr);
        if (block == nullptr) {
            sim.state.faults.push_back("task " + std::to_string(task.id) +
                                       " read an argument from unallocated memory at " + Hex(addr));
            task.args.emplace_back();
            continue;
        }
        std::string_view rest(block->data);
        rest.remove_prefix(addr - block->addr);
        task.args.emplace_back(rest.substr(0, rest.find('\0')));
    }
}

std::regex Pattern(const char* pattern) {
    try {
        // The polynomial matcher of the library: the default one recurses once per character and
        // overflows the stack on a long registry text.
        return std::regex(pattern ? pattern : ".*",
                          std::regex::ECMAScript | std::regex_constants::__polynomial);
    } catch (const std::regex_error& e) {
        throw CallError{kWtxErrBadArgument, "bad pattern '" + Text(pattern) + "': " + e.what()};
    }
}

} // namespace

void Reset(const nlohmann::json& document) {
    SimState state = FromJson(document);
    std::lock_guard lock(Sim().mutex);
    Sim().state = std::move(state);
    Sim().file.clear();
    Sim().given = true;
}

nlohmann::json State() {
    std::lock_guard lock(Sim().mutex);
    return ToJson(Sim().state);
}

std::size_t OpenSessions() {
    std::lock_guard lock(Sim().mutex);
    return Sim().sessions.size();
}

std::size_t OpenResults() {
    std::lock_guard lock(Sim().mutex);
    return Sim().results.size();
}

} // namespace wtxsim

using namespace wtxsim;

WtxStatus wtxInitialize(HWTX* handle) {
    if (handle == nullptr) {
        SetError(kWtxErrBadArgument, "wtxInitialize: no handle cell");
        return kWtxError;
    }
    *handle = nullptr;
    Simulator& sim = Sim();
    std::lock_guard lock(sim.mutex);
    if (sim.sessions.empty())
        sim.FileFromEnvironment();
    // A tool run without a state file would find no target server at all: say what to set.
    if (sim.file.empty() && !sim.given) {
        SetError(kWtxErrState, "the simulated target server has no state: set WTXSIM_STATE to the file "
                               "that holds it (its form: platform/wtx/README.md)");
        return kWtxError;
    }
    WtxStatus status = sim.Transact(kWtxError, [&] {
        sim.Log("wtxInitialize");
        sim.Inject("wtxInitialize");
        return kWtxOk;
    });
    if (status == kWtxOk)
        *handle = *sim.sessions.insert(new WtxSession).first;
    return status;
}

WtxStatus wtxTerminate(HWTX handle) {
    WtxStatus status = Call("wtxTerminate", handle, kWtxError, "", [](WtxSession&) { return kWtxOk; });
    // The session ends even when the call reports a failure.
    std::lock_guard lock(Sim().mutex);
    if (Sim().sessions.erase(handle))
        delete handle;
    return status;
}

WtxStatus wtxToolAttach(HWTX handle, const char* serverName, const char* toolName) {
    return Call("wtxToolAttach", handle, kWtxError, Args(serverName, toolName), [&](WtxSession& s) {
        if (serverName == nullptr || !Sim().state.servers.contains(serverName))
            throw CallError{kWtxErrNoServer, "no target server named '" + Text(serverName) + "'"};
        s.server = serverName;
        s.tool = Text(toolName);
        return kWtxOk;
    });
}

WtxStatus wtxToolDetach(HWTX handle) {
    {
        std::lock_guard lock(Sim().mutex);
        if (Sim().sessions.contains(handle))
            handle->server.clear(); // detached even when the call reports a failure
    }
    return Call("wtxToolDetach", handle, kWtxError, "", [](WtxSession&) { return kWtxOk; });
}

WtxStatus wtxTargetAttach(HWTX handle) {
    return Call("wtxTargetAttach", handle, kWtxError, "", [](Server&) { return kWtxOk; });
}

WtxStatus wtxTimeoutSet(HWTX handle, std::uint32_t seconds) {
    return Call("wtxTimeoutSet", handle, kWtxError, Args(seconds), [&](WtxSession& s) {
        s.timeout = seconds;
        return kWtxOk;
    });
}

int wtxErrGet(HWTX) {
    return ThreadError().code;
}

const char* wtxErrMsgGet(HWTX) {
    return ThreadError().message.c_str();
}

WtxStatus wtxResultFree(HWTX handle, void* result) {
    // The result is given back even when the call reports a failure.
    bool known = false;
    {
        std::lock_guard lock(Sim().mutex);
        known = Sim().results.erase(result) > 0;
    }
    return Call("wtxResultFree", handle, kWtxError, "", [&](WtxSession&) {
        if (!known)
            throw CallError{kWtxErrBadArgument, "not a result of this library"};
        return kWtxOk;
    });
}

WtxStatus wtxTargetReset(HWTX handle) {
    return Call("wtxTargetReset", handle, kWtxError, "", [](Server& server) {
        server.modules.clear();
        server.memory.clear();
        server.tasks.clear();
        ++server.resets;
        return kWtxOk;
    });
}

int wtxTargetCpuTypeGet(HWTX handle) {
    return Call("wtxTargetCpuTypeGet", handle, -1, "", [](Server& server) { return server.cpu; });
}

int wtxTargetHasFppGet(HWTX handle) {
    return Call("wtxTargetHasFppGet", handle, 0, "", [](Server& server) { return server.fpp ? 1 : 0; });
}

WtxLoadResult* wtxObjModuleLoad(HWTX handle, std::uint32_t space, const WtxModuleFile* file,
                                std::uint32_t wait) {
    const char* path = file ? file->path : nullptr;
    return Call("wtxObjModuleLoad", handle, static_cast<WtxLoadResult*>(nullptr),
                Args(space, path, file ? file->loadFlags : 0, wait), [&](Server& server) {
                    CheckSpace(space);
                    if (path == nullptr)
                        throw CallError{kWtxErrBadArgument, "no object file named"};
                    std::string hostPath = Unquote(path);
                    auto found = Sim().state.files.find(hostPath);
                    if (found == Sim().state.files.end())
                        throw CallError{kWtxErrNoFile, "cannot open object file '" + hostPath + "'"};
                    const ObjectFile& obj = found->second;
                    Module m;
                    m.id = NewId(server, 0x40, server.modules);
                    m.base = Allocate(server, obj.size);
                    m.size = obj.size;
                    m.name = BaseName(hostPath);
                    m.path = hostPath;
                    m.loadFlags = file->loadFlags;
                    for (const auto& [name, offset] : obj.symbols)
                        m.symbols[name] = m.base + offset;
                    m.undefined = obj.undefined;

                    auto result = std::make_unique<Result>();
                    result->names.resize(m.undefined.size());
                    for (std::size_t i = 0; i < m.undefined.size(); ++i)
                        result->names[i] = {result->Keep(m.undefined[i]),
                                            i + 1 < m.undefined.size() ? &result->names[i + 1] : nullptr};
                    result->load = {m.id, m.base, result->names.empty() ? nullptr : result->names.data()};
                    // A module is found by its name: loading a file again replaces the module of
                    // its name, as a reload does, rather than leave two that one name stands for.
                    std::erase_if(server.modules,
                                  [&](const Module& loaded) { return loaded.name == m.name; });
                    server.modules.push_back(std::move(m));
                    WtxLoadResult* load = &result->load;
                    return Sim().Hand(std::move(result), load);
                });
}

WtxModuleId wtxObjModuleFindId(HWTX handle, std::uint32_t space, const char* moduleName) {
    return Call("wtxObjModuleFindId", handle, kWtxNoId, Args(space, moduleName), [&](Server& server) {
        CheckSpace(space);
        for (const Module& m : server.modules)
            if (moduleName != nullptr && m.name == moduleName)
                return m.id;
        throw CallError{kWtxErrNoModule, "no module named '" + Text(moduleName) + "'"};
    });
}

WtxStatus wtxObjModuleUnload(HWTX handle, std::uint32_t space, std::uint32_t options, WtxModuleId id) {
    return Call("wtxObjModuleUnload", handle, kWtxError, Args(space, options, id), [&](Server& server) {
        CheckSpace(space);
        Module& m = FindModule(server, id);
        server.modules.erase(server.modules.begin() + (&m - server.modules.data()));
        return kWtxOk;
    });
}

WtxModuleInfo* wtxObjModuleInfoGet(HWTX handle, std::uint32_t space, WtxModuleId id) {
    return Call("wtxObjModuleInfoGet", handle, static_cast<WtxModuleInfo*>(nullptr), Args(space, id),
                [&](Server& server) {
                    CheckSpace(space);
                    const Module& m = FindModule(server, id);
                    auto result = std::make_unique<Result>();
                    result->info = {m.id,  result->Keep(m.name), result->Keep(m.path), m.loadFlags, m.base,
                                    m.size};
                    WtxModuleInfo* info = &result->info;
                    return Sim().Hand(std::move(result), info);
                });
}

WtxSymbol* wtxSymFind(HWTX handle, const WtxSymbolQuery* query) {
    const char* name = query ? query->name : nullptr;
    return Call("wtxSymFind", handle, static_cast<WtxSymbol*>(nullptr),
                Args(name, query ? query->moduleId : 0, query ? query->moduleName : nullptr),
                [&](Server& server) {
                    if (name == nullptr || query->match != kWtxSymMatchName)
                        throw CallError{kWtxErrBadArgument, "only a search by name is served"};
                    bool anyName = query->moduleName == nullptr || *query->moduleName == '\0';
                    for (const Module& m : server.modules) {
                        if ((query->moduleId != 0 && m.id != query->moduleId) ||
                            (!anyName && m.name != query->moduleName))
                            continue;
                        auto symbol = m.symbols.find(name);
                        if (symbol == m.symbols.end())
                            continue;
                        auto result = std::make_unique<Result>();
                        result->symbol = {result->Keep(name), symbol->second, m.id};
                        WtxSymbol* found = &result->symbol;
                        return Sim().Hand(std::move(result), found);
                    }
                    throw CallError{kWtxErrNoSymbol, "symbol '" + Text(name) + "' not found"};
                });
}

WtxTargetAddr wtxMemAlloc(HWTX handle, std::uint32_t space, std::uint32_t size) {
    return Call("wtxMemAlloc", handle, WtxTargetAddr{0}, Args(space, size), [&](Server& server) {
        CheckSpace(space);
        if (size == 0)
            throw CallError{kWtxErrBadArgument, "no block of 0 bytes"};
        // Every block's bytes are kept in the state, which holds at most kMaxBlockBytes of them.
        std::uint64_t held = size;
        for (const auto& entry : Sim().state.servers)
            for (const Block& b : entry.second.memory)
                held += b.data.size();
        if (held > kMaxBlockBytes)
            throw CallError{kWtxErrNoMemory,
                            "the blocks would hold more than the simulator keeps (64 MiB in all)"};
        WtxTargetAddr addr = Allocate(server, size);
        server.memory.push_back({addr, std::string(size, '\0')});
        return addr;
    });
}

std::uint32_t wtxMemWrite(HWTX handle, std::uint32_t space, const void* from, WtxTargetAddr to,
                          std::uint32_t size, std::uint32_t flags) {
    return Call("wtxMemWrite", handle, std::uint32_t{0}, Args(space, to, size, flags), [&](Server& server) {
        CheckSpace(space);
        Block* block = FindBlock(server, to, size);
        if (block == nullptr || (from == nullptr && size > 0))
            throw CallError{kWtxErrNoMemory, "no allocated block holds " + Hex(to) + " and the " +
                                                 std::to_string(size) + " bytes after it"};
        std::memcpy(block->data.data() + (to - block->addr), from, size);
        return size;
    });
}

WtxStatus wtxMemFree(HWTX handle, std::uint32_t space, WtxTargetAddr address) {
    return Call("wtxMemFree", handle, kWtxError, Args(space, address), [&](Server& server) {
        CheckSpace(space);
        auto block = std::find_if(server.memory.begin(), server.memory.end(),
                                  [&](const Block& b) { return b.addr == address; });
        if (block == server.memory.end()) {
            Sim().state.faults.push_back("free of " + Hex(address) + ", which is not an allocated block");
            throw CallError{kWtxErrNoMemory, Hex(address) + " is not an allocated block"};
        }
        for (const Task& t : server.tasks)
            for (WtxTargetAddr arg : t.argv)
                if (arg >= block->addr && arg < block->addr + block->data.size())
                    Sim().state.faults.push_back("free of " + Hex(address) + " while task " +
                                                 std::to_string(t.id) + " may still read its argument there");
        server.memory.erase(block);
        return kWtxOk;
    });
}

WtxContextId wtxContextCreate(HWTX handle, const WtxContextDesc* desc) {
    std::string args =
        desc ? Args(desc->name, desc->priority, desc->options, desc->stackSize, desc->entry, desc->argc)
             : Args(nullptr);
    return Call("wtxContextCreate", handle, kWtxNoId, args, [&](Server& server) {
        if (desc == nullptr || desc->contextType != kWtxContextTask || desc->name == nullptr)
            throw CallError{kWtxErrBadArgument, "not a task description"};
        if (desc->priority > 255)
            throw CallError{kWtxErrBadArgument, "invalid task priority " + std::to_string(desc->priority)};
        if (desc->entry == 0)
            throw CallError{kWtxErrBadArgument, "no entry address"};
        if (desc->argc > kWtxMaxTaskArgs || (desc->argc > 0 && desc->argv == nullptr))
            throw CallError{kWtxErrBadArgument, "bad argument table"};
        Task task;
        task.id = NewId(server, kTaskControlBlockSize + desc->stackSize, server.tasks);
        task.name = desc->name;
        task.priority = desc->priority;
        task.options = desc->options;
        task.stackSize = desc->stackSize;
        task.entry = desc->entry;
        task.argv.assign(desc->argv, desc->argv + desc->argc);
        server.tasks.push_back(std::move(task));
        return server.tasks.back().id;
    });
}

WtxStatus wtxContextResume(HWTX handle, const WtxContextRef* context) {
    return Call("wtxContextResume", handle, kWtxError, Args(context ? context->contextId : 0),
                [&](Server& server) {
                    Task& task = FindTask(server, context);
                    if (task.state == "created")
                        ReadTaskArguments(Sim(), server, task);
                    task.state = "running";
                    return kWtxOk;
                });
}

WtxStatus wtxContextSuspend(HWTX handle, const WtxContextRef* context) {
    return Call("wtxContextSuspend", handle, kWtxError, Args(context ? context->contextId : 0),
                [&](Server& server) {
                    FindTask(server, context).state = "suspended";
                    return kWtxOk;
                });
}

WtxStatus wtxContextKill(HWTX handle, const WtxContextRef* context, std::uint32_t options) {
    return Call("wtxContextKill", handle, kWtxError, Args(context ? context->contextId : 0, options),
                [&](Server& server) {
                    Task& task = FindTask(server, context);
                    server.tasks.erase(server.tasks.begin() + (&task - server.tasks.data()));
                    return kWtxOk;
                });
}

WtxRegistryEntry* wtxInfoQ(HWTX handle, const char* namePattern, const char* typePattern,
                           const char* keyPattern) {
    return Call("wtxInfoQ", handle, static_cast<WtxRegistryEntry*>(nullptr),
                Args(namePattern, typePattern, keyPattern), [&](WtxSession&) {
                    std::regex name = Pattern(namePattern), type = Pattern(typePattern),
                               key = Pattern(keyPattern);
                    auto result = std::make_unique<Result>();
                    for (const RegistryEntry& e : Sim().state.registry)
                        if (std::regex_match(e.name, name) && std::regex_match(e.type, type) &&
                            std::regex_match(e.key, key))
                            result->entries.push_back(
                                {result->Keep(e.name), result->Keep(e.type), result->Keep(e.key), nullptr});
                    if (result->entries.empty())
                        throw CallError{kWtxErrNoEntry, "no registry entry matches"};
                    for (std::size_t i = 0; i + 1 < result->entries.size(); ++i)
                        result->entries[i].next = &result->entries[i + 1];
                    WtxRegistryEntry* first = result->entries.data();
                    return Sim().Hand(std::move(result), first);
                });
}

int wtxRegistryEntryUpdate(HWTX handle, const char* name, const char* key, const char* registryHost) {
    return Call("wtxRegistryEntryUpdate", handle, 0, Args(name, key, registryHost), [&](WtxSession&) {
        const std::string& served = Sim().state.registryHost;
        if (registryHost != nullptr && *registryHost != '\0' && !served.empty() && served != registryHost)
            throw CallError{kWtxErrNoEntry, "no registry on host '" + std::string(registryHost) + "'"};
        for (RegistryEntry& e : Sim().state.registry)
            if (name != nullptr && e.name == name) {
                e.key = Text(key);
                return 1;
            }
        throw CallError{kWtxErrNoEntry, "no registry entry named '" + Text(name) + "'"};
    });
}
