/*
 * Builds the host's objects from the JSON of a model file, or of one property, and stops at the
 * first problem with a ModelError. Control recurses: an object's keys lead to single values, a
 * value may be a nested object or an array, and an array's elements may be objects again, each
 * made with its parent already set. A text in the place of an object is an id; it goes into a
 * shared queue, because its target may stand later in the file. Both loading entry points
 * therefore end by resolving that queue, once the whole tree exists.
 */
#include "ModelLoader.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace simhost {

namespace {

// Bounds the objects open at one time in LoadObject. The parser gets four times as much: one
// object level costs at most two JSON levels, the object and an array around it, so 256 objects
// need about 512 of the 1024 levels allowed.
constexpr int kMaxNesting = 256;

// The id of an unnamed object a key of its owner holds: the whole key, so that
// "StateProxy::GetTransitions" and "StateVertexProxy::GetTransitions" stay apart.
std::string ChildId(const HostObject& owner, std::string_view key) {
    std::string id;
    id.reserve(owner.Id().size() + 1 + key.size());
    return id.append(owner.Id()).append(1, '.').append(key);
}

// A value as an error message shows it: a number, bool or null as it is written, a text cut to its
// first characters, an array or object by its kind alone (however deep it is nested).
std::string Shown(ModelValue value) {
    constexpr std::size_t kShownText = 60;
    // A text of exactly 60 bytes is still shown whole. A longer one is cut before it is quoted, so
    // the dots stand after the closing quote.
    if (value.IsText() && value.Text().size() > kShownText)
        return nlohmann::json(std::string(value.Text().substr(0, kShownText))).dump() + "...";
    return value.Dump();
}

} // namespace

// Always throws, and the callers rely on it: they go on after a check as if the value had passed.
// With a file, an id and a key the message reads: m.json: object "a", key "k": problem. An empty
// file name or id leaves out its part.
void ModelLoader::Fail(const std::string& id, std::string_view key, const std::string& problem) const {
    std::string message = file_.empty() ? "" : file_ + ": ";
    if (!id.empty())
        message += "object \"" + id + "\", ";
    message += "key \"" + std::string(key) + "\": " + problem;
    throw ModelError(message);
}

ModelText ModelLoader::Parse(std::string_view text) const {
    // Values nested beyond what a model uses are dropped while parsing, so no deep tree is ever
    // built; the loader then refuses what is left at that depth by its kind.
    try {
        return ModelText::Parse(text, 4 * kMaxNesting);
    } catch (const ModelTextError& e) { // a syntax error, or a number beyond a double (1e400)
        throw ModelError(file_ + ": not JSON: " + e.what());
    }
}

// The root's keys are all checked, and the host section is read, before the application is loaded.
// So the order of the two sections in the file does not matter, and an unknown key is reported
// before any object is made.
void ModelLoader::LoadFile(const ModelText& parsed) {
    host_.ReserveObjects(parsed.Containers(), parsed.Keys());
    const ModelValue root = parsed.Root();
    if (!root.IsObject())
        throw ModelError(file_ + ": the model file must hold one JSON object, not " + root.KindName());
    for (const auto& [key, value] : root.Members()) {
        if (key == "host") {
            LoadHostSection(value);
        } else if (key != "application") {
            Fail("", key, "unknown key (a model file has \"host\" and \"application\")");
        }
    }
    const ModelValue app = root.Find("application");
    if (!app.Valid())
        Fail("", "application", "missing: the file must give the host application");
    if (!app.IsObject())
        Fail("", "application", std::string("expected an object, not ") + app.KindName());
    // The application has no parent, which ends every walk up through Parent(). Its id is
    // "application" unless it gives its own, and the default ids of unnamed objects below it grow
    // from that.
    HostObject& application = LoadObject(app, "application", nullptr);
    if (application.Type().name != "Application")
        Fail(application.Id(), "type", "the application must be of the type Application");
    host_.application_ = &application;
    ResolveReferences();
}

