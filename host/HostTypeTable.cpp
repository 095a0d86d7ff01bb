/*
 * Builds, for each host type, the table that says which operation answers at which DISPID and how.
 * The constructor groups the operations by proxy, checks the rows that refer to them, then
 * resolves each type's interface words into slots and lookup keys, throwing HostTableError where
 * the rows contradict each other. Handlers registered by proxy and operation name are copied into
 * a table when it is built. Standard builds the shared table on demand, and a change to the
 * registry drops it so that the next request builds a new one.
 */
#include "HostTypeTable.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <unordered_set>

namespace simhost {

namespace {

// Constructed on first use, so a registration made during static initialization of another source
// file finds it ready.
std::map<std::string, ComputedOperation>& Registry() {
    static std::map<std::string, ComputedOperation> registry;
    return registry;
}

// The standard table, built once and shared by every host started until the registry changes.
std::shared_ptr<const HostTypeTable>& StandardTable() {
    static std::shared_ptr<const HostTypeTable> table;
    return table;
}

// Must give the same form as HostOperationName, because the constructor looks up handlers in
// computed_ by that name.
std::string Key(std::string_view proxy, std::string_view operation) {
    return std::string(proxy) + "::" + std::string(operation);
}

// Runs of spaces give no empty words, and only the space separates. The words are views into the
// text and last no longer than it does.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(' ', pos);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > pos)
            words.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return words;
}

// What the host answers itself, by operation name and form.
struct BuiltinRow {
    std::string_view operation;
    HostArgKind args;
    HostResultKind result;
    Builtin builtin;
};
// A row applies only if name, argument kind and result kind all match, so an operation that merely
// shares a name is not answered by the rule. GetAt stands here twice because collections of
// objects and of strings differ in the result.
constexpr BuiltinRow kBuiltins[] = {
    {"IsClass", HostArgKind::kSTR, HostResultKind::kBOOL, Builtin::kIsClass},
    {"GetTypeName", HostArgKind::kNONE, HostResultKind::kSTRING, Builtin::kTypeName},
    {"GetUniqueId", HostArgKind::kNONE, HostResultKind::kSTRING, Builtin::kUniqueId},
    {"Count", HostArgKind::kNONE, HostResultKind::kSHORT, Builtin::kCount},
    {"GetAt", HostArgKind::kI2, HostResultKind::kOBJECT, Builtin::kGetAt},
    {"GetAt", HostArgKind::kI2, HostResultKind::kSTRING, Builtin::kGetAt},
    {"FindFirst", HostArgKind::kSTR, HostResultKind::kSHORT, Builtin::kFindFirst},
    {"Exists", HostArgKind::kDISP, HostResultKind::kBOOL, Builtin::kExists},
    {"ReadSetting", HostArgKind::kSTR3, HostResultKind::kSTRING, Builtin::kReadSetting},
    {"WriteSetting", HostArgKind::kSTR3, HostResultKind::kBOOL, Builtin::kWriteSetting},
    {"OpenUrl", HostArgKind::kSTR, HostResultKind::kBOOL, Builtin::kOpenUrl},
};
constexpr std::string_view kParentPrefixes[] = {"GetParent", "GetOwner"};

// Tries the table first, then the parent prefixes. A slot that matches neither keeps the builtin
// it had.
void ClassifyBuiltin(OperationSlot& slot) {
    const HostOperation& op = *slot.op;
    for (const BuiltinRow& row : kBuiltins) {
        if (row.operation == op.operation && row.args == op.args && row.result == op.result) {
            slot.builtin = row.builtin;
            return;
        }
    }
    // Only an operation without arguments that gives an object can be a parent query.
    if (op.args != HostArgKind::kNONE || op.result != HostResultKind::kOBJECT)
        return;
    for (std::string_view prefix : kParentPrefixes) {
        if (op.operation.starts_with(prefix)) {
            slot.builtin = Builtin::kParent;
            // The rest of the name is the type to look for: GetParentX looks for X, while plain
            // GetParent leaves it empty and accepts any parent.
            slot.parentKind = std::string(op.operation.substr(prefix.size()));
        }
    }
}

// The proxy and the DISPID are left out: two proxies may share a slot when they agree on all that
// a caller can notice about the call.
bool SameForm(const HostOperation& a, const HostOperation& b) {
    return a.operation == b.operation && a.call == b.call && a.args == b.args && a.result == b.result;
}

} // namespace

// A second handler for the same operation replaces the first. Whoever holds the old table keeps it
// with its handlers, since slots point into that table's own copy; only tables requested later see
// the change. The constant result lets a variable's initializer make the call.
bool RegisterComputedOperation(std::string_view proxy, std::string_view operation,
                               ComputedOperation handler) {
    Registry()[Key(proxy, operation)] = std::move(handler);
    StandardTable().reset();
    return true;
}

