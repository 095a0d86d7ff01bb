// The host's types as the simulated host serves them: for each type of HostTypes.def, the
// operations its interfaces answer by DISPID, how each is answered, and the model-file keys that
// give their values. Built, and checked, when a host starts.
#pragma once

#include "hostmodel/HostOperationTable.h"

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#pragma GCC visibility push(default)

namespace simhost {

class Host;
class HostObject;

// A value of the model, or of a call's argument or result: none, a text, a bool, a short or an
// object (null for no object).
using HostValue = std::variant<std::monostate, std::string, bool, short, HostObject*>;

// A table that does not hold together (an unknown proxy, one DISPID meaning two operations ...).
class HostTableError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Operations that another source file of the host computes instead of reading them from the model:
//   static const bool registered = simhost::RegisterComputedOperation("DiagramProxy", "CopyToClipboard",
//       [](const simhost::ComputedCall& call) -> simhost::HostValue { ... });
// A handler may throw HostFault to fail the call. Registration replaces an earlier handler of the
// same operation; it takes effect for hosts started afterwards.
struct ComputedCall {
    Host& host;
    HostObject& self;
    const HostOperation& op;
    const std::vector<HostValue>& args; // in call order, as the operation's argument kinds
};
using ComputedOperation = std::function<HostValue(const ComputedCall&)>;
bool RegisterComputedOperation(std::string_view proxy, std::string_view operation, ComputedOperation handler);
void UnregisterComputedOperation(std::string_view proxy, std::string_view operation);

// Operations the host answers itself, by operation name and form.
enum class Builtin {
    kNone,         // the model's value
    kIsClass,      // the type or one of its supertypes
    kTypeName,     // the type's name
    kUniqueId,     // the model's value, else the object's id
    kCount,        // size of a collection or string collection
    kGetAt,        // element or text at a 1-based index
    kFindFirst,    // 1-based index of the first element of that name, 0 when none
    kExists,       // whether the object is in the collection
    kReadSetting,  // the add-in's stored setting, or the default
    kWriteSetting, // stores the add-in's setting
    kOpenUrl,      // records the URL; the model's value, else true
    kParent,       // GetParent..., GetOwner...: the model's value, else from nesting
};

struct OperationSlot {
    const HostOperation* op = nullptr; // the first row with this DISPID among the type's interfaces
    Builtin builtin = Builtin::kNone;
    const ComputedOperation* computed = nullptr;
    bool strings = false;   // the object it gives is a string collection
    std::string parentKind; // kParent: the type the parent must be ("Package"; empty: any element)
    // Whether the model file may give its value.
    bool Storable() const;
};

enum class ObjectKind { kElement, kCollection, kStringCollection };

// Text keys looked up by any text form, without making a std::string of it.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
template <class Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

struct HostType {
    std::string name;
    ObjectKind kind = ObjectKind::kElement;
    std::vector<std::string> names; // the name and its supertypes
    std::unordered_map<DISPID, OperationSlot> slots;
    TextMap<DISPID> keys;                                   // "GetName", "ClassProxy::GetName"
    TextMap<std::string> ambiguous;                         // "GetDocumentation" -> the keys to use
    DISPID nameDispid = DISPID_UNKNOWN;                     // the element's GetName, for FindFirst

    bool IsA(std::string_view typeName) const;
    const OperationSlot* Slot(DISPID dispid) const;
    // The DISPID of a model-file key; throws std::invalid_argument with the reason otherwise.
    DISPID KeyDispid(std::string_view key) const;
};

struct HostTypeRow {
    std::string_view name;
    std::string_view supertypes; // blank-separated
    std::string_view interfaces; // blank-separated proxies; "*Suffix": every proxy ending so that
                                 // no type names outright
};
struct StringListRow {
    std::string_view proxy;
    std::string_view operation;
};

class HostTypeTable {
public:
    // Throws HostTableError when the rows do not hold together.
    HostTypeTable(std::span<const HostTypeRow> types, std::span<const StringListRow> stringLists,
                  std::span<const HostOperation> operations,
                  std::map<std::string, ComputedOperation> computed);
    HostTypeTable(const HostTypeTable&) = delete; // byName_ points into types_
    HostTypeTable& operator=(const HostTypeTable&) = delete;
    // The table of HostTypes.def over HostOperations.def and the registered computed operations;
    // one table serves every host started until an operation is registered or unregistered.
    static std::shared_ptr<const HostTypeTable> Standard();

    const HostType* Find(std::string_view name) const;
    const std::vector<HostType>& All() const { return types_; }

private:
    std::vector<HostType> types_;
    std::unordered_map<std::string_view, const HostType*> byName_;
    std::map<std::string, ComputedOperation> computed_;
};

} // namespace simhost

#pragma GCC visibility pop
