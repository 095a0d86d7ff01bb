/*
 * Brings the Windows calls for loadable modules onto the dynamic loader, and finds resources in
 * the directory a module exports. A load runs dlopen, turns the loader's link map into a canonical
 * path and takes the record kept under that path; the record's address is the handle callers hold.
 * Symbol look-ups for callers, the entry function and the resource directory share one route,
 * which accepts a symbol when the module itself defines it. The record table and the load counts
 * are guarded by one process-wide lock, while the last load error is kept per thread.
 */
#include "win/module.h"
#include "win/resource.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

// One record per module file, kept for the life of the process so that a handle stays the same
// across loads.
struct ModuleRecord {
    std::string path;
    bool program = false;
    void* handle = nullptr; // while loaded through LoadLibrary
    int loads = 0;
    bool resourcesLooked = false;
    const ResourceDirectory* resources = nullptr;
};

namespace {

// Recursive because an entry function runs while LoadLibrary or FreeLibrary holds the lock, and
// may itself load a module or look up a resource on the same thread; a plain mutex would block
// there for ever.
std::recursive_mutex& TableLock() {
    static std::recursive_mutex lock;
    return lock;
}

thread_local std::string lastLoadError;

// Resolves links and dot levels so that two names of one file give one record. When realpath
// fails, for instance because the file has been deleted since, the path is used as given.
std::string Canonical(const char* path) {
    char resolved[PATH_MAX];
    return realpath(path, resolved) ? std::string(resolved) : std::string(path);
}

const std::string& ProgramPath() {
    static const std::string path = [] {
        char buffer[PATH_MAX];
        // readlink writes no ending zero, so the string is built from the returned length; a
        // failure gives an empty path.
        ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
    }();
    return path;
}

// Call it with the table lock held, as the map is changed here. The records sit behind unique_ptr
// and are not erased, so their addresses stay good as handles while the map grows.
ModuleRecord* RecordFor(const std::string& path) {
    static std::map<std::string, std::unique_ptr<ModuleRecord>> records;
    auto& record = records[path];
    if (!record) {
        record = std::make_unique<ModuleRecord>();
        record->path = path;
        record->program = path == ProgramPath();
    }
    return record.get();
}

// The loader gives the main program an empty name in its link map, which is why an empty name
// stands for the program's own path.
std::string PathOf(const link_map* map) {
    return map && map->l_name && *map->l_name ? Canonical(map->l_name) : ProgramPath();
}

// Runs use with a dynamic-loader handle of the module: the one LoadLibrary holds, or a temporary
// one on a module that was loaded some other way.
template <typename Use>
auto WithHandle(ModuleRecord* module, Use use) -> decltype(use(nullptr)) {
    if (module->handle) {
        return use(module->handle);
    }
    // RTLD_NOLOAD keeps a mere look-up from loading a module: if it is no longer in the process,
    // dlopen gives null and use is called with null. The program itself is reached by a null file
    // name.
    void* handle =
        module->program ? dlopen(nullptr, RTLD_LAZY) : dlopen(module->path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) {
        return use(nullptr);
    }
    auto result = use(handle);
    // Balances the dlopen above; without it each look-up would leave one more reference and the
    // module could not be unloaded.
    dlclose(handle);
    return result;
}

// A symbol defined by the module itself (a dependency's symbol of the same name does not count).
void* OwnSymbol(ModuleRecord* module, const char* name) {
    return WithHandle(module, [&](void* handle) -> void* {
        void* symbol = handle ? dlsym(handle, name) : nullptr;
        Dl_info info;
        link_map* map = nullptr;
        // dlsym on a handle searches the dependencies too, so the address is traced back to the
        // object that holds it and the paths are compared. Without this, a module with no entry
        // function would run the one of a library it links to.
        if (!symbol || !dladdr1(symbol, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) ||
            PathOf(map) != module->path) {
            return nullptr;
        }
        return symbol;
    });
}

ModuleEntryFunction EntryOf(ModuleRecord* module) {
    return reinterpret_cast<ModuleEntryFunction>(OwnSymbol(module, kModuleEntrySymbol));
}

const ResourceDirectory* DirectoryOf(ModuleRecord* module) {
    std::lock_guard lock(TableLock());
    // A missing directory is remembered as well, as null with the flag set, so the symbol is
    // searched for once per load. Unloading clears the flag, because the pointer leads into the
    // module's image.
    if (!module->resourcesLooked) {
        auto directory =
            reinterpret_cast<ResourceDirectoryFunction>(OwnSymbol(module, kResourceDirectorySymbol));
        module->resources = directory ? directory() : nullptr;
        module->resourcesLooked = true;
    }
    return module->resources;
}

} // namespace

