/*
 * Plays one object of a simulated object model behind IDispatch, answering from stored values,
 * built-in rules or registered handlers. Invoke is the way in: it records the call, checks flags,
 * member, argument count and types, applies any planned failure, then has Answer produce a
 * HostValue that goes out as a VARIANT. Values lie in a run sorted by DISPID inside the host's
 * arena, so lookups are binary searches and an insertion may move the run. Objects share the
 * host's call list, problem list, reference total and name index, and writing a name or taking a
 * collection's items for change drops the affected index entries.
 */
#include "SettingsStore.h"
#include "SimHost.h"
#include "measure/measure.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

namespace simhost {

namespace {

// The host gives no unique id of its own to states and other state vertices, transitions, roles,
// ports, connectors, signals and collaborations: the add-in composes their names.
bool HasHostUniqueId(std::string_view type) {
    // A type listed here answers the built-in unique id with an empty string unless a value is
    // stored for that DISPID; the others fall back to id_.
    static const std::set<std::string_view> kWithout = {
        "CompositeState", "LocalState",      "JunctionPoint", "ChoicePoint",  "InitialPoint",
        "FinalState",     "Transition",      "CapsuleRole",   "Port",         "Connector",
        "ClassifierRole", "AssociationRole", "Signal",        "Collaboration"};
    return !kWithout.contains(type);
}

// Gives the one variant type that all arguments of an operation must have. The string kinds, with
// one argument or three, share the default branch.
VARTYPE ArgType(HostArgKind args) {
    switch (args) {
    case HostArgKind::kI2:
        return VT_I2;
    case HostArgKind::kDISP:
        return VT_DISPATCH;
    default:
        return VT_BSTR;
    }
}

// Copies an incoming argument. A null BSTR counts as the empty string, and the explicit length
// keeps embedded zero characters. An object that is not a HostObject becomes a null pointer
// through the dynamic_cast.
HostValue FromVariant(const VARIANT& v) {
    switch (v.vt) {
    case VT_I2:
        return v.iVal;
    case VT_BSTR:
        return v.bstrVal ? std::string(v.bstrVal, SysStringLen(v.bstrVal)) : std::string();
    case VT_DISPATCH:
        return dynamic_cast<HostObject*>(v.pdispVal);
    default:
        return {};
    }
}

// Besides being the answer when nothing is stored, this value fixes which alternative of HostValue
// stands for a result kind. The exact types matter: a plain nullptr or an int 0 could select
// another alternative, and Fits would then compare the wrong index.
HostValue DefaultValue(HostResultKind result) {
    switch (result) {
    case HostResultKind::kSTRING:
        return std::string();
    case HostResultKind::kOBJECT:
        return static_cast<HostObject*>(nullptr);
    case HostResultKind::kBOOL:
        return false;
    case HostResultKind::kSHORT:
        return short{0};
    case HostResultKind::kVOID:
        break;
    }
    return {};
}

// Whether a value is of the kind the result asks for.
bool Fits(const HostValue& value, HostResultKind result) {
    return value.index() == DefaultValue(result).index();
}

// Hands ownership to the receiver: it frees the BSTR and releases the object, hence the AddRef.
// VariantInit does not free what the variant held before. A value of none of these kinds leaves it
// VT_EMPTY, while a null object still goes out as VT_DISPATCH.
void ToVariant(const HostValue& value, VARIANT* out) {
    VariantInit(out);
    if (auto* text = std::get_if<std::string>(&value)) {
        out->vt = VT_BSTR;
        out->bstrVal = SysAllocStringLen(text->data(), static_cast<UINT>(text->size()));
    } else if (auto* flag = std::get_if<bool>(&value)) {
        out->vt = VT_BOOL;
        out->boolVal = *flag ? VARIANT_TRUE : VARIANT_FALSE;
    } else if (auto* number = std::get_if<short>(&value)) {
        out->vt = VT_I2;
        out->iVal = *number;
    } else if (auto* object = std::get_if<HostObject*>(&value)) {
        out->vt = VT_DISPATCH;
        out->pdispVal = *object;
        if (*object)
            (*object)->AddRef();
    }
}

// Turns a planned or thrown failure into what a COM caller sees. Only kReported fills the
// EXCEPINFO; there the return value is DISP_E_EXCEPTION and the failure's own code travels in
// scode. The strings are new BSTRs for the caller to free, and a caller that passes no EXCEPINFO
// gets only the return value.
HRESULT Report(const Failure& failure, EXCEPINFO* excepInfo) {
    switch (failure.kind) {
    case Failure::Kind::kMissing:
        return DISP_E_MEMBERNOTFOUND;
    case Failure::Kind::kCode:
        return failure.code;
    case Failure::Kind::kReported:
        break;
    }
    if (excepInfo) {
        std::memset(excepInfo, 0, sizeof *excepInfo);
        excepInfo->bstrDescription = SysAllocString(failure.description.c_str());
        excepInfo->bstrSource = SysAllocString(failure.source.c_str());
        excepInfo->bstrHelpFile =
            failure.helpFile.empty() ? nullptr : SysAllocString(failure.helpFile.c_str());
        excepInfo->dwHelpContext = failure.helpContext;
        excepInfo->scode = failure.code;
    }
    return DISP_E_EXCEPTION;
}

std::string Describe(const HostObject& object, DISPID dispid) {
    return object.Id() + " (" + object.Type().name + "), DISPID " + std::to_string(dispid);
}

} // namespace

HostObject::HostObject(Host& host, const HostType& type, std::string id)
    : host_(host), type_(type), id_(std::move(id)) {}

// Both interface ids yield the same pointer, which COM needs for comparing object identity. The
// reference handed out is counted here, so the caller owes one Release.
HRESULT HostObject::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// Each reference counts twice, on the object and in the host's total, so both must change together
// here and in Release.
ULONG HostObject::AddRef() {
    ++host_.liveRefs_;
    return ++refs_;
}

// Reaching zero does not destroy the object; the count only tracks what callers hold. A release at
// zero is noted as a problem and leaves both counters alone, since going below zero would wrap the
// unsigned count and spoil the host's total.
ULONG HostObject::Release() {
    if (refs_ == 0) {
        host_.AddProblem(id_ + " (" + type_.name + ") released more often than it was handed out");
        return 0;
    }
    --host_.liveRefs_;
    return --refs_;
}

namespace {

// The entry of a DISPID in entries kept in DISPID order, or where it would go.
template <class Entries>
auto EntryOf(Entries&& entries, DISPID dispid) {
    // The result may be the end or an entry with a larger DISPID, so callers compare the key
    // before using it.
    return std::lower_bound(entries.begin(), entries.end(), dispid,
                            [](const auto& entry, DISPID wanted) { return entry.first < wanted; });
}

} // namespace

// Ends the values but returns no room, which belongs to the host's arena. The arena therefore has
// to outlive its objects.
HostObject::~HostObject() {
    std::destroy(values_, values_ + valueCount_);
}

// Moves the run to new arena room; the old room stays unused until the arena goes. Pointers into
// the values, such as those from FindAt, are invalid afterwards. The new room must be at least
// valueCount_.
void HostObject::MoveValues(std::size_t room) {
    Value* moved = host_.values_.Allocate(room);
    std::uninitialized_move(values_, values_ + valueCount_, moved);
    std::destroy(values_, values_ + valueCount_);
    values_ = moved;
    valueRoom_ = static_cast<std::uint32_t>(room);
}

void HostObject::ReserveValues(std::size_t count) {
    if (count > valueRoom_)
        MoveValues(count);
}

// Stores or replaces the value of a DISPID and keeps the run sorted, which EntryOf relies on.
void HostObject::SetValue(DISPID dispid, HostValue value) {
    // An object does not know which collections hold it, so a new name drops the name index of
    // every collection.
    if (dispid == type_.nameDispid && !host_.firstByName_.empty())
        host_.firstByName_.clear();
    const std::span<Value> values = Values();
    auto it = EntryOf(values, dispid);
    if (it != values.end() && it->first == dispid) {
        it->second = std::move(value);
        return;
    }
    // The position is kept as a number because MoveValues below changes values_ and leaves the
    // iterator pointing into the old run.
    const std::size_t at = static_cast<std::size_t>(it - values.begin());
    if (valueCount_ == valueRoom_)
        MoveValues(std::max<std::size_t>(4, 2 * std::size_t{valueRoom_}));
    // One place further for the values after it, then the new one in its place.
    Value* end = values_ + valueCount_;
    // The place past the last value is raw room and must be constructed, while the places before
    // it hold live values and are assigned. With three values and at = 1, value 2 is constructed
    // in place 3, value 1 is moved to place 2, and the new value is assigned to place 1.
    if (at == valueCount_) {
        std::construct_at(end, dispid, std::move(value));
    } else {
        std::construct_at(end, std::move(end[-1]));
        std::move_backward(values_ + at, end - 1, end);
        values_[at] = Value(dispid, std::move(value));
    }
    ++valueCount_;
}

// Failures and strings live in a separate part that is made on first demand, so an object with
// neither holds only a null pointer.
HostObject::Rare& HostObject::MutableRare() {
    if (!rare_)
        rare_ = std::make_unique<Rare>();
    return *rare_;
}

// Keeps failures in DISPID order for EntryOf. A second failure for the same DISPID replaces the
// first, including its count of failures so far.
void HostObject::SetFailure(DISPID dispid, Failure failure) {
    auto& failures = MutableRare().failures;
    auto it = EntryOf(failures, dispid);
    if (it != failures.end() && it->first == dispid)
        it->second = std::move(failure);
    else
        failures.emplace(it, dispid, std::move(failure));
}

const std::vector<std::string>& HostObject::Strings() const {
    static const std::vector<std::string> kNone;
    return rare_ ? rare_->strings : kNone;
}

std::vector<std::string>& HostObject::MutableStrings() {
    return MutableRare().strings;
}

// The name index of this collection is dropped before the items are handed out, since added,
// removed or reordered items would make its positions wrong. The next FirstNamed builds it again.
std::vector<HostObject*>& HostObject::MutableItems() {
    host_.firstByName_.erase(this);
    return items_;
}

// Null means nothing is stored, as opposed to a stored null object. The pointer holds only until
// the next SetValue, which may shift or move the run.
const HostValue* HostObject::FindAt(DISPID dispid) const {
    const std::span<Value> values = Values();
    auto it = EntryOf(values, dispid);
    return it == values.end() || it->first != dispid ? nullptr : &it->second;
}

// A name that the type answers at several DISPIDs is not in keys and gives null here, where
// HostType::KeyDispid throws.
const HostValue* HostObject::Find(std::string_view key) const {
    auto it = type_.keys.find(key);
    return it == type_.keys.end() ? nullptr : FindAt(it->second);
}

// Gives null both for a missing value and for one that is not a string.
const std::string* HostObject::TextAt(DISPID dispid) const {
    const HostValue* value = FindAt(dispid);
    return value ? std::get_if<std::string>(value) : nullptr;
}

// Missing, of another kind and stored as null all give nullptr; FindAt tells them apart.
HostObject* HostObject::ObjectAt(DISPID dispid) const {
    const HostValue* value = FindAt(dispid);
    HostObject* const* object = value ? std::get_if<HostObject*>(value) : nullptr;
    return object ? *object : nullptr;
}

const std::string& HostObject::Name() const {
    static const std::string kNone;
    const std::string* name = TextAt(type_.nameDispid);
    return name ? *name : kNone;
}

// Gives the 1-based position of the first item with that name, or 0. The first call builds an
// open-addressing table of positions, later calls reuse it until SetValue or MutableItems drops
// it. Slots hold position + 1 counted from zero, so that 0 can mark an empty slot, and names are
// read from the items themselves.
short HostObject::FirstNamed(const std::string& name) const {
    auto [known, made] = host_.firstByName_.try_emplace(this);
    std::vector<std::uint16_t>& slots = known->second;
    const auto nameAt = [this](std::uint16_t slot) -> const std::string& { return items_[slot - 1u]->Name(); };
    if (made) {
        // Only the elements a short can index; the first of each name wins.
        const std::size_t counted = std::min<std::size_t>(items_.size(), 32767);
        // The size is a power of two, for the mask, and at least twice the items counted: 3 items
        // give 8 slots. Some slot thus stays empty, which is what ends the probing, for an empty
        // collection too. The largest case, 32767 items, takes 65536 slots.
        std::size_t size = 2;
        while (size < 2 * counted)
            size <<= 1;
        slots.assign(size, 0);
        for (std::size_t i = 0; i < counted; ++i) {
            if (!items_[i])
                continue;
            const std::string& itemName = items_[i]->Name();
            std::size_t at = std::hash<std::string_view>()(itemName) & (size - 1);
            while (slots[at] != 0 && nameAt(slots[at]) != itemName)
                at = (at + 1) & (size - 1);
            if (slots[at] == 0)
                slots[at] = static_cast<std::uint16_t>(i + 1);
        }
    }
    const std::size_t mask = slots.size() - 1;
    for (std::size_t at = std::hash<std::string_view>()(name) & mask; slots[at] != 0; at = (at + 1) & mask)
        if (nameAt(slots[at]) == name)
            return static_cast<short>(slots[at]);
    return 0;
}

// Checks run from the call's form to its content, and each exit goes through finish so that the
// call's record is closed. Misuse by the caller is also noted as a problem, whereas an unknown or
// lacking member only returns DISP_E_MEMBERNOTFOUND.
HRESULT HostObject::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* excepInfo, UINT* argErr) {
    measure::Charge hostCall(measure::Account::kHost);
    std::vector<CallRecord>& calls = host_.calls_;
    // An index rather than a reference, because a computed answer may call the host again and the
    // growing vector may move its records.
    const std::size_t record = calls.size();
    const OperationSlot* slot = type_.Slot(member);
    ++host_.callCount_;
    calls.push_back({this, member, flags, slot ? slot->op : nullptr, {}, S_OK, {}});
    // The count has already been raised, so failCallAt_ counts from 1: the value 3 fails the third
    // call. This comes before the other checks, so even a malformed call can be the one that
    // fails.
    const bool failing = host_.callCount_ == host_.failCallAt_;
    const bool keep = host_.keepAllCalls_;
    // Failed calls stay on record; successful ones stay only when all calls are kept.
    auto finish = [&](HRESULT hr) {
        if (keep || FAILED(hr))
            calls[record].hr = hr;
        else // the record of this call, behind any a computed answer made meanwhile
            calls.erase(calls.begin() + static_cast<std::ptrdiff_t>(record));
        return hr;
    };
    if (failing) {
        const HRESULT hr = finish(Report(host_.callFailure_, excepInfo));
        // Copied after finish, so that the copy carries the final HRESULT.
        host_.failedCall_ = calls[record];
        return hr;
    }

    if (flags & ~(DISPATCH_METHOD | DISPATCH_PROPERTYGET)) {
        host_.AddProblem("the model was written: " + Describe(*this, member) + ", call flags " +
                         std::to_string(flags));
        return finish(DISP_E_MEMBERNOTFOUND);
    }
    if (!slot || host_.Lacks(member))
        return finish(DISP_E_MEMBERNOTFOUND);
    const HostOperation& op = *slot->op;
    if (flags != HostCallFlags(op.call)) {
        host_.AddProblem(std::string(op.operation) + " called with the wrong call kind on " +
                         Describe(*this, member));
        return finish(DISP_E_MEMBERNOTFOUND);
    }

    const UINT count = params ? params->cArgs : 0;
    if (count != static_cast<UINT>(HostArgCount(op.args)) || (params && params->cNamedArgs)) {
        host_.AddProblem(std::string(op.operation) + " called with " + std::to_string(count) +
                         " arguments on " + Describe(*this, member));
        return finish(DISP_E_BADPARAMCOUNT);
    }
    std::vector<HostValue> args;
    args.reserve(count);
    for (UINT i = 0; i < count; ++i) {
        // DISPPARAMS holds arguments last first. With three arguments, the first one, i = 0, is
        // rgvarg[2]. The position given through argErr is the one in rgvarg, while the problem
        // text counts from 1 in call order.
        const VARIANT& arg = params->rgvarg[count - 1 - i];
        if (arg.vt != ArgType(op.args)) {
            host_.AddProblem(std::string(op.operation) + " argument " + std::to_string(i + 1) +
                             " has the variant type " + std::to_string(arg.vt) + " on " +
                             Describe(*this, member));
            if (argErr)
                *argErr = count - 1 - i;
            return finish(DISP_E_TYPEMISMATCH);
        }
        args.push_back(FromVariant(arg));
    }
    if (keep)
        calls[record].args = args;

    // A times of 0 fails each call; with times 2 the first two calls fail and the third is
    // answered. Only calls that passed the form checks above use up a failure.
    if (rare_) {
        auto& failures = rare_->failures;
        if (auto failure = EntryOf(failures, member);
            failure != failures.end() && failure->first == member &&
            (failure->second.times == 0 || failure->second.failed < failure->second.times)) {
            ++failure->second.failed;
            return finish(Report(failure->second, excepInfo));
        }
    }

    HostValue value;
    // Exceptions must not cross the COM boundary. A HostFault without description returns its bare
    // code, as an index out of range does; with one it becomes DISP_E_EXCEPTION with details.
    // Other standard exceptions count as a problem of the host itself.
    try {
        value = Answer(*slot, args);
    } catch (const HostFault& fault) {
        if (fault.description.empty())
            return finish(fault.code);
        Failure reported;
        reported.kind = Failure::Kind::kReported;
        reported.code = fault.code;
        reported.description = fault.description;
        return finish(Report(reported, excepInfo));
    } catch (const std::exception& e) {
        host_.AddProblem("the host failed to answer " + Describe(*this, member) + ": " + e.what());
        return finish(E_UNEXPECTED);
    }
    // Catches a stored value or a handler's answer of the wrong kind before it reaches the caller.
    if (op.result != HostResultKind::kVOID && !Fits(value, op.result)) {
        host_.AddProblem(HostOperationName(op) + " gave a value of the wrong kind on " +
                         Describe(*this, member));
        return finish(E_UNEXPECTED);
    }
    if (keep)
        calls[record].result = value;
    if (result)
        ToVariant(value, result);
    return finish(S_OK);
}

