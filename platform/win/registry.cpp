#include "win/registry.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

void SetError(std::string* error, std::string text) {
    if (error) {
        *error = std::move(text);
    }
}

bool Write(const std::vector<ClassRegistration>& entries, std::string* error) {
    json classes = json::array();
    for (const auto& entry : entries) {
        classes.push_back({{"clsid", entry.clsid}, {"progid", entry.progId}, {"server", entry.server}});
    }
    const fs::path path = ClassRegistryPath();
    std::error_code ec;
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), ec);
    }
    // Written beside the registry and renamed over it, so a reader never sees half a file.
    const fs::path temporary = path.string() + "." + std::to_string(getpid()) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << json{{"classes", classes}}.dump(2) << '\n';
        if (!out.flush()) {
            SetError(error, "cannot write the class registry \"" + temporary.string() + "\"");
            fs::remove(temporary, ec);
            return false;
        }
    }
    fs::rename(temporary, path, ec);
    if (ec) {
        SetError(error, "cannot write the class registry \"" + path.string() + "\": " + ec.message());
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

} // namespace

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
        std::error_code ec;
        if (!fs::exists(path, ec)) {
            return std::vector<ClassRegistration>{};
        }
        SetError(error, "cannot read the class registry \"" + path + "\"");
        return std::nullopt;
    }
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

bool RegisterClassServer(const ClassRegistration& entry, std::string* error) {
    auto entries = ReadClassRegistry(error);
    if (!entries) {
        return false;
    }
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
    if (std::erase_if(*entries, [&](const ClassRegistration& e) { return e.clsid == clsid; }) == 0) {
        return true;
    }
    return Write(*entries, error);
}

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
