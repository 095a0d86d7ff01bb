/*
 * Converts the simulator's state between JSON text and SimState, in both directions. Reading takes
 * two steps: ParseState turns text into a JSON document and refuses repeated keys, which can no
 * longer be seen once the document is built, and FromJson then walks that document with nested
 * ObjectReaders that report errors by path. ToJson builds the document back from the state.
 * Strings and names are unescaped as they are read and escaped in one pass at the end of ToJson,
 * so bytes that are not UTF-8 survive the round trip. One running total of block bytes is passed
 * through all servers of a document.
 */
#include "SimState.h"

#include "wtx/wtxsim.h"

#include <algorithm>
#include <array>
#include <limits>
#include <set>
#include <string_view>
#include <vector>

namespace wtxsim {

using nlohmann::json;

namespace {

// ReadFailure refuses a failure whose call is not in this list, so a call added to the interface
// needs its name here before a document can make it fail.
constexpr std::array kCallNames = {
    "wtxInitialize",       "wtxTerminate",        "wtxToolAttach",    "wtxToolDetach",
    "wtxTargetAttach",     "wtxTimeoutSet",       "wtxResultFree",    "wtxTargetReset",
    "wtxTargetCpuTypeGet", "wtxTargetHasFppGet",  "wtxObjModuleLoad", "wtxObjModuleFindId",
    "wtxObjModuleUnload",  "wtxObjModuleInfoGet", "wtxSymFind",       "wtxMemAlloc",
    "wtxMemWrite",         "wtxMemFree",          "wtxContextCreate", "wtxContextResume",
    "wtxContextSuspend",   "wtxContextKill",      "wtxInfoQ",         "wtxRegistryEntryUpdate",
};

// Gives two lowercase digits per byte, high half first: byte 0xAF becomes "af". ReadBlock takes
// this form back.
std::string ToHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    // The unsigned type matters: with a signed char, a byte of 0x80 or above would shift to a
    // negative index into kDigits.
    for (unsigned char c : bytes) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return hex;
}

// Gives 0 to 15, or -1 for a character that is no hexadecimal digit; the caller has to test for
// the negative value before combining digits.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The length of the valid UTF-8 sequence that starts the bytes, 0 when they do not start with one.
std::size_t Utf8SequenceLength(std::string_view bytes) {
    // Reads without a bounds check, so the bytes must not be empty; the loops that call this
    // function stop before the end of their text.
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // The bounds test comes first, so a sequence cut off by the end of the text counts as invalid
    // instead of being read past its end.
    auto continues = [&](std::size_t i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return i < bytes.size() && at(i) >= low && at(i) <= high;
    };
    const unsigned char lead = at(0);
    if (lead < 0x80)
        return 1;
    // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF)
        return continues(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // No overlong form (E0 needs A0 and above), no surrogate (ED needs 9F and below).
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
        return continues(1, low, high) && continues(2) ? 3 : 0;
    }
    // F0 needs a second byte of 90 or above, or the form is overlong; F4 needs 8F or below, or the
    // character would lie past U+10FFFF.
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
        return continues(1, low, high) && continues(2) && continues(3) ? 4 : 0;
    }
    // Reached by a stray continuation byte (80 to BF), by C0 and C1, and by F5 to FF.
    return 0;
}

// Whether a three-byte sequence is a character of U+F780 to U+F7FF, the escapes of single bytes.
bool IsByteEscape(std::string_view sequence) {
    // U+F780 to U+F7BF are EF 9E xx and U+F7C0 to U+F7FF are EF 9F xx, so masking the lowest bit
    // of the second byte matches both halves. The third byte is not examined: the text is expected
    // to be valid UTF-8 here.
    return sequence.size() == 3 && static_cast<unsigned char>(sequence[0]) == 0xEF &&
           (static_cast<unsigned char>(sequence[1]) & 0xFE) == 0x9E;
}