HMODULE LoadLibrary(const char* path) {
    std::lock_guard lock(TableLock());
    void* handle = path ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!handle) {
        // dlerror forgets its message once it has been read, so it is called a single time and the
        // result kept.
        const char* reason = path ? dlerror() : "no file name";
        lastLoadError = reason ? reason : "unknown error";
        return nullptr;
    }
    link_map* map = nullptr;
    dlinfo(handle, RTLD_DI_LINKMAP, &map);
    ModuleRecord* module = RecordFor(PathOf(map));
    module->handle = handle; // the same handle for every dlopen of one object
    // The count goes up before the entry function runs, so a nested load of the same module from
    // inside it sees 1, not 0, and does not call the entry again.
    if (module->loads++ == 0) {
        ModuleEntryFunction entry = EntryOf(module);
        if (entry && !entry(module, DLL_PROCESS_ATTACH)) {
            module->loads = 0;
            module->handle = nullptr;
            // The entry may have looked up resources before it refused; clearing the flag makes
            // the next load ask the newly mapped image.
            module->resourcesLooked = false;
            dlclose(handle);
            lastLoadError = "the initialisation of " + module->path + " failed";
            return nullptr;
        }
    }
    return module;
}

// Gives FALSE for null and for a module that LoadLibrary does not hold, such as the program or a
// library linked at start. With a count of 2 the entry is not called and dlclose drops one
// reference; with 1 the entry runs first, while the code is still mapped.
BOOL FreeLibrary(HMODULE module) {
    std::lock_guard lock(TableLock());
    if (!module || module->loads == 0) {
        return FALSE;
    }
    if (module->loads == 1) {
        if (ModuleEntryFunction entry = EntryOf(module)) {
            entry(module, DLL_PROCESS_DETACH);
        }
    }
    // Taken out before the record is reset, since dlclose below still needs it.
    void* handle = module->handle;
    if (--module->loads == 0) {
        module->handle = nullptr;
        module->resourcesLooked = false;
        module->resources = nullptr;
    }
    return dlclose(handle) == 0;
}

void* GetProcAddress(HMODULE module, const char* name) {
    std::lock_guard lock(TableLock());
    return module && name ? OwnSymbol(module, name) : nullptr;
}

DWORD GetModuleFileName(HMODULE module, char* buffer, DWORD size) {
    if (!buffer || size == 0) {
        return 0;
    }
    const std::string& path = module ? module->path : ProgramPath();
    // One place is kept for the zero: a path of 20 characters and a size of 8 copy min(20, 7) = 7
    // characters, put the zero at index 7 and give 7. Size 0 is turned away above, as size - 1
    // would wrap.
    DWORD length = static_cast<DWORD>(std::min<size_t>(path.size(), size - 1));
    std::memcpy(buffer, path.data(), length);
    buffer[length] = '\0';
    return length;
}

std::string ModuleFileName(HMODULE module) {
    return module ? module->path : ProgramPath();
}

// Makes a record when the module has none yet, so a library that did not come through LoadLibrary
// gets a handle too. That handle holds no reference, and FreeLibrary refuses it.
HMODULE ModuleFromAddress(const void* address) {
    Dl_info info;
    link_map* map = nullptr;
    if (!address || !dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP)) {
        return nullptr;
    }
    std::lock_guard lock(TableLock());
    return RecordFor(PathOf(map));
}

std::string LastLoadError() {
    return lastLoadError;
}

const ResourceEntry* FindResource(HMODULE module, std::uint16_t type, std::uint32_t id) {
    const ResourceDirectory* directory = module ? DirectoryOf(module) : nullptr;
    if (!directory) {
        return nullptr;
    }
    const ResourceEntry* end = directory->entries + directory->count;
    const ResourceEntry key{type, id, nullptr, 0};
    // The search relies on the directory being sorted by ResourceBefore. It gives the first entry
    // not before the key, which need not be a match: among (5, 1) and (6, 7), the key (6, 3) lands
    // on (6, 7), so type and id are compared afterwards.
    const ResourceEntry* found = std::lower_bound(directory->entries, end, key, ResourceBefore);
    return found != end && found->type == type && found->id == id ? found : nullptr;
}

std::optional<std::string_view> LoadStringResource(HMODULE module, std::uint32_t id) {
    const ResourceEntry* entry = FindResource(module, RT_STRING, id);
    if (!entry) {
        return std::nullopt;
    }
    return std::string_view(static_cast<const char*>(entry->data), entry->size);
}

namespace {
// Nothing checks that the data has the type T; the caller must pair T with the matching type
// constant.
template <typename T>
const T* LoadTyped(HMODULE module, std::uint16_t type, std::uint32_t id) {
    const ResourceEntry* entry = FindResource(module, type, id);
    return entry ? static_cast<const T*>(entry->data) : nullptr;
}
} // namespace

const DialogTemplate* LoadDialogResource(HMODULE module, std::uint32_t id) {
    return LoadTyped<DialogTemplate>(module, RT_DIALOG, id);
}

const BitmapResource* LoadBitmapResource(HMODULE module, std::uint32_t id) {
    return LoadTyped<BitmapResource>(module, RT_BITMAP, id);
}

const IconResource* LoadIconResource(HMODULE module, std::uint32_t id) {
    return LoadTyped<IconResource>(module, RT_GROUP_ICON, id);
}