void ModelLoader::LoadHostSection(ModelValue section) {
    if (!section.IsObject())
        Fail("", "host", std::string("expected an object, not ") + section.KindName());
    for (const auto& [key, value] : section.Members()) {
        if (key != "lacks")
            Fail("host", key, "unknown key (the host section has \"lacks\")");
        if (!value.IsArray())
            Fail("host", key, std::string("expected an array of DISPIDs, not ") + value.KindName());
        for (const auto& [unused, dispid] : value.Elements()) {
            // A large unsigned number is refused before it is read as a signed one.
            // 18446744073709551615 has the bits of a signed 64-bit -1, which would otherwise look
            // like a DISPID within range.
            if (!dispid.IsInteger() || (dispid.IsUnsigned() && dispid.Unsigned() > std::numeric_limits<DISPID>::max()) ||
                dispid.Integer() < std::numeric_limits<DISPID>::min() ||
                dispid.Integer() > std::numeric_limits<DISPID>::max())
                Fail("host", key, "expected a DISPID (a whole number), not " + Shown(dispid));
            host_.lacks_.insert(static_cast<DISPID>(dispid.Integer()));
        }
    }
}

// Gives one property of an existing object a value written as in a model file, so a text needs its
// JSON quotes. An id in it may name an object loaded earlier or one made by this same value. The
// references are resolved before the parsed text goes out of scope.
void ModelLoader::LoadProperty(HostObject& owner, std::string_view key, std::string_view json) {
    ModelText parsed;
    try {
        parsed = ModelText::Parse(json);
    } catch (const ModelTextError& e) { // a syntax error, or a number beyond a double
        Fail(owner.Id(), key, std::string("not JSON: ") + e.what());
    }
    LoadValue(owner, key, parsed.Root());
    ResolveReferences();
}

// Every object of the loader is made here, so this check keeps ids unique, derived ones included:
// an unnamed object under key "k" of "a" takes "a.k", and a second object with that id is refused.
// Callers hold the returned reference, and queued references its address, while more objects are
// made, so the host must not move its objects.
HostObject& ModelLoader::Create(const HostType& type, std::string id, HostObject* parent) {
    if (host_.Find(id))
        Fail(id, "id", "duplicate id: another object has the id \"" + id + "\"");
    HostObject& object = host_.NewObject(type, std::move(id));
    object.SetParent(parent);
    return object;
}

// The default id serves until the object's own "id" is read, so that earlier errors can still say
// where they are. With 256 calls open, the next nested object is refused; a collection made from a
// plain array does not count as a level.
HostObject& ModelLoader::LoadObject(ModelValue object, std::string defaultId, HostObject* parent) {
    // Nested objects are read by recursion, and an unnamed object's id holds its owner's: a bound on
    // the nesting keeps both the stack and the ids small.
    if (depth_ == kMaxNesting)
        Fail(defaultId, "id", "nested more than " + std::to_string(kMaxNesting) + " objects deep");
    // The destructor also runs when a nested load throws, so the depth is right again for a later
    // load with the same loader.
    struct Nesting {
        int& depth;
        explicit Nesting(int& d) : depth(++d) {}
        ~Nesting() { --depth; }
    } nesting(depth_);
    std::string id = std::move(defaultId);
    const ModelValue givenId = object.Find("id");
    if (givenId.Valid()) {
        if (!givenId.IsText() || givenId.Text().empty())
            Fail(id, "id", std::string("expected a non-empty text, not ") + givenId.KindName());
        id = givenId.Text();
    }
    // An object without a type is an enumeration value: {"value": 1, "text": "Protected"}.
    const ModelValue typeName = object.Find("type");
    // Only an object without a type can be an enumeration value. With a type given, "value" and
    // "text" are looked up like other keys.
    const bool enumeration = !typeName.Valid() && (object.Contains("value") || object.Contains("text"));
    const HostType* type = nullptr;
    if (enumeration) {
        type = host_.types_->Find("EnumValue");
    } else if (!typeName.Valid()) {
        Fail(id, "type", "missing: every object gives its host type");
    } else if (!typeName.IsText()) {
        Fail(id, "type", std::string("expected a text, not ") + typeName.KindName());
    } else if (type = host_.types_->Find(typeName.Text()); !type) {
        Fail(id, "type", "unknown host type \"" + std::string(typeName.Text()) + "\"");
    }
    // The object exists before its members are read, since nested objects need it as their parent
    // and build their ids on its id. The local id is moved away here, so later messages take
    // result.Id().
    HostObject& result = Create(*type, std::move(id), parent);
    // Each Valid() counts as 0 or 1: five keys with both "id" and "type" among them reserve room
    // for three values.
    result.ReserveValues(object.Size() - givenId.Valid() - typeName.Valid());

    // The loader's own keys are tried before the operations. "clipboard" is special on diagrams
    // alone and "items" on types other than elements; elsewhere they are treated like any other
    // key.
    for (const auto& [key, value] : object.Members()) {
        if (key == "id" || key == "type")
            continue;
        if (key == "fail") {
            LoadFailures(result, value);
        } else if (key == "clipboard" && type->IsA("Diagram")) {
            LoadClipboardCopy(result, value);
        } else if (key == "items" && type->kind != ObjectKind::kElement) {
            // The elements get the collection's owner as parent, not the collection. They are thus
            // nested just as the elements of a plain array are, and a search through the enclosing
            // objects finds the same owner either way.
            LoadItems(result, key, value, parent);
        } else if (enumeration && (key == "value" || key == "text")) {
            LoadSlotValue(result, key, type->KeyDispid(key == "value" ? "GetValue" : "GetText"), value);
        } else if (enumeration) {
            Fail(result.Id(), key, "unknown key (an enumeration value has \"value\" and \"text\")");
        } else {
            LoadValue(result, key, value);
        }
    }
    return result;
}