// Writes U+F700 plus the byte as three UTF-8 bytes. Byte 0xE9 gives U+F7E9, written EF 9F A9. The
// byte must be 0x80 or above to land in the range IsByteEscape recognises; EscapeBytes passes no
// lower one, since ASCII is always valid there.
void AppendByteEscape(std::string& text, unsigned char byte) {
    const unsigned codePoint = 0xF700u + byte;
    text += static_cast<char>(0xE0 | (codePoint >> 12));
    text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (codePoint & 0x3F));
}

// Reads one JSON object field by field; every key must be read, so a misspelt key is an error.
class ObjectReader {
public:
    // Keeps a reference to the object, not a copy, so the document must outlive the reader. The
    // type check here lets the other methods look up keys without testing again.
    ObjectReader(const json& object, std::string where) : object_(object), where_(std::move(where)) {
        if (!object_.is_object())
            Fail(where_, "expected an object");
    }

    [[noreturn]] static void Fail(const std::string& where, const std::string& what) {
        throw StateError((where.empty() ? std::string("(document)") : where) + ": " + what);
    }

    // Builds the slash-separated path used in messages, such as "failures/0/call"; keys of the
    // root object stand alone.
    std::string Where(const std::string& key) const { return where_.empty() ? key : where_ + "/" + key; }

    // Reads key into out when present; a required key must be present.
    template <class T>
    void Field(const std::string& key, T& out, bool required = false) {
        // Noted even when the key is absent, since Done compares the object's keys with this set.
        read_.insert(key);
        auto it = object_.find(key);
        if (it == object_.end()) {
            if (required)
                Fail(Where(key), "missing");
            // An absent optional key leaves out untouched, so the default from the struct's
            // declaration stands: a server without "cpu" keeps 91.
            return;
        }
        Read(*it, Where(key), out);
    }

    // Reads an array of objects, each with its own reader function.
    template <class T, class F>
    void List(const std::string& key, std::vector<T>& out, F&& readItem) {
        read_.insert(key);
        auto it = object_.find(key);
        if (it == object_.end())
            return;
        if (!it->is_array())
            Fail(Where(key), "expected an array");
        // Cleared only once the key is known to be present and an array, so the given list
        // replaces the default instead of adding to it.
        out.clear();
        for (std::size_t i = 0; i < it->size(); ++i) {
            ObjectReader item((*it)[i], Where(key) + "/" + std::to_string(i));
            // The reference from emplace_back is good only until the vector grows again, so
            // readItem must not keep it after it returns.
            readItem(item, out.emplace_back());
            item.Done();
        }
    }

    // Reads an object of objects keyed by name.
    template <class T, class F>
    void Map(const std::string& key, std::map<std::string, T>& out, F&& readItem) {
        read_.insert(key);
        auto it = object_.find(key);
        if (it == object_.end())
            return;
        if (!it->is_object())
            Fail(Where(key), "expected an object");
        out.clear();
        for (const auto& [name, value] : it->items()) {
            ObjectReader item(value, Where(key) + "/" + name);
            // The map key is the name's bytes, while the error path above keeps the name as the
            // document spells it.
            readItem(item, out[UnescapeBytes(name)]);
            item.Done();
        }
    }