// A registered handler comes first and hides both the built-in rule and the stored value. After
// that the built-in rule decides whether a stored value counts; without a rule the stored value or
// the default of the result kind is given. The std::get calls rely on Invoke having checked the
// argument types.
HostValue HostObject::Answer(const OperationSlot& slot, const std::vector<HostValue>& args) {
    const HostOperation& op = *slot.op;
    if (slot.computed)
        return (*slot.computed)(ComputedCall{host_, *this, op, args});
    auto text = [&](std::size_t i) -> const std::string& { return std::get<std::string>(args[i]); };
    const HostValue* stored = FindAt(op.dispid);
    const bool strings = type_.kind == ObjectKind::kStringCollection;
    const std::size_t size = strings ? Strings().size() : items_.size();

    switch (slot.builtin) {
    case Builtin::kNone:
        break;
    case Builtin::kIsClass:
        return type_.IsA(text(0));
    case Builtin::kTypeName:
        return type_.name;
    case Builtin::kUniqueId:
        if (stored)
            return *stored;
        return HostValue(HasHostUniqueId(type_.name) ? id_ : std::string());
    case Builtin::kCount:
        // A short cannot count further, so 40000 elements are reported as 32767.
        return static_cast<short>(std::min<std::size_t>(size, 32767));
    case Builtin::kGetAt: {
        const short index = std::get<short>(args[0]);
        if (index < 1 || static_cast<std::size_t>(index) > size) {
            host_.AddProblem(std::string(op.operation) + "(" + std::to_string(index) + ") out of range on " +
                             id_ + " (" + std::to_string(size) + " elements)");
            throw HostFault{DISP_E_BADINDEX, {}};
        }
        // The result kind picks the list: the string form reads Strings, the object form reads
        // items_. Positions start at 1.
        if (op.result == HostResultKind::kSTRING)
            return Strings()[index - 1];
        return items_[index - 1];
    }
    case Builtin::kFindFirst:
        return FirstNamed(text(0));
    case Builtin::kExists: {
        HostObject* wanted = std::get<HostObject*>(args[0]);
        return wanted && std::find(items_.begin(), items_.end(), wanted) != items_.end();
    }
    case Builtin::kReadSetting:
        return host_.settings_->Read(Name(), text(0), text(1), text(2));
    case Builtin::kWriteSetting:
        return host_.settings_->Write(Name(), text(0), text(1), text(2));
    case Builtin::kOpenUrl:
        host_.urls_.push_back(text(0));
        return stored ? *stored : HostValue(true);
    case Builtin::kParent:
        return stored ? *stored : Parentage(slot);
    }
    return stored ? *stored : DefaultValue(op.result);
}

// Starts at the parent, never at the object itself, and gives the nearest ancestor that is of the
// wanted kind. An empty kind takes the direct parent; no match gives a null object, which still
// fits an object result.
HostValue HostObject::Parentage(const OperationSlot& slot) const {
    for (HostObject* p = parent_; p; p = p->parent_)
        if (slot.parentKind.empty() || p->type_.IsA(slot.parentKind))
            return p;
    return static_cast<HostObject*>(nullptr);
}

} // namespace simhost