// Turns the key into a DISPID and refuses operations that a model cannot store. The exception of
// an unusable key becomes a ModelError here, so that it names the object and the key.
void ModelLoader::LoadValue(HostObject& owner, std::string_view key, ModelValue value) {
    DISPID dispid;
    try {
        dispid = owner.Type().KeyDispid(key);
    } catch (const std::invalid_argument& e) {
        Fail(owner.Id(), key, e.what());
    }
    if (!owner.Type().Slot(dispid)->Storable())
        Fail(owner.Id(), key, "the host answers this operation itself; a model cannot give it");
    LoadSlotValue(owner, key, dispid, value);
}

// The operation's result kind decides what the JSON may be, and nothing is converted: a 1 is no
// bool, and null is accepted for an object alone. A text is the value itself for a string
// operation but an id for an object operation.
void ModelLoader::LoadSlotValue(HostObject& owner, std::string_view key, DISPID dispid, ModelValue value) {
    const OperationSlot& slot = *owner.Type().Slot(dispid);
    auto wrongKind = [&](const char* expected) {
        Fail(owner.Id(), key, std::string("expected ") + expected + ", not " + value.KindName());
    };
    switch (slot.op->result) {
    case HostResultKind::kSTRING:
        if (!value.IsText())
            wrongKind("a text");
        owner.SetValue(dispid, std::string(value.Text()));
        return;
    case HostResultKind::kBOOL:
        if (!value.IsBool())
            wrongKind("true or false");
        owner.SetValue(dispid, value.Bool());
        return;
    case HostResultKind::kSHORT: {
        if (!value.IsInteger())
            wrongKind("a short (a whole number)");
        // An unsigned number is compared as unsigned, so a huge one cannot pass as a negative.
        // 32767 fits, 32768 does not.
        const bool fits = value.IsUnsigned() ? value.Unsigned() <= 32767
                                             : value.Integer() >= -32768 && value.Integer() <= 32767;
        if (!fits)
            Fail(owner.Id(), key, Shown(value) + " is out of the range of a short (-32768 to 32767)");
        owner.SetValue(dispid, static_cast<short>(value.Integer()));
        return;
    }
    case HostResultKind::kVOID:
        // Needs no return, because Fail throws; control never reaches the object case below.
        Fail(owner.Id(), key, "the operation gives nothing");
    case HostResultKind::kOBJECT:
        break;
    }
    if (value.IsNull()) {
        // A stored null differs from a missing key: a derived link returns the stored null,
        // whereas without the key it searches the enclosing objects or another operation's link.
        owner.SetValue(dispid, static_cast<HostObject*>(nullptr));
    } else if (value.IsText()) {
        // The slot stays unset until ResolveReferences.
        references_.push_back({&owner, key, dispid, nullptr, 0, value.Text()});
    } else if (value.IsObject()) {
        owner.SetValue(dispid, &LoadObject(value, ChildId(owner, key), &owner));
    } else if (value.IsArray()) {
        const HostType& type = *host_.types_->Find(slot.strings ? "StringCollection" : "Collection");
        // The collection becomes an object with an id of its own, made before its elements because
        // their ids extend it. An empty array gives an empty collection, not null.
        HostObject& collection = Create(type, ChildId(owner, key), &owner);
        LoadItems(collection, key, value, &owner);
        owner.SetValue(dispid, &collection);
    } else {
        wrongKind("an object (an id, an object, an array or null)");
    }
}

