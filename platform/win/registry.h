// The class registry: which library serves which automation class, kept in one file.
//
// The file is named by the environment variable VHY_CLASS_REGISTRY; without it, it is
// "veskelhy/classes.json" under $XDG_CONFIG_HOME (or under $HOME/.config).
#pragma once

#include <optional>
#include <string>
#include <vector>

struct ClassRegistration {
    std::string clsid;  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
    std::string progId; // "Library.Class"
    std::string server; // full path of the in-process server library
    friend bool operator==(const ClassRegistration&, const ClassRegistration&) = default;
};

std::string ClassRegistryPath();

// Each call reads the file anew. A missing file is an empty registry; a file that cannot be read
// or parsed makes the call fail (false or nullopt) with the reason in *error when given.
std::optional<std::vector<ClassRegistration>> ReadClassRegistry(std::string* error = nullptr);
// Adds the class, replacing any entry with its class identifier or ProgID.
bool RegisterClassServer(const ClassRegistration& entry, std::string* error = nullptr);
// Removes the entry of the class identifier; removing an absent class succeeds.
bool UnregisterClassServer(const std::string& clsid, std::string* error = nullptr);
std::optional<ClassRegistration> FindClassByProgId(const std::string& progId, std::string* error = nullptr);
// Why the last call of this thread that failed did so, whether or not it was given *error; for
// callers behind an interface that passes only a result code (a server's DllRegisterServer).
std::string LastClassRegistryError();