void UnregisterComputedOperation(std::string_view proxy, std::string_view operation) {
    if (Registry().erase(Key(proxy, operation)))
        StandardTable().reset();
}

// Names the built-in rules under which HostObject::Answer looks at a stored value, so the two must
// change together. A void operation has no value to store.
bool OperationSlot::Storable() const {
    switch (builtin) {
    case Builtin::kNone:
    case Builtin::kUniqueId:
    case Builtin::kOpenUrl:
    case Builtin::kParent:
        return op->result != HostResultKind::kVOID;
    default:
        return false;
    }
}

// Compares with the type's own name and the supertypes its row lists. Supertypes of supertypes
// count only if the row lists them as well.
bool HostType::IsA(std::string_view typeName) const {
    return std::find(names.begin(), names.end(), typeName) != names.end();
}

const OperationSlot* HostType::Slot(DISPID dispid) const {
    auto it = slots.find(dispid);
    return it == slots.end() ? nullptr : &it->second;
}

// Unlike a plain lookup this throws, and for an ambiguous name the message lists the qualified
// keys to choose from.
DISPID HostType::KeyDispid(std::string_view key) const {
    auto it = keys.find(key);
    if (it != keys.end())
        return it->second;
    auto amb = ambiguous.find(key);
    if (amb != ambiguous.end())
        throw std::invalid_argument("the type " + name + " answers " + std::string(key) +
                                    " at more than one DISPID; write one of " + amb->second);
    throw std::invalid_argument("unknown key for the type " + name);
}