    // Must run after the last Field, List or Map call on this reader; a key not yet asked for
    // would be reported as unknown. List and Map call it for their items, so only a reader made
    // directly needs an explicit call.
    void Done() const {
        for (const auto& [key, value] : object_.items())
            if (!read_.contains(key))
                Fail(Where(key), "unknown key");
    }

private:
    // Field picks among these overloads by the type of out, so the struct member's type decides
    // which JSON type is accepted.
    static void Read(const json& value, const std::string& where, std::string& out) {
        if (!value.is_string())
            Fail(where, "expected a string");
        out = UnescapeBytes(value.get_ref<const std::string&>());
    }
    static void Read(const json& value, const std::string& where, bool& out) {
        if (!value.is_boolean())
            Fail(where, "expected true or false");
        out = value.get<bool>();
    }
    // Takes the integer types; bool is integral too, but its own non-template overload is
    // preferred.
    template <class N>
    requires std::is_integral_v<N>
    static void Read(const json& value, const std::string& where, N& out) {
        bool fits = false;
        // The library also reports unsigned numbers as integers, so this test has to come first.
        // For a 32-bit unsigned target 4294967295 fits and 4294967296 does not; a number such as
        // 1.0 enters neither branch and is refused.
        if (value.is_number_unsigned()) {
            fits = value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<N>::max());
        } else if (value.is_number_integer()) {
            // Reached by negative numbers, and by non-negative ones that code stored as signed.
            // The v < 0 test keeps a negative value from being cast to a huge unsigned one.
            auto v = value.get<std::int64_t>();
            fits = v >= static_cast<std::int64_t>(std::numeric_limits<N>::min()) &&
                   (v < 0 || static_cast<std::uint64_t>(v) <=
                                 static_cast<std::uint64_t>(std::numeric_limits<N>::max()));
        }
        if (!fits)
            Fail(where, std::is_signed_v<N> ? "expected an integer" : "expected a 32-bit unsigned integer");
        out = value.get<N>();
    }
    // Runs only when the key is present, so presence itself is recorded: an empty "log" array
    // gives an empty list, while no "log" key leaves the optional without a value.
    template <class N>
    static void Read(const json& value, const std::string& where, std::optional<N>& out) {
        Read(value, where, out.emplace());
    }
    static void Read(const json& value, const std::string& where, std::vector<std::string>& out) {
        if (!value.is_array())
            Fail(where, "expected an array of strings");
        out.clear();
        for (std::size_t i = 0; i < value.size(); ++i)
            Read(value[i], where + "/" + std::to_string(i), out.emplace_back());
    }
    static void Read(const json& value, const std::string& where, std::vector<std::uint32_t>& out) {
        if (!value.is_array())
            Fail(where, "expected an array of integers");
        out.clear();
        for (std::size_t i = 0; i < value.size(); ++i)
            Read(value[i], where + "/" + std::to_string(i), out.emplace_back());
    }
    // Symbol names are unescaped like other texts; each address goes through the integer overload
    // and its range check.
    static void Read(const json& value, const std::string& where, SymbolMap& out) {
        if (!value.is_object())
            Fail(where, "expected an object of symbol addresses");
        out.clear();
        for (const auto& [name, address] : value.items())
            Read(address, where + "/" + name, out[UnescapeBytes(name)]);
    }

    const json& object_;
    std::string where_;
    std::set<std::string> read_;
};

void ReadBlock(ObjectReader& r, Block& block, std::uint64_t& blockBytes) {
    std::uint32_t size = 0;
    std::string hex;
    r.Field("addr", block.addr, true);
    r.Field("size", size, true);
    // Counted in 64 bits and checked before the bytes are allocated, so a huge size is refused
    // without claiming the memory. The total carries over from earlier blocks, those of other
    // servers included.
    blockBytes += size;
    if (blockBytes > kMaxBlockBytes)
        ObjectReader::Fail(r.Where("size"), "the blocks hold more than the simulator keeps (64 MiB in all)");
    r.Field("data", hex);
    if (!hex.empty() && hex.size() != 2 * std::size_t{size})
        ObjectReader::Fail(r.Where("data"), "expected " + std::to_string(size) + " bytes in hexadecimal");
    // Without "data" the block stays filled with zero bytes: a size of 16 alone gives 16 of them.
    block.data.assign(size, '\0');
    // The length check above guarantees an even count of digits, so hex[i + 1] exists. The pair
    // "4f" gives 4 * 16 + 15 = 79.
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0)
            ObjectReader::Fail(r.Where("data"), "not hexadecimal");
        block.data[i / 2] = static_cast<char>(high * 16 + low);
    }
}

// A module must give its id and name; the other fields fall back to the defaults of Module.
void ReadModule(ObjectReader& r, Module& m) {
    r.Field("id", m.id, true);
    r.Field("name", m.name, true);
    r.Field("path", m.path);
    r.Field("loadFlags", m.loadFlags);
    r.Field("base", m.base);
    r.Field("size", m.size);
    r.Field("symbols", m.symbols);
    r.Field("undefined", m.undefined);
}

