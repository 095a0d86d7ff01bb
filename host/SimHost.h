// The simulated host: a model read from a JSON file (see README.md), served to the add-in through
// late-bound calls answered by DISPID from the operations table and the host types table.
//
//   simhost::Host host("model.json", "settings.json");
//   addin.ShowDialog(host.Application());
//   EXPECT_THAT(host.Problems(), IsEmpty());  // no put, no bad index, no bad call
//   EXPECT_THAT(host.Leaks(), IsEmpty());     // every reference handed out was released
#pragma once

#include "HostStorage.h"
#include "HostTypeTable.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#pragma GCC visibility push(default)

namespace simhost {

class SettingsStore;

// A model file that cannot be loaded. The message names the file, the object id and the key.
class ModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How a call of one operation of one object fails on purpose.
struct Failure {
    enum class Kind { kMissing, kReported, kCode };
    Kind kind = Kind::kMissing;
    HRESULT code = E_FAIL; // the reported error code, or the code Invoke returns
    std::string description;
    std::string source;
    std::string helpFile;
    DWORD helpContext = 0;
    // How many calls fail, the first ones; 0 for every call. The calls that failed so far.
    unsigned times = 0;
    unsigned failed = 0;
};

// A failure that a computed operation reports: thrown, it becomes DISP_E_EXCEPTION with the
// description as exception information (or, with an empty description, the plain code).
struct HostFault {
    HRESULT code = E_FAIL;
    std::string description;
};

// What CopyToClipboard leaves on the clipboard for a diagram (the model file's "clipboard").
enum class ClipboardCopy {
    kPicture, // the diagram's picture ("picture", the default)
    kNothing, // an empty clipboard ("empty")
    kDamaged, // a metafile picture whose records run past the end of its bits ("damaged")
};

// One call that reached the host.
struct CallRecord {
    const HostObject* object;
    DISPID dispid;
    WORD flags;
    const HostOperation* op;     // null when the object has no such member
    std::vector<HostValue> args; // in call order
    HRESULT hr = S_OK;
    HostValue result;
};

class HostObject final : public IDispatch {
public:
    HostObject(Host& host, const HostType& type, std::string id);
    ~HostObject() override;
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Invoke(DISPID member, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr) override;

    const std::string& Id() const { return id_; }
    const HostType& Type() const { return type_; }
    Host& OwnerHost() const { return host_; }
    // The element this object is nested in within the model file (collections skipped), or null.
    HostObject* Parent() const { return parent_; }
    // The value the model gives for an operation (a key as in the model file, or a DISPID), or null.
    const HostValue* Find(std::string_view key) const;
    const HostValue* FindAt(DISPID dispid) const;
    // The text or object the model gives for a DISPID; null when it gives none or another kind.
    const std::string* TextAt(DISPID dispid) const;
    HostObject* ObjectAt(DISPID dispid) const;
    // The elements of a collection, the texts of a string collection.
    const std::vector<HostObject*>& Items() const { return items_; }
    const std::vector<std::string>& Strings() const;
    // References handed out and not yet released.
    ULONG References() const { return refs_; }

    // The model's content; set by the loader and Host::SetProperty.
    void ReserveValues(std::size_t count);
    void SetValue(DISPID dispid, HostValue value);
    void SetFailure(DISPID dispid, Failure failure);
    void SetParent(HostObject* parent) { parent_ = parent; }
    ClipboardCopy GetClipboardCopy() const { return clipboard_; }
    void SetClipboardCopy(ClipboardCopy copy) { clipboard_ = copy; }
    std::vector<HostObject*>& MutableItems();
    std::vector<std::string>& MutableStrings();

private:
    using Value = std::pair<DISPID, HostValue>;
    // What few objects have: failures where a test asks for them, the texts of a string collection.
    struct Rare {
        std::vector<std::pair<DISPID, Failure>> failures; // in the order of their DISPIDs
        std::vector<std::string> strings;
    };

    std::span<Value> Values() const { return {values_, valueCount_}; }
    void MoveValues(std::size_t room);
    Rare& MutableRare();
    HostValue Answer(const OperationSlot& slot, const std::vector<HostValue>& args);
    HostValue Parentage(const OperationSlot& slot) const;
    const std::string& Name() const;
    short FirstNamed(const std::string& name) const;

