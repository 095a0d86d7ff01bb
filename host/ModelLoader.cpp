#include "ModelLoader.h"

#include <limits>

namespace simhost {

using json = ModelJson;

namespace {

constexpr int kMaxNesting = 256;

// The id of an unnamed object a key of its owner holds: the whole key, so that
// "StateProxy::GetTransitions" and "StateVertexProxy::GetTransitions" stay apart.
std::string ChildId(const HostObject& owner, std::string_view key) {
    return owner.Id() + "." + std::string(key);
}

const char* KindName(const json& value) {
    switch (value.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        return "a bool";
    case json::value_t::string:
        return "a text";
    case json::value_t::array:
        return "an array";
    case json::value_t::object:
        return "an object";
    default:
        return "a number";
    }
}

// A value as an error message shows it: a number, bool or null as it is written, a text cut to its
// first characters, an array or object by its kind alone (however deep it is nested).
std::string Shown(const json& value) {
    constexpr std::size_t kShownText = 60;
    if (value.is_array() || value.is_object())
        return KindName(value);
    if (value.is_string() && value.get_ref<const std::string&>().size() > kShownText)
        return json(value.get_ref<const std::string&>().substr(0, kShownText)).dump() + "...";
    return value.dump();
}

} // namespace

void ModelLoader::Fail(const std::string& id, std::string_view key, const std::string& problem) const {
    std::string message = file_.empty() ? "" : file_ + ": ";
    if (!id.empty())
        message += "object \"" + id + "\", ";
    message += "key \"" + std::string(key) + "\": " + problem;
    throw ModelError(message);
}

void ModelLoader::LoadFile(std::string_view text) {
    json root;
    try {
        // Values nested beyond what a model uses are dropped while parsing, so no deep tree is ever
        // built or copied; the loader then refuses what is left at that depth by its kind.
        root = json::parse(text, [](int depth, json::parse_event_t, json&) { return depth <= 4 * kMaxNesting; });
    } catch (const json::exception& e) { // a syntax error, or a number beyond a double (1e400)
        throw ModelError(file_ + ": not JSON: " + e.what());
    }
    if (!root.is_object())
        throw ModelError(file_ + ": the model file must hold one JSON object, not " + KindName(root));
    for (const auto& [key, value] : root.items()) {
        if (key == "host") {
            LoadHostSection(value);
        } else if (key != "application") {
            Fail("", key, "unknown key (a model file has \"host\" and \"application\")");
        }
    }
    auto app = root.find("application");
    if (app == root.end())
        Fail("", "application", "missing: the file must give the host application");
    if (!app->is_object())
        Fail("", "application", std::string("expected an object, not ") + KindName(*app));
    HostObject& application = LoadObject(*app, "application", nullptr);
    if (application.Type().name != "Application")
        Fail(application.Id(), "type", "the application must be of the type Application");
    host_.application_ = &application;
    ResolveReferences();
}

void ModelLoader::LoadHostSection(const json& section) {
    if (!section.is_object())
        Fail("", "host", std::string("expected an object, not ") + KindName(section));
    for (const auto& [key, value] : section.items()) {
        if (key != "lacks")
            Fail("host", key, "unknown key (the host section has \"lacks\")");
        if (!value.is_array())
            Fail("host", key, std::string("expected an array of DISPIDs, not ") + KindName(value));
        for (const json& dispid : value) {
            if (!dispid.is_number_integer() ||
                dispid.get<std::int64_t>() < std::numeric_limits<DISPID>::min() ||
                dispid.get<std::int64_t>() > std::numeric_limits<DISPID>::max())
                Fail("host", key, "expected a DISPID (a whole number), not " + Shown(dispid));
            host_.lacks_.insert(dispid.get<DISPID>());
        }
    }
}

void ModelLoader::LoadProperty(HostObject& owner, std::string_view key, const json& value) {
    LoadValue(owner, key, value);
    ResolveReferences();
}

HostObject& ModelLoader::Create(const HostType& type, const std::string& id, HostObject* parent) {
    if (host_.byId_.contains(id))
        Fail(id, "id", "duplicate id: another object has the id \"" + id + "\"");
    HostObject& object = host_.NewObject(type, id);
    object.SetParent(parent);
    return object;
}

HostObject& ModelLoader::LoadObject(const json& object, const std::string& defaultId, HostObject* parent) {
    // Nested objects are read by recursion, and an unnamed object's id holds its owner's: a bound on
    // the nesting keeps both the stack and the ids small.
    if (depth_ == kMaxNesting)
        Fail(defaultId, "id", "nested more than " + std::to_string(kMaxNesting) + " objects deep");
    struct Nesting {
        int& depth;
        explicit Nesting(int& d) : depth(++d) {}
        ~Nesting() { --depth; }
    } nesting(depth_);
    std::string id = defaultId;
    if (auto it = object.find("id"); it != object.end()) {
        if (!it->is_string() || it->get<std::string>().empty())
            Fail(defaultId, "id", std::string("expected a non-empty text, not ") + KindName(*it));
        id = it->get<std::string>();
    }
    // An object without a type is an enumeration value: {"value": 1, "text": "Protected"}.
    const bool enumeration =
        !object.contains("type") && (object.contains("value") || object.contains("text"));
    const HostType* type = nullptr;
    if (enumeration) {
        type = host_.types_->Find("EnumValue");
    } else if (auto it = object.find("type"); it == object.end()) {
        Fail(id, "type", "missing: every object gives its host type");
    } else if (!it->is_string()) {
        Fail(id, "type", std::string("expected a text, not ") + KindName(*it));
    } else if (type = host_.types_->Find(it->get<std::string>()); !type) {
        Fail(id, "type", "unknown host type \"" + it->get<std::string>() + "\"");
    }
    HostObject& result = Create(*type, id, parent);

    for (const auto& [key, value] : object.items()) {
        if (key == "id" || key == "type")
            continue;
        if (key == "fail") {
            LoadFailures(result, value);
        } else if (key == "clipboard" && type->IsA("Diagram")) {
            LoadClipboardCopy(result, value);
        } else if (key == "items" && type->kind != ObjectKind::kElement) {
            LoadItems(result, key, value, parent);
        } else if (enumeration && (key == "value" || key == "text")) {
            LoadSlotValue(result, key, type->KeyDispid(key == "value" ? "GetValue" : "GetText"), value);
        } else if (enumeration) {
            Fail(id, key, "unknown key (an enumeration value has \"value\" and \"text\")");
        } else {
            LoadValue(result, key, value);
        }
    }
    return result;
}

void ModelLoader::LoadValue(HostObject& owner, std::string_view key, const json& value) {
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

void ModelLoader::LoadSlotValue(HostObject& owner, std::string_view key, DISPID dispid, const json& value) {
    const OperationSlot& slot = *owner.Type().Slot(dispid);
    auto wrongKind = [&](const char* expected) {
        Fail(owner.Id(), key, std::string("expected ") + expected + ", not " + KindName(value));
    };
    switch (slot.op->result) {
    case HostResultKind::kSTRING:
        if (!value.is_string())
            wrongKind("a text");
        owner.SetValue(dispid, value.get<std::string>());
        return;
    case HostResultKind::kBOOL:
        if (!value.is_boolean())
            wrongKind("true or false");
        owner.SetValue(dispid, value.get<bool>());
        return;
    case HostResultKind::kSHORT: {
        if (!value.is_number_integer())
            wrongKind("a short (a whole number)");
        const bool fits = value.is_number_unsigned()
                              ? value.get<std::uint64_t>() <= 32767
                              : value.get<std::int64_t>() >= -32768 && value.get<std::int64_t>() <= 32767;
        if (!fits)
            Fail(owner.Id(), key, Shown(value) + " is out of the range of a short (-32768 to 32767)");
        owner.SetValue(dispid, static_cast<short>(value.get<std::int64_t>()));
        return;
    }
    case HostResultKind::kVOID:
        Fail(owner.Id(), key, "the operation gives nothing");
    case HostResultKind::kOBJECT:
        break;
    }
    if (value.is_null()) {
        owner.SetValue(dispid, static_cast<HostObject*>(nullptr));
    } else if (value.is_string()) {
        references_.push_back({&owner, std::string(key), dispid, nullptr, 0, value.get<std::string>()});
    } else if (value.is_object()) {
        owner.SetValue(dispid, &LoadObject(value, ChildId(owner, key), &owner));
    } else if (value.is_array()) {
        const HostType& type = *host_.types_->Find(slot.strings ? "StringCollection" : "Collection");
        HostObject& collection = Create(type, ChildId(owner, key), &owner);
        LoadItems(collection, key, value, &owner);
        owner.SetValue(dispid, &collection);
    } else {
        wrongKind("an object (an id, an object, an array or null)");
    }
}

void ModelLoader::LoadItems(HostObject& collection, std::string_view key, const json& items,
                            HostObject* parent) {
    const std::string& id = collection.Id();
    if (!items.is_array())
        Fail(id, key, std::string("expected an array, not ") + KindName(items));
    if (items.size() > 32767)
        Fail(id, key, "more elements than a short counts");
    const bool strings = collection.Type().kind == ObjectKind::kStringCollection;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const json& item = items[i];
        const std::string where = "element " + std::to_string(i + 1) + ": ";
        if (strings) {
            if (!item.is_string())
                Fail(id, key, where + "expected a text, not " + KindName(item));
            collection.MutableStrings().push_back(item.get<std::string>());
        } else if (item.is_string()) {
            collection.MutableItems().push_back(nullptr);
            references_.push_back(
                {&collection, std::string(key), 0, &collection, i, item.get<std::string>()});
        } else if (item.is_object()) {
            collection.MutableItems().push_back(&LoadObject(item, id + "." + std::to_string(i + 1), parent));
        } else {
            Fail(id, key, where + "expected an id or an object, not " + KindName(item));
        }
    }
}

void ModelLoader::LoadClipboardCopy(HostObject& diagram, const json& value) {
    static const std::pair<const char*, ClipboardCopy> kCopies[] = {{"picture", ClipboardCopy::kPicture},
                                                                    {"empty", ClipboardCopy::kNothing},
                                                                    {"damaged", ClipboardCopy::kDamaged}};
    for (const auto& [name, copy] : kCopies) {
        if (value.is_string() && value.get<std::string>() == name) {
            diagram.SetClipboardCopy(copy);
            return;
        }
    }
    Fail(diagram.Id(), "clipboard", "expected \"picture\", \"empty\" or \"damaged\", not " + Shown(value));
}

void ModelLoader::LoadFailures(HostObject& object, const json& failures) {
    const std::string& id = object.Id();
    if (!failures.is_object())
        Fail(id, "fail",
             std::string("expected an object of operation -> failure, not ") + KindName(failures));
    for (const auto& [operation, spec] : failures.items()) {
        const std::string key = "fail." + operation;
        DISPID dispid;
        try {
            dispid = object.Type().KeyDispid(operation);
        } catch (const std::invalid_argument& e) {
            Fail(id, key, e.what());
        }
        Failure failure;
        if (spec.is_string() && spec.get<std::string>() == "missing") {
            failure.kind = Failure::Kind::kMissing;
        } else if (spec.is_object()) {
            for (const auto& [field, value] : spec.items()) {
                if (field == "code") {
                    failure.code = ReadCode(id, key, value);
                } else if (field == "helpContext") {
                    if (!value.is_number_unsigned())
                        Fail(id, key + ".helpContext",
                             std::string("expected a whole number, not ") + KindName(value));
                    failure.helpContext = value.get<DWORD>();
                } else if (field == "description" || field == "source" || field == "helpFile") {
                    if (!value.is_string())
                        Fail(id, key + "." + field, std::string("expected a text, not ") + KindName(value));
                    (field == "description" ? failure.description
                     : field == "source"    ? failure.source
                                            : failure.helpFile) = value.get<std::string>();
                } else {
                    Fail(id, key + "." + field,
                         "unknown key (a failure has \"description\", \"source\", "
                         "\"helpFile\", \"helpContext\" and \"code\")");
                }
            }
            if (spec.contains("description"))
                failure.kind = Failure::Kind::kReported;
            else if (spec.contains("code"))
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

HRESULT ModelLoader::ReadCode(const std::string& id, const std::string& key, const json& code) const {
    std::int64_t value = 0;
    if (code.is_number_integer()) {
        value = code.get<std::int64_t>();
    } else if (code.is_string()) {
        const std::string text = code.get<std::string>();
        std::size_t used = 0;
        try {
            value = std::stoll(text, &used, 0);
        } catch (const std::logic_error&) {
            used = 0;
        }
        if (used == 0 || used != text.size())
            Fail(id, key + ".code",
                 "expected an error code (a number or \"0x80004005\"), not \"" + text + "\"");
    } else {
        Fail(id, key + ".code", std::string("expected an error code, not ") + KindName(code));
    }
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::uint32_t>::max())
        Fail(id, key + ".code", "the code does not fit 32 bits");
    if (static_cast<HRESULT>(static_cast<std::uint32_t>(value)) >= 0)
        Fail(id, key + ".code", "a failure code is negative (its top bit is set)");
    return static_cast<HRESULT>(static_cast<std::uint32_t>(value));
}

void ModelLoader::ResolveReferences() {
    for (const Reference& ref : references_) {
        auto it = host_.byId_.find(ref.target);
        if (it == host_.byId_.end())
            Fail(ref.owner->Id(), ref.key, "no object has the id \"" + ref.target + "\"");
        if (ref.collection)
            ref.collection->MutableItems()[ref.index] = it->second;
        else
            ref.owner->SetValue(ref.dispid, it->second);
    }
    references_.clear();
}

} // namespace simhost