void ReadTask(ObjectReader& r, Task& t) {
    r.Field("id", t.id, true);
    r.Field("name", t.name);
    r.Field("priority", t.priority);
    r.Field("options", t.options);
    r.Field("stackSize", t.stackSize);
    r.Field("entry", t.entry);
    r.Field("argv", t.argv);
    r.Field("args", t.args);
    r.Field("state", t.state);
    // An absent state passes, as the default is "created"; other spellings, including different
    // case, are refused.
    if (t.state != "created" && t.state != "running" && t.state != "suspended")
        ObjectReader::Fail(r.Where("state"), "expected \"created\", \"running\" or \"suspended\"");
}

// Each item of a list is named by its key alone (a module by its id and by its name, a task by its
// id): a second item of the same key is refused, as a call could reach only one of them.
template <class T, class Key>
void CheckUnique(ObjectReader& r, const std::string& list, const std::vector<T>& items, const char* field,
                 const char* what, Key key) {
    // decltype does not evaluate its operand, so front() is not called on an empty list. The later
    // item is blamed: module ids 1, 2, 1 fail at "modules/2/id".
    std::set<decltype(key(items.front()))> seen;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!seen.insert(key(items[i])).second)
            ObjectReader::Fail(r.Where(list) + "/" + std::to_string(i) + "/" + field,
                               std::string("a second ") + what);
}

void ReadServer(ObjectReader& r, Server& s, std::uint64_t& blockBytes) {
    r.Field("cpu", s.cpu);
    r.Field("fpp", s.fpp);
    r.Field("resets", s.resets);
    r.Field("nextAddress", s.nextAddress);
    r.Field("memoryEnd", s.memoryEnd);
    r.List("modules", s.modules, ReadModule);
    // List hands its callback a reader and an item only, so the lambda carries the shared byte
    // total along to ReadBlock.
    r.List("memory", s.memory, [&](ObjectReader& b, Block& block) { ReadBlock(b, block, blockBytes); });
    r.List("tasks", s.tasks, ReadTask);
    CheckUnique(r, "modules", s.modules, "id", "module of this id", [](const Module& m) { return m.id; });
    CheckUnique(r, "modules", s.modules, "name", "module of this name",
                [](const Module& m) { return m.name; });
    CheckUnique(r, "tasks", s.tasks, "id", "task of this id", [](const Task& t) { return t.id; });
}

// An unknown call name is an error here; otherwise a misspelt one would simply never match. An
// absent "times" stays without a value.
void ReadFailure(ObjectReader& r, Failure& f) {
    r.Field("call", f.call, true);
    r.Field("after", f.after);
    r.Field("times", f.times);
    r.Field("message", f.message);
    if (!IsCallName(f.call))
        ObjectReader::Fail(r.Where("call"), "no call named \"" + f.call + "\"");
}

} // namespace

std::string EscapeBytes(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t length = Utf8SequenceLength(bytes.substr(i));
        std::string_view sequence = bytes.substr(i, length);
        // An invalid byte is escaped alone and the scan resumes at the next byte; a character
        // already in the escape range has its three bytes escaped. So FF becomes EF 9F BF, and a
        // text already holding EF 9F BF grows to nine bytes, which keeps the two apart on the way
        // back.
        if (length == 0 || IsByteEscape(sequence)) {
            for (unsigned char byte : bytes.substr(i, std::max<std::size_t>(length, 1)))
                AppendByteEscape(text, byte);
            i += std::max<std::size_t>(length, 1);
            continue;
        }
        text.append(sequence);
        i += length;
    }
    return text;
}

