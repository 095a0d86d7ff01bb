/*
 * Keeps the list of class registrations in a JSON file and answers look-ups from it. Nothing is
 * cached: each look-up or change first reads the whole file, and a change then writes the whole
 * list to a temporary file that is renamed into place. Failures pass through one function that
 * stores the text for the thread and for the caller, so the reason can be fetched later even where
 * no error string was given.
 */
#include "win/registry.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Why the last call of this thread failed, as the system keeps its last error.
thread_local std::string t_lastError;

// The text is copied for the thread before it is moved into *error; the other way round the thread
// would keep an emptied string.
void SetError(std::string* error, std::string text) {
    t_lastError = text;
    if (error) {
        *error = std::move(text);
    }
}

std::string Quoted(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

bool Write(const std::vector<ClassRegistration>& entries, std::string* error) {
    json classes = json::array();
    for (const auto& entry : entries) {
        classes.push_back({{"clsid", entry.clsid}, {"progid", entry.progId}, {"server", entry.server}});
    }
    const fs::path path = ClassRegistryPath();
    std::error_code ec;
    // A bare file name has no parent path and needs no folder. The error_code overloads report
    // failures through ec instead of throwing.
    if (path.has_parent_path() && !fs::is_directory(path.parent_path(), ec)) {
        fs::create_directories(path.parent_path(), ec);
        if (ec) {
            SetError(error, "cannot make the folder " + Quoted(path.parent_path()) +
                                " of the class registry: " + ec.message());
            return false;
        }
    }
    // Written beside the registry and renamed over it, so a reader never sees half a file.
    const fs::path temporary = path.string() + "." + std::to_string(getpid()) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        if (out) {
            out << json{{"classes", classes}}.dump(2) << '\n';
            // Buffered bytes might otherwise meet a full disk only in the destructor, after the
            // check below, and a short file would be renamed over the good one.
            out.flush();
        }
        if (!out) {
            // Saved at once, because building the message may change errno.
            const int reason = errno;
            SetError(error,
                     "cannot write the class registry " + Quoted(temporary) + ": " + std::strerror(reason));
            fs::remove(temporary, ec);
            return false;
        }
    }
    fs::rename(temporary, path, ec);
    if (ec) {
        SetError(error, "cannot write the class registry " + Quoted(path) + ": " + ec.message());
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

} // namespace

// A variable that is set but empty counts as unset. With HOME=/home/u and the other two unset the
// result is /home/u/.config/veskelhy/classes.json; with none of the three it lies under the
// current folder.
std::string ClassRegistryPath() {
    if (const char* path = std::getenv("VHY_CLASS_REGISTRY"); path && *path) {
        return path;
    }
    fs::path base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) {
        base = config;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = fs::path(home) / ".config";
    } else {
        base = ".";
    }
    return (base / "veskelhy" / "classes.json").string();
}

std::optional<std::vector<ClassRegistration>> ReadClassRegistry(std::string* error) {
    const std::string path = ClassRegistryPath();
    std::ifstream in(path);
    if (!in) {
        // Kept before fs::exists, whose own system calls may overwrite errno.
        const int reason = errno;
        std::error_code ec;
        if (!fs::exists(path, ec)) {
            return std::vector<ClassRegistration>{};
        }
        SetError(error, "cannot read the class registry " + Quoted(path) + ": " + std::strerror(reason));
        return std::nullopt;
    }
    // A parse error, a missing key and a value of the wrong type all throw json::exception, so one
    // bad entry fails the whole read and no partial list gets out.
    try {
        const json document = json::parse(in);
        std::vector<ClassRegistration> entries;
        for (const json& entry : document.at("classes")) {
            entries.push_back({entry.at("clsid").get<std::string>(), entry.at("progid").get<std::string>(),
                               entry.at("server").get<std::string>()});
        }
        return entries;
    } catch (const json::exception& e) {
        SetError(error, "the class registry \"" + path + "\" is damaged: " + e.what());
        return std::nullopt;
    } catch (const std::ios_base::failure& e) { // a folder in its place, a failing disk
        SetError(error, "cannot read the class registry \"" + path + "\": " + e.code().message());
        return std::nullopt;
    }
}

// Reads, changes and writes the whole list. If the read fails it stops there, so a damaged file is
// not overwritten with a list of one class.
bool RegisterClassServer(const ClassRegistration& entry, std::string* error) {
    auto entries = ReadClassRegistry(error);
    if (!entries) {
        return false;
    }
    // Either match is enough, so up to two different entries can go: one with the same clsid and
    // another with the same progId. That keeps both unique among the entries added here.
    std::erase_if(*entries, [&](const ClassRegistration& e) {
        return e.clsid == entry.clsid || e.progId == entry.progId;
    });
    entries->push_back(entry);
    return Write(*entries, error);
}

bool UnregisterClassServer(const std::string& clsid, std::string* error) {
    auto entries = ReadClassRegistry(error);
    if (!entries) {
        return false;
    }
    // When nothing matched, the file is left untouched, and a missing one is not created.
    if (std::erase_if(*entries, [&](const ClassRegistration& e) { return e.clsid == clsid; }) == 0) {
        return true;
    }
    return Write(*entries, error);
}

// Both an unreadable registry and an unknown class give nullopt; the error text tells them apart.
// The comparison is exact, including upper and lower case.
std::optional<ClassRegistration> FindClassByProgId(const std::string& progId, std::string* error) {
    auto entries = ReadClassRegistry(error);
    if (!entries) {
        return std::nullopt;
    }
    for (const auto& entry : *entries) {
        if (entry.progId == progId) {
            return entry;
        }
    }
    SetError(error, "the class \"" + progId + "\" is not registered in \"" + ClassRegistryPath() + "\"");
    return std::nullopt;
}

// A later success does not clear the text, so it means something only right after a failed call.
std::string LastClassRegistryError() {
    return t_lastError;
}
