// The add-ins' settings as the host keeps them: a JSON file of add-in name -> section -> key ->
// text, read when the host starts and written after every change.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace simhost {

class SettingsStore {
public:
    // Reads the file when it exists (throws ModelError when it is not a settings file); an empty
    // path keeps the settings in memory only.
    explicit SettingsStore(std::filesystem::path file);

    std::string Read(const std::string& addIn, const std::string& section, const std::string& key,
                     const std::string& fallback) const;
    // False when the file cannot be written; the value is kept in memory either way.
    bool Write(const std::string& addIn, const std::string& section, const std::string& key,
               const std::string& value);

private:
    using Sections = std::map<std::string, std::map<std::string, std::string>>;
    std::filesystem::path file_;
    std::map<std::string, Sections> settings_;
};

} // namespace simhost