std::string UnescapeBytes(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // substr shortens the piece near the end of the text, and IsByteEscape refuses a piece
        // shorter than three bytes.
        std::string_view sequence = text.substr(i, 3);
        if (IsByteEscape(sequence)) {
            const auto middle = static_cast<unsigned char>(sequence[1]),
                       last = static_cast<unsigned char>(sequence[2]);
            // The low bit of the middle byte is bit 6 of the result and the last byte gives bits 0
            // to 5: EF 9F A9 gives 0x80 | 0x40 | 0x29 = 0xE9.
            bytes += static_cast<char>(0x80 | ((middle & 1) << 6) | (last & 0x3F));
            i += 3;
        } else {
            // Copying single bytes cannot bring the scan out of step: EF is never a continuation
            // byte, so a match cannot start inside another character.
            bytes += text[i++];
        }
    }
    return bytes;
}

// Compares by text, with case mattering; a linear search is enough for so short a list.
bool IsCallName(const std::string& name) {
    return std::find(kCallNames.begin(), kCallNames.end(), name) != kCallNames.end();
}

json ParseState(std::string_view text) {
    // The containers open around the value being read: each with its place in the document, the
    // keys an object has given and the one it gives now, the elements an array has given.
    struct Open {
        bool array;
        std::string where;
        std::set<std::string> keys{};
        std::string key{};
        std::size_t elements = 0;
    };
    std::vector<Open> open;
    // Needs an open container; it serves keys and nested containers, both of which have one around
    // them.
    auto where = [&open](const std::string& name) {
        return open.back().where.empty() ? name : open.back().where + "/" + name;
    };
    return json::parse(text.begin(), text.end(), [&](int, json::parse_event_t event, json& parsed) {
        switch (event) {
        case json::parse_event_t::object_start:
        case json::parse_event_t::array_start: {
            std::string place;
            // The place is worked out from the parent before the new container is pushed. In an
            // array the current count is the index, and it then moves on.
            if (!open.empty())
                place = where(open.back().array ? std::to_string(open.back().elements++) : open.back().key);
            open.push_back({event == json::parse_event_t::array_start, std::move(place)});
            break;
        }
        case json::parse_event_t::object_end:
        case json::parse_event_t::array_end:
            open.pop_back();
            break;
        case json::parse_event_t::key:
            // Kept until the next key arrives, so that a container opened as this key's value can
            // use it in its path.
            open.back().key = parsed.get<std::string>();
            if (!open.back().keys.insert(open.back().key).second)
                ObjectReader::Fail(where(open.back().key), "a second key of this name");
            break;
        case json::parse_event_t::value:
            // Plain values advance the index too; containers did so when they started. Under key
            // "x", a repeated "a" in [7, {"a": 1, "a": 2}] is therefore reported at "x/1/a".
            if (!open.empty() && open.back().array)
                ++open.back().elements;
            break;
        }
        // Returning false would make the parser drop the value; the callback watches and keeps
        // everything.
        return true;
    });
}

SimState FromJson(const json& document) {
    SimState state;
    // Declared outside the servers' callback so that the limit covers the document as a whole, not
    // each server.
    std::uint64_t blockBytes = 0;
    ObjectReader r(document, "");
    r.Map("servers", state.servers,
          [&](ObjectReader& s, Server& server) { ReadServer(s, server, blockBytes); });
    r.Map("files", state.files, [](ObjectReader& f, ObjectFile& file) {
        f.Field("size", file.size);
        f.Field("symbols", file.symbols);
        f.Field("undefined", file.undefined);
    });
    r.List("registry", state.registry, [](ObjectReader& e, RegistryEntry& entry) {
        e.Field("name", entry.name, true);
        e.Field("type", entry.type, true);
        e.Field("key", entry.key);
    });
    r.Field("registryHost", state.registryHost);
    r.List("failures", state.failures, ReadFailure);
    r.Field("faults", state.faults);
    r.Field("log", state.log);
    // Map and List check the nested objects, but the root has no caller to do so.
    r.Done();
    return state;
}

namespace {

// Whether EscapeBytes keeps the text as it is.
bool IsPlainText(std::string_view text) {
    // Must apply the same two tests as EscapeBytes, since Escape relies on the answer to skip
    // texts and keys.
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = Utf8SequenceLength(text.substr(i));
        if (length == 0 || IsByteEscape(text.substr(i, length)))
            return false;
        i += length;
    }
    return true;
}

