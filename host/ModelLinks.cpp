// What the host derives instead of reading it from the model file: owners that follow from nesting,
// the typed ends of relations, whether a link is there, qualified names, the relations of a
// component package, and where a file document and the model's file lie. The model's value always
// wins, except that a relative document path or model file name is read against the model file's
// folder.
#include "ModelBehaviour.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <unordered_set>

namespace simhost {

namespace {

bool AnyWord(std::string_view words, auto&& match) {
    std::size_t pos = 0;
    while (pos < words.size()) {
        std::size_t end = std::min(words.find(' ', pos), words.size());
        if (end > pos && match(words.substr(pos, end - pos)))
            return true;
        pos = end + 1;
    }
    return false;
}

// The nearest object the given one is nested in that is of one of the types (or supertypes).
// No types: the object it is nested in, whatever it is.
HostObject* Enclosing(const HostObject& object, std::string_view types) {
    if (types.empty())
        return object.Parent();
    for (HostObject* p = object.Parent(); p; p = p->Parent())
        if (AnyWord(types, [&](std::string_view type) { return p->Type().IsA(type); }))
            return p;
    return nullptr;
}

// The object when its host type is exactly one of the types (any type when none is named).
HostObject* OfType(HostObject* object, std::string_view types) {
    if (!object || types.empty())
        return object;
    const std::string& name = object->Type().name;
    return AnyWord(types, [&](std::string_view type) { return name == type; }) ? object : nullptr;
}

// One derived link: from the enclosing objects of the types (IsA), or from another operation's
// object when its type is exactly one of the types. A bool operation tells whether there is one.
struct DerivedLink {
    std::string_view proxy;
    std::string_view operation;
    std::string_view from; // "Proxy::Operation", or empty for the enclosing objects
    std::string_view types;
};

constexpr std::string_view kRelationClients =
    "Classifier Component ComponentPackage LogicalPackage AnalysisStateVertex";

constexpr DerivedLink kLinks[] = {
    {"RoleProxy", "GetCollaboration", "", "Collaboration"},
    {"ConnectorProxy", "GetCollaboration", "", "Collaboration"},
    {"AssociationRoleProxy", "GetCollaboration", "", "Collaboration"},
    {"SignalProxy", "GetProtocol", "", "Protocol"},
    {"InteractionProxy", "GetCollaboration", "", "Collaboration"},
    {"InteractionProxy", "GetProtocol", "", "Protocol"},
    {"InteractionInstanceProxy", "GetInteraction", "", "Interaction"},
    {"MessageProxy", "GetInteraction", "", "Interaction"},
    {"MessageEndProxy", "GetMessage", "", "Message"},
    {"AssociationEndProxy", "GetAssociation", "", "Association"},
    {"StateVertexProxy", "GetStateMachine", "", "StateMachine"},
    {"ComponentInstanceProxy", "GetProcessor", "", "Processor"},
    {"ClassifierRelationProxy", "GetClient", "", "Classifier"},
    {"RelationProxy", "GetClient", "", kRelationClients},
    {"ComponentDependencyProxy", "GetClientComponent", "RelationProxy::GetClient", "Component"},
    {"ComponentDependencyProxy", "GetClientPackage", "RelationProxy::GetClient", "ComponentPackage"},
    {"ComponentDependencyProxy", "GetClientClass", "RelationProxy::GetClient", "Class"},
    {"RealizeRelationProxy", "GetClientClass", "RelationProxy::GetClient", "Class"},
    {"RealizeRelationProxy", "GetClientComponent", "RelationProxy::GetClient", "Component"},
    {"RealizeRelationProxy", "GetClientCapsule", "RelationProxy::GetClient", "Capsule"},
    {"RealizeRelationProxy", "GetClientProtocol", "RelationProxy::GetClient", "Protocol"},
    {"RealizeRelationProxy", "GetSupplierClass", "RelationProxy::GetSupplier", "Class"},
    {"RealizeRelationProxy", "GetSupplierElement", "RelationProxy::GetSupplier", ""},
    {"AnalysisStateTransitionProxy", "HasClient", "RelationProxy::GetClient", ""},
    {"AnalysisStateTransitionProxy", "HasSupplier", "RelationProxy::GetSupplier", ""},
    {"LogicalPackageProxy", "HasAssignedComponentPackage", "LogicalPackageProxy::GetAssignedComponentPackage",
     ""},
};

ComputedOperation Derive(const DerivedLink& link) {
    DISPID from = 0;
    if (!link.from.empty()) {
        const std::size_t sep = link.from.find("::");
        from = OperationDispid(link.from.substr(0, sep), link.from.substr(sep + 2));
    }
    return [link, from](const ComputedCall& call) -> HostValue {
        if (const HostValue* stored = call.self.FindAt(call.op.dispid))
            return *stored;
        HostObject* found = link.from.empty() ? Enclosing(call.self, link.types)
                                              : OfType(LinkOf(call.host, call.self, from), link.types);
        if (call.op.result == HostResultKind::kBOOL)
            return found != nullptr;
        return found;
    };
}

// The relations of a component package, asked of the root component package: the component
// dependencies and realize relations nested in the root's component view (or referenced from it)
// whose client or supplier is the package or one of its components.
HostValue RelationsOf(const ComputedCall& call) {
    if (const HostValue* stored = call.self.FindAt(call.op.dispid))
        return *stored;
    static const DISPID kClient = OperationDispid("RelationProxy", "GetClient");
    static const DISPID kSupplier = OperationDispid("RelationProxy", "GetSupplier");
    static const DISPID kComponentPackage = OperationDispid("ComponentProxy", "GetParentPackage");
    HostObject* package = std::get<HostObject*>(call.args.at(0));

    auto nestedInRoot = [&](const HostObject* object) {
        for (const HostObject* p = object; p; p = p->Parent())
            if (p == &call.self)
                return true;
        return false;
    };
    auto involves = [&](HostObject& relation) {
        for (DISPID end : {kClient, kSupplier}) {
            HostObject* element = LinkOf(call.host, relation, end);
            if (element &&
                (element == package || (element->Type().name == "Component" &&
                                        LinkOf(call.host, *element, kComponentPackage) == package)))
                return true;
        }
        return false;
    };

    std::vector<HostObject*> relations;
    std::unordered_set<const HostObject*> seen{&call.self};
    std::vector<HostObject*> pending{&call.self};
    while (package && !pending.empty()) {
        HostObject& object = *pending.back();
        pending.pop_back();
        // Children in the order of the model's operations, so the result does not depend on hashing.
        std::vector<HostObject*> children;
        std::vector<DISPID> dispids;
        for (const auto& [dispid, slot] : object.Type().slots)
            if (slot.op->result == HostResultKind::kOBJECT)
                dispids.push_back(dispid);
        std::sort(dispids.begin(), dispids.end());
        for (DISPID dispid : dispids)
            if (const HostValue* value = object.FindAt(dispid);
                value && std::holds_alternative<HostObject*>(*value))
                children.push_back(std::get<HostObject*>(*value));
        children.insert(children.end(), object.Items().begin(), object.Items().end());

        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            HostObject* child = *it;
            if (!child || !seen.insert(child).second)
                continue;
            const std::string& type = child->Type().name;
            if ((type == "ComponentDependency" || type == "RealizeRelation") && involves(*child))
                relations.push_back(child);
            if (nestedInRoot(child))
                pending.push_back(child);
        }
    }
    return &call.host.NewCollection(std::move(relations));
}

// The qualified name: that of the nearest named element the object is nested in (diagrams and the
// model itself are no part of it), "::" and the object's name; a root package's is its name.
std::string QualifiedName(Host& host, const HostObject& object) {
    static const DISPID kName = OperationDispid("ModelElementProxy", "GetName");
    static const DISPID kQualifiedName = OperationDispid("ModelElementProxy", "GetQualifiedName");
    if (const std::string* given = object.TextAt(kQualifiedName))
        return *given;
    const std::string* name = object.TextAt(kName);
    for (const HostObject* p = object.Parent(); p; p = p->Parent()) {
        const HostType& type = p->Type();
        if (!type.Slot(kQualifiedName) || type.IsA("Diagram") || type.IsA("Model"))
            continue;
        if (const std::string* owner = p->TextAt(kName); !owner || owner->empty())
            continue;
        const std::string prefix = QualifiedName(host, *p);
        return prefix.empty() ? (name ? *name : "") : prefix + "::" + (name ? *name : "");
    }
    return name ? *name : "";
}

// A path as the model gives it, where a relative path lies in the folder of the model file, so
// that a document is found from any current folder and the model's own file lies beside its
// documents. A path that begins with a separator or a drive ("C:"), and every path of a model read
// from a text, stands as it is given.
HostValue PathInModelFolder(const ComputedCall& call) {
    const std::string* path = call.self.TextAt(call.op.dispid);
    if (!path)
        return std::string();
    const std::filesystem::path& folder = call.host.ModelFolder();
    const bool anchored =
        path->empty() || path->front() == '/' || path->front() == '\\' ||
        (path->size() >= 2 && std::isalpha(static_cast<unsigned char>(path->front())) && (*path)[1] == ':');
    if (folder.empty() || anchored)
        return *path;
    return (folder / *path).string();
}

const bool kRegistered = [] {
    RegisterComputedOperation("ExternalDocumentProxy", "GetPath", PathInModelFolder);
    RegisterComputedOperation("ModelProxy", "GetFileName", PathInModelFolder);
    for (const DerivedLink& link : kLinks)
        RegisterComputedOperation(link.proxy, link.operation, Derive(link));
    RegisterComputedOperation("ComponentPackageProxy", "GetRelationsOf", RelationsOf);
    for (const HostOperation& op : HostOperations())
        if (op.operation == "GetQualifiedName")
            RegisterComputedOperation(op.proxy, op.operation, [](const ComputedCall& call) -> HostValue {
                return QualifiedName(call.host, call.self);
            });
    return true;
}();

} // namespace

DISPID OperationDispid(std::string_view proxy, std::string_view operation) {
    const HostOperation* op = FindHostOperation(proxy, operation);
    if (!op)
        throw HostTableError("no row " + std::string(proxy) + "::" + std::string(operation));
    return op->dispid;
}

HostObject* LinkOf(Host& host, HostObject& object, DISPID dispid) {
    const OperationSlot* slot = object.Type().Slot(dispid);
    if (!slot || slot->op->result != HostResultKind::kOBJECT || slot->op->args != HostArgKind::kNONE)
        return nullptr;
    HostValue value;
    if (slot->computed) {
        static const std::vector<HostValue> kNoArgs;
        value = (*slot->computed)(ComputedCall{host, object, *slot->op, kNoArgs});
    } else if (const HostValue* stored = object.FindAt(dispid)) {
        value = *stored;
    } else if (slot->builtin == Builtin::kParent) {
        return Enclosing(object, slot->parentKind);
    }
    HostObject** found = std::get_if<HostObject*>(&value);
    return found ? *found : nullptr;
}

} // namespace simhost