    Host& host_;
    const HostType& type_;
    std::string id_;
    HostObject* parent_ = nullptr;
    // Few values to an object: kept in the order of their DISPIDs in room the host hands out from
    // one arena for all objects, which takes a fraction of a map's memory for a large model and no
    // allocation of its own.
    Value* values_ = nullptr;
    std::uint32_t valueCount_ = 0, valueRoom_ = 0;
    std::vector<HostObject*> items_;
    std::unique_ptr<Rare> rare_;
    ULONG refs_ = 0;
    ClipboardCopy clipboard_ = ClipboardCopy::kPicture;
};

class Host {
public:
    // Loads the model file; settings are read from and written to storeFile (none: kept in memory).
    // Throws ModelError for a model or store file that cannot be loaded.
    explicit Host(const std::filesystem::path& modelFile, std::filesystem::path storeFile = {});
    // The same from the text of a model file; `name` stands for the file in messages.
    static std::unique_ptr<Host> FromText(std::string_view text, std::string name = "<model>",
                                          std::filesystem::path storeFile = {});
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The host application object; borrowed, no reference is added.
    IDispatch* Application() const;
    // The absolute folder of the model file; empty for a model read from a text.
    const std::filesystem::path& ModelFolder() const { return modelFolder_; }
    HostObject* Find(std::string_view id) const;
    // Every object of the model, and the collections the host has made, in the order they were made.
    std::vector<const HostObject*> Objects() const;
    const HostTypeTable& Types() const { return *types_; }
    // Replaces one value of the model, as the model file would give it (key and value forms of
    // README.md); throws ModelError.
    void SetProperty(std::string_view id, std::string_view key, const std::string& jsonValue);

    // A collection of the given elements, owned by the host (for computed operations); the same
    // elements give the same collection.
    HostObject& NewCollection(std::vector<HostObject*> items);

    // The audit.
    const std::vector<CallRecord>& Calls() const { return calls_; }
    // Every call is kept by default. Off (a long run of hostsim), Calls() keeps only the calls that
    // failed, so that the audit does not grow with the run; CallCount() counts them all.
    void KeepAllCalls(bool keep) { keepAllCalls_ = keep; }
    std::size_t CallCount() const { return callCount_; }
    void ClearCalls() { calls_.clear(); }
    // Calls the add-in should never make: property puts, indexes out of range, unknown call kinds,
    // arguments of the wrong number or type, releases of references never handed out.
    const std::vector<std::string>& Problems() const { return problems_; }
    // Objects that still hold references handed out ("id: n references").
    std::vector<std::string> Leaks() const;
    ULONG LiveReferences() const { return liveRefs_; }
    // URLs the add-in asked the host to open, in order.
    const std::vector<std::string>& OpenedUrls() const { return urls_; }
    bool Lacks(DISPID dispid) const { return lacks_.contains(dispid); }

    // The fault sweep's hook: the nth call that reaches the host from now on (from 1) fails as
    // `failure` says, whatever it asks; 0 takes the fault back. Calls are counted since the host
    // was made (CallCount); FailedCall is the one that failed so, when it came.
    void FailCall(std::size_t nth, Failure failure);
    const std::optional<CallRecord>& FailedCall() const { return failedCall_; }

private:
    friend class HostObject;
    friend class ModelLoader;
    struct Unloaded {};
    Host(Unloaded, std::filesystem::path storeFile);
    // Gives back to the system what loading took beyond the model.
    static void Loaded();

    HostObject& NewObject(const HostType& type, std::string id);
    // Room for the model's objects and values to come, so that they are made in few blocks and the
    // id table is not rebuilt meanwhile.
    void ReserveObjects(std::size_t objects, std::size_t values);
    void AddProblem(std::string problem) { problems_.push_back(std::move(problem)); }

    std::shared_ptr<const HostTypeTable> types_;
    // The objects' values, declared before the objects, which give theirs back when they go.
    Arena<std::pair<DISPID, HostValue>> values_;
    Blocks<HostObject> objects_; // in blocks: one allocation for many objects, none moves
    IdTable<HostObject> byId_{objects_}; // by the objects' own ids
    HostObject* application_ = nullptr;
    std::filesystem::path modelFolder_;
    std::unordered_set<DISPID> lacks_;
    std::unique_ptr<SettingsStore> settings_;
    std::vector<CallRecord> calls_;
    std::vector<std::string> problems_;
    std::vector<std::string> urls_;
    ULONG liveRefs_ = 0;
    bool keepAllCalls_ = true;
    std::size_t callCount_ = 0;
    std::size_t failCallAt_ = 0; // as a count of calls since the host was made; 0: none
    Failure callFailure_;
    std::optional<CallRecord> failedCall_;
    std::size_t computedCount_ = 0;
    std::map<std::vector<HostObject*>, HostObject*> computedCollections_; // by their elements
    // FindFirst's answers for each collection asked, made on its first question so that finding a
    // name costs the same in a collection of any size; forgotten when a name or the elements change.
    // Each is an open-addressed table of the first (1-based) index of each name, found from the
    // name's hash; the names are read from the elements, so a table takes 2 to 4 bytes an element.
    std::unordered_map<const HostObject*, std::vector<std::uint16_t>> firstByName_;
};

} // namespace simhost

#pragma GCC visibility pop