// Puts every text and key of the document in the form EscapeBytes gives, in place.
void Escape(json& value) {
    // Must run once per document: a second pass would see the escapes as characters of the
    // reserved range and escape them again.
    if (value.is_string()) {
        std::string& text = value.get_ref<std::string&>();
        if (!IsPlainText(text))
            text = EscapeBytes(text);
    } else if (value.is_array()) {
        for (json& item : value)
            Escape(item);
    } else if (value.is_object()) {
        // Keys to rename are gathered first, because erasing and inserting members during the loop
        // would disturb its iteration.
        std::vector<std::string> keys;
        for (auto& [key, member] : value.items()) {
            Escape(member);
            if (!IsPlainText(key))
                keys.push_back(key);
        }
        for (const std::string& key : keys) {
            // The member is moved out before its old key is erased, or it would be lost. Its
            // contents were already escaped in the loop above.
            json member = std::move(value[key]);
            value.erase(key);
            value[EscapeBytes(key)] = std::move(member);
        }
    }
}

} // namespace

json ToJson(const SimState& state) {
    json doc = json::object();
    // Set to an empty object explicitly: a state without servers would otherwise write null, which
    // Map refuses when the document is read.
    json& servers = doc["servers"] = json::object();
    for (const auto& [name, s] : state.servers) {
        json modules = json::array(), memory = json::array(), tasks = json::array();
        for (const Module& m : s.modules)
            modules.push_back({{"id", m.id},
                               {"name", m.name},
                               {"path", m.path},
                               {"loadFlags", m.loadFlags},
                               {"base", m.base},
                               {"size", m.size},
                               {"symbols", m.symbols},
                               {"undefined", m.undefined}});
        // The size is taken from the bytes, so it agrees with the length check in ReadBlock.
        for (const Block& b : s.memory)
            memory.push_back({{"addr", b.addr}, {"size", b.data.size()}, {"data", ToHex(b.data)}});
        for (const Task& t : s.tasks)
            tasks.push_back({{"id", t.id},
                             {"name", t.name},
                             {"priority", t.priority},
                             {"options", t.options},
                             {"stackSize", t.stackSize},
                             {"entry", t.entry},
                             {"argv", t.argv},
                             {"args", t.args},
                             {"state", t.state}});
        servers[name] = {{"cpu", s.cpu},
                         {"fpp", s.fpp},
                         {"resets", s.resets},
                         {"nextAddress", s.nextAddress},
                         {"memoryEnd", s.memoryEnd},
                         {"modules", modules},
                         {"memory", memory},
                         {"tasks", tasks}};
    }
    json& files = doc["files"] = json::object();
    // The library turns a braced list of pairs that each begin with a string into an object, not
    // an array.
    for (const auto& [path, f] : state.files)
        files[path] = {{"size", f.size}, {"symbols", f.symbols}, {"undefined", f.undefined}};
    json& registry = doc["registry"] = json::array();
    for (const RegistryEntry& e : state.registry)
        registry.push_back({{"name", e.name}, {"type", e.type}, {"key", e.key}});
    if (!state.registryHost.empty())
        doc["registryHost"] = state.registryHost;
    json& failures = doc["failures"] = json::array();
    for (const Failure& f : state.failures) {
        json item = {{"call", f.call}, {"after", f.after}, {"message", f.message}};
        // Left out when there is no limit; a null here would be refused by the integer reader.
        if (f.times)
            item["times"] = *f.times;
        failures.push_back(item);
    }
    doc["faults"] = state.faults;
    // An empty log is written as well, so that logging stays on when the state is read again.
    if (state.log)
        doc["log"] = *state.log;
    // Done last, over the whole document, so no field above needs its own call. The library's
    // default serialisation throws on strings that are not valid UTF-8, so raw bytes must be gone
    // by then.
    Escape(doc);
    return doc;
}

} // namespace wtxsim