// Slots keep pointers to the given operations, so these must outlive the table; names and handlers
// are copied. The checks on computed operations and string collections come before any type is
// built.
HostTypeTable::HostTypeTable(std::span<const HostTypeRow> types, std::span<const StringListRow> stringLists,
                             std::span<const HostOperation> operations,
                             std::map<std::string, ComputedOperation> computed)
    : computed_(std::move(computed)) {
    std::map<std::string_view, std::vector<const HostOperation*>> byProxy;
    for (const HostOperation& op : operations)
        byProxy[op.proxy].push_back(&op);

    // Gives the first row with that proxy and operation name, or throws with the kind of reference
    // at fault in the message.
    auto findRow = [&](std::string_view proxy, std::string_view operation, const char* what) {
        auto it = byProxy.find(proxy);
        if (it != byProxy.end()) {
            for (const HostOperation* op : it->second)
                if (op->operation == operation)
                    return op;
        }
        throw HostTableError(std::string(what) + " names " + Key(proxy, operation) +
                             ", which is not in the operations table");
    };
    // The rows found are not used; the loop makes a misspelt registration fail here instead of
    // never being called. Keys need the "::" that Key puts in: in "P::Op" it is at 1, so the
    // operation starts at 3.
    for (const auto& [key, handler] : computed_) {
        std::size_t sep = key.find("::");
        findRow(std::string_view(key).substr(0, sep), std::string_view(key).substr(sep + 2),
                "a computed operation");
    }
    std::unordered_set<const HostOperation*> strings;
    for (const StringListRow& row : stringLists) {
        const HostOperation* op = findRow(row.proxy, row.operation, "a string-collection row");
        if (op->result != HostResultKind::kOBJECT)
            throw HostTableError("the string-collection row " + Key(row.proxy, row.operation) +
                                 " does not give an object");
        strings.insert(op);
    }

    // Proxies that a type names outright; a "*Suffix" word covers the others.
    std::unordered_set<std::string_view> named;
    // Runs over all types beforehand, because a "*Suffix" word in an early row must leave out
    // proxies that a later row names.
    for (const HostTypeRow& row : types)
        for (std::string_view word : Words(row.interfaces))
            if (!word.starts_with('*') && word.find("::") == std::string_view::npos)
                named.insert(word);

    std::unordered_set<std::string_view> typeNames;
    for (const HostTypeRow& row : types) {
        if (!typeNames.insert(row.name).second)
            throw HostTableError("the host type " + std::string(row.name) + " is listed twice");
        HostType& type = types_.emplace_back();
        type.name = row.name;
        type.names.push_back(type.name);
        for (std::string_view super : Words(row.supertypes))
            type.names.emplace_back(super);
        // The kind follows from these two exact names, not from the supertypes.
        if (row.name == "Collection")
            type.kind = ObjectKind::kCollection;
        else if (row.name == "StringCollection")
            type.kind = ObjectKind::kStringCollection;

        std::vector<std::string_view> proxies;
        std::vector<const HostOperation*> single; // "Proxy::Operation" words: that operation alone
        // A word with "::" adds a single operation, a plain word a whole proxy, and a word with a
        // star all proxies with that ending that no type names outright. An unknown plain word
        // throws, whereas a star word may match nothing.
        for (std::string_view word : Words(row.interfaces)) {
            if (const std::size_t sep = word.find("::"); sep != std::string_view::npos) {
                single.push_back(findRow(word.substr(0, sep), word.substr(sep + 2), "a host type"));
                continue;
            }
            if (!word.starts_with('*')) {
                if (!byProxy.contains(word))
                    throw HostTableError("the host type " + type.name + " names the proxy " +
                                         std::string(word) + ", which has no rows");
                proxies.push_back(word);
                continue;
            }
            for (const auto& [proxy, rows] : byProxy)
                if (proxy.ends_with(word.substr(1)) && !named.contains(proxy))
                    proxies.push_back(proxy);
        }

        // Both maps gather by bare operation name across all proxies of the type, which shows
        // afterwards whether the bare name is enough as a key.
        std::map<std::string, std::vector<std::string>> keysByName; // name -> "Proxy::Op" keys
        std::map<std::string, std::set<DISPID>> dispidsByName;
        std::vector<const HostOperation*> answered;
        for (std::string_view proxy : proxies)
            answered.insert(answered.end(), byProxy[proxy].begin(), byProxy[proxy].end());
        answered.insert(answered.end(), single.begin(), single.end());
        for (const HostOperation* op : answered) {
            // The first operation at a DISPID fills the slot, in the order of the words with
            // single operations last. Later ones may share it only in the same form; otherwise the
            // type would have two meanings for one call.
            auto [it, added] = type.slots.try_emplace(op->dispid);
            OperationSlot& slot = it->second;
            if (added) {
                slot.op = op;
                ClassifyBuiltin(slot);
            } else if (!SameForm(*slot.op, *op)) {
                std::ostringstream msg;
                msg << "the host type " << type.name << " answers DISPID " << op->dispid << " as both "
                    << HostOperationName(*slot.op) << " and " << HostOperationName(*op);
                throw HostTableError(msg.str());
            }
            if (strings.contains(op))
                slot.strings = true;
            // With several proxies on one slot, the first that has a handler supplies it for all
            // of them. The pointer leads into computed_, whose map nodes stay in place.
            if (!slot.computed) {
                auto handler = computed_.find(HostOperationName(*op));
                if (handler != computed_.end())
                    slot.computed = &handler->second;
            }
            std::string qualified = HostOperationName(*op);
            type.keys[qualified] = op->dispid;
            keysByName[std::string(op->operation)].push_back(qualified);
            dispidsByName[std::string(op->operation)].insert(op->dispid);
        }
        // If A and B both answer GetName at DISPID 100, the bare name becomes a key. At 100 and
        // 205 it goes to ambiguous with the text "A::GetName, B::GetName", and only the qualified
        // keys work.
        for (const auto& [name, dispids] : dispidsByName) {
            if (dispids.size() == 1) {
                type.keys[name] = *dispids.begin();
                continue;
            }
            std::string choices;
            for (const std::string& key : keysByName[name])
                choices += (choices.empty() ? "" : ", ") + key;
            type.ambiguous[name] = choices;
        }
        // Looked up only now that the bare names are settled. A type without GetName, or with an
        // ambiguous one, keeps the default nameDispid.
        if (auto name = type.keys.find("GetName"); name != type.keys.end())
            type.nameDispid = name->second;
    }
    // The pointers are taken after the last type is in, when types_ no longer grows.
    for (const HostType& type : types_)
        byName_.emplace(type.name, &type);
}

// The reference is to the shared slot itself, so assigning to it below publishes the new table to
// later callers.
std::shared_ptr<const HostTypeTable> HostTypeTable::Standard() {
    std::shared_ptr<const HostTypeTable>& table = StandardTable();
    if (table)
        return table;
    static constexpr HostTypeRow kTypes[] = {
#define HOST_TYPE(Name, Supertypes, Interfaces) {Name, Supertypes, Interfaces},
#include "HostTypes.def"
#undef HOST_TYPE
    };
    // Reads the same list a second time with HOST_TYPE expanding to nothing, which leaves only the
    // string-collection rows.
    static constexpr StringListRow kStrings[] = {
#define HOST_TYPE(Name, Supertypes, Interfaces)
#define HOST_STRINGS(Proxy, Operation) {#Proxy, #Operation},
#include "HostTypes.def"
#undef HOST_STRINGS
#undef HOST_TYPE
    };
    // The registry is passed by value, so the table has a snapshot that later registrations do not
    // touch.
    table = std::make_shared<const HostTypeTable>(kTypes, kStrings, HostOperations(), Registry());
    return table;
}

// Gives null for an unknown name; the pointer lasts as long as the table, so its user has to keep
// the table alive.
const HostType* HostTypeTable::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

} // namespace simhost
