// The simulated target server's state and its JSON document form (described in README.md).
#pragma once

#include "wtx/wtx.h"

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wtxsim {

using SymbolMap = std::map<std::string, std::uint32_t>;

// A loadable object file on the host: symbol offsets from the start of its text, and the
// symbols it needs from the target.
struct ObjectFile {
    std::uint32_t size = 0x1000;
    SymbolMap symbols;
    std::vector<std::string> undefined;
};

struct Module {
    WtxModuleId id = 0;
    std::string name;
    std::string path;
    std::uint32_t loadFlags = 0;
    WtxTargetAddr base = 0;
    std::uint32_t size = 0;
    SymbolMap symbols; // target addresses
    std::vector<std::string> undefined;
};

// A block of target memory given out by wtxMemAlloc.
struct Block {
    WtxTargetAddr addr = 0;
    std::string data; // its bytes; the block's size is their count
};

struct Task {
    WtxContextId id = 0;
    std::string name;
    std::uint32_t priority = 0;
    std::uint32_t options = 0;
    std::uint32_t stackSize = 0;
    WtxTargetAddr entry = 0;
    std::vector<WtxTargetAddr> argv; // the argument texts' addresses, read while the task lives
    std::vector<std::string> args;   // the texts the task read when it first ran
    std::string state = "created";   // "created", "running" or "suspended"
};

struct Server {
    int cpu = 91;
    bool fpp = false;
    std::uint32_t resets = 0;
    WtxTargetAddr nextAddress = 0x00100000; // target addresses are given out upwards from here
    WtxTargetAddr memoryEnd = 0x01000000;
    std::vector<Module> modules;
    std::vector<Block> memory;
    std::vector<Task> tasks;
};

struct RegistryEntry {
    std::string name;
    std::string type;
    std::string key;
};

// A call made to fail: after `after` calls that succeed, the next `times` calls fail (every one
// when times is absent).
struct Failure {
    std::string call;
    std::uint32_t after = 0;
    std::optional<std::uint32_t> times;
    std::string message;
};

struct SimState {
    std::map<std::string, Server> servers;
    std::map<std::string, ObjectFile> files;
    std::vector<RegistryEntry> registry;
    std::string registryHost;
    std::vector<Failure> failures;
    std::vector<std::string> faults;             // misuse of the target the server noticed
    std::optional<std::vector<std::string>> log; // every call, when the document asks for it
};

// The bytes the blocks of one document may hold in all, across its servers: the simulator keeps
// every block's bytes, so a size is checked before they are made.
constexpr std::uint64_t kMaxBlockBytes = 64 << 20;

// The calls of wtx.h, by name; a failure may name any of them.
bool IsCallName(const std::string& name);

// The texts of a state document are UTF-8, but names, paths and arguments reach the server as bytes.
// EscapeBytes keeps every byte of a text that is not part of valid UTF-8 as one of the characters
// U+F780 to U+F7FF (byte 0x80 to 0xFF); a character of that range in the text itself is kept as
// its three bytes, each escaped. UnescapeBytes turns the characters of that range back into their
// bytes, so that a text read back is the text written.
std::string EscapeBytes(std::string_view bytes);
std::string UnescapeBytes(std::string_view text);

// The document of a state's text. A key given twice in one object (which the JSON reader would take
// once, dropping the other) throws StateError naming it; text that is no JSON throws the reader's
// parse error.
nlohmann::json ParseState(std::string_view text);
// Throws StateError naming the key at fault.
SimState FromJson(const nlohmann::json& document);
nlohmann::json ToJson(const SimState& state);

} // namespace wtxsim
