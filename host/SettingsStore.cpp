/*
 * Keeps settings in a three-level map that is loaded once from a JSON file and answers reads from
 * memory. Each write changes the map first and then, when there is a file, stores the whole map
 * again.
 */
#include "SettingsStore.h"

#include "SimHost.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace simhost {

SettingsStore::SettingsStore(std::filesystem::path file) : file_(std::move(file)) {
    if (file_.empty() || !std::filesystem::exists(file_))
        return;
    std::ifstream in(file_, std::ios::binary);
    try {
        nlohmann::json root = nlohmann::json::parse(in);
        // Throws, and so ends as a ModelError, when a level is not an object or a value is not a
        // text, as in {"A": {"S": {"K": 5}}}.
        settings_ = root.get<std::map<std::string, Sections>>();
    } catch (const nlohmann::json::exception& e) {
        throw ModelError(file_.string() +
                         ": not a settings file (add-in -> section -> key -> text): " + e.what());
    } catch (const std::ios_base::failure& e) { // a folder in its place, a failing disk
        throw ModelError(file_.string() + ": cannot be read: " + e.code().message());
    }
}

// Looks up with find, so asking never creates entries. A stored empty text is returned as it is,
// not replaced by the fallback.
std::string SettingsStore::Read(const std::string& addIn, const std::string& section, const std::string& key,
                                const std::string& fallback) const {
    auto a = settings_.find(addIn);
    if (a == settings_.end())
        return fallback;
    auto s = a->second.find(section);
    if (s == a->second.end())
        return fallback;
    auto k = s->second.find(key);
    return k == s->second.end() ? fallback : k->second;
}

bool SettingsStore::Write(const std::string& addIn, const std::string& section, const std::string& key,
                          const std::string& value) {
    settings_[addIn][section][key] = value;
    if (file_.empty())
        return true;
    // Written beside and renamed over, so a failed write never leaves half a file.
    std::filesystem::path temp = file_;
    temp += ".tmp";
    try {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << nlohmann::json(settings_).dump(2) << '\n';
        // A file that could not be opened shows up here too, as a failed stream.
        if (!out.flush())
            return false;
    } catch (const nlohmann::json::exception&) {
        return false; // a text that is not UTF-8 cannot be stored in the file
    }
    std::error_code ec;
    // The stream closed at the end of the try block, so the finished file is what gets renamed.
    // The error code form reports failure without throwing.
    std::filesystem::rename(temp, file_, ec);
    return !ec;
}

} // namespace simhost