// Fills the texts or the objects of a collection, depending on its type. The parent is for the
// elements and is passed separately, as it is not the collection.
void ModelLoader::LoadItems(HostObject& collection, std::string_view key, ModelValue items,
                            HostObject* parent) {
    const std::string& id = collection.Id();
    if (!items.IsArray())
        Fail(id, key, std::string("expected an array, not ") + items.KindName());
    if (items.Size() > 32767)
        Fail(id, key, "more elements than a short counts");
    const bool strings = collection.Type().kind == ObjectKind::kStringCollection;
    std::vector<HostObject*>& elements = collection.MutableItems();
    elements.reserve(strings ? 0 : items.Size());
    collection.MutableStrings().reserve(strings ? items.Size() : 0);
    std::size_t i = 0;
    for (const auto& [unused, item] : items.Elements()) {
        auto where = [&] { return "element " + std::to_string(i + 1) + ": "; };
        if (strings) {
            if (!item.IsText())
                Fail(id, key, where() + "expected a text, not " + item.KindName());
            collection.MutableStrings().emplace_back(item.Text());
        } else if (item.IsText()) {
            // The null holds the place, so the elements keep the order of the file, and the queued
            // index i says which place to fill later.
            elements.push_back(nullptr);
            references_.push_back({&collection, key, 0, &collection, i, item.Text()});
        } else if (item.IsObject()) {
            // Positions count from 1 and include elements given by id: in the collection "a.k", an
            // unnamed object after one id becomes "a.k.2".
            HostObject& element = LoadObject(item, id + "." + std::to_string(i + 1), parent);
            elements.push_back(&element);
        } else {
            Fail(id, key, where() + "expected an id or an object, not " + item.KindName());
        }
        ++i;
    }
}

void ModelLoader::LoadClipboardCopy(HostObject& diagram, ModelValue value) {
    static const std::pair<const char*, ClipboardCopy> kCopies[] = {{"picture", ClipboardCopy::kPicture},
                                                                    {"empty", ClipboardCopy::kNothing},
                                                                    {"damaged", ClipboardCopy::kDamaged}};
    for (const auto& [name, copy] : kCopies) {
        if (value.IsText() && value.Text() == name) {
            diagram.SetClipboardCopy(copy);
            return;
        }
    }
    Fail(diagram.Id(), "clipboard", "expected \"picture\", \"empty\" or \"damaged\", not " + Shown(value));
}

// Each key names an operation of the object. Unlike LoadValue, this does not ask whether the
// operation is storable, so one that the host answers itself can be given a failure too.
void ModelLoader::LoadFailures(HostObject& object, ModelValue failures) {
    const std::string& id = object.Id();
    if (!failures.IsObject())
        Fail(id, "fail",
             std::string("expected an object of operation -> failure, not ") + failures.KindName());
    for (const auto& [operation, spec] : failures.Members()) {
        const std::string key = "fail." + std::string(operation);
        DISPID dispid;
        try {
            dispid = object.Type().KeyDispid(operation);
        } catch (const std::invalid_argument& e) {
            Fail(id, key, e.what());
        }
        Failure failure;
        if (spec.IsText() && spec.Text() == "missing") {
            failure.kind = Failure::Kind::kMissing;
        } else if (spec.IsObject()) {
            for (const auto& [field, value] : spec.Members()) {
                if (field == "code") {
                    failure.code = ReadCode(id, key, value);
                } else if (field == "helpContext" || field == "times") {
                    if (!value.IsUnsigned() || (field == "times" && value.Unsigned() > 1000000))
                        Fail(id, key + "." + std::string(field),
                             std::string("expected a whole number, not ") + value.KindName());
                    (field == "times" ? failure.times : failure.helpContext) =
                        static_cast<DWORD>(value.Unsigned());
                } else if (field == "description" || field == "source" || field == "helpFile") {
                    if (!value.IsText())
                        Fail(id, key + "." + std::string(field),
                             std::string("expected a text, not ") + value.KindName());
                    (field == "description" ? failure.description
                     : field == "source"    ? failure.source
                                            : failure.helpFile) = value.Text();
                } else {
                    Fail(id, key + "." + std::string(field),
                         "unknown key (a failure has \"description\", \"source\", "
                         "\"helpFile\", \"helpContext\", \"code\" and \"times\")");
                }
            }
            // The kind is chosen after all fields are read, so their order does not matter. With
            // both a description and a code the failure is a reported one that keeps its code;
            // "times" alone is refused.
            if (spec.Contains("description"))
                failure.kind = Failure::Kind::kReported;
            else if (spec.Contains("code"))
                failure.kind = Failure::Kind::kCode;
            else
                Fail(id, key, "a failure gives a description (an error the host reports) or a code");
        } else {
            Fail(id, key,
                 "expected \"missing\" or an object with a description or a code, not " + Shown(spec));
        }
        object.SetFailure(dispid, failure);
    }
}

HRESULT ModelLoader::ReadCode(const std::string& id, const std::string& key, ModelValue code) const {
    std::int64_t value = 0;
    if (code.IsInteger()) {
        value = code.Integer();
    } else if (code.IsText()) {
        const std::string text(code.Text());
        std::size_t used = 0;
        try {
            // Base 0 takes the base from the prefix: "0x10" is 16, "010" is 8 and "10" is 10.
            // Texts without a number and numbers beyond 64 bits both throw kinds of logic_error.
            // For "12ab", used is 2 of 4 characters, which the check below refuses.
            value = std::stoll(text, &used, 0);
        } catch (const std::logic_error&) {
            used = 0;
        }
        if (used == 0 || used != text.size())
            Fail(id, key + ".code",
                 "expected an error code (a number or \"0x80004005\"), not \"" + text + "\"");
    } else {
        Fail(id, key + ".code", std::string("expected an error code, not ") + code.KindName());
    }
    // The range spans signed and unsigned 32-bit numbers, so a code may be written either way:
    // 2147500037 (0x80004005) and -2147467259 give the same HRESULT.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::uint32_t>::max())
        Fail(id, key + ".code", "the code does not fit 32 bits");
    // An HRESULT of zero or more means success, so a code such as 5 cannot stand for a failure.
    if (static_cast<HRESULT>(static_cast<std::uint32_t>(value)) >= 0)
        Fail(id, key + ".code", "a failure code is negative (its top bit is set)");
    return static_cast<HRESULT>(static_cast<std::uint32_t>(value));
}

// Looks up each queued id now that all objects exist. The target keeps its own parent: a reference
// links to an object without nesting it there.
void ModelLoader::ResolveReferences() {
    for (const Reference& ref : references_) {
        HostObject* target = host_.Find(ref.target);
        if (!target)
            Fail(ref.owner->Id(), ref.key, "no object has the id \"" + std::string(ref.target) + "\"");
        if (ref.collection)
            ref.collection->MutableItems()[ref.index] = target;
        else
            ref.owner->SetValue(ref.dispid, target);
    }
    // The next load must start with an empty queue, or it would set these links again over values
    // changed since.
    references_.clear();
}

} // namespace simhost
