#include "core/UniqueNames.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "core/ElementPublisher.h"
#include "core/HostCollections.h"
#include "core/HostObjects.h"
#include "core/RunContext.h"
#include "hostmodel/HostProxies.h"

namespace {
// What one composition of a name is asked for, and whether one of the names it took was empty.
struct Composition {
    BOOL outSignal = FALSE;
    bool emptyPart = false;
    bool ownName = false; // whether a name of the element itself went into it
    CString typeName;     // of a composed name's element; empty for the host's id
    CString parts;        // the names that make a composed name, each followed by a separator
};

// Separates the parts of an element's description, which no name holds.
constexpr char kPartSeparator = '\x1f';

CString NameOf(LPDISPATCH element, Composition& composition) {
    const CString name = Ask<ModelElementProxy>(element, &ModelElementProxy::GetName);
    composition.emptyPart = composition.emptyPart || name.IsEmpty();
    composition.ownName = true;
    composition.parts += name + kPartSeparator;
    return name;
}

CString ContainerName(const HostRef& container, Composition& composition) {
    const CString name = MakeUniqueName(container.get(), FALSE);
    composition.parts += name + kPartSeparator;
    return name;
}

// The names of the vertex and its enclosing states up to the machine's top state, then the
// machine's unique name. A state met a second time (one that is its own parent, a loop of parents)
// ends the walk, and so does the deepest nesting a run follows.
CString StateVertexName(LPDISPATCH vertex, Composition& composition) {
    const HostRef machine(Ask<StateVertexProxy>(vertex, &StateVertexProxy::GetStateMachine));
    const HostRef top(machine.get() ? Ask<StateMachineProxy>(machine.get(), &StateMachineProxy::GetTopState)
                                    : nullptr);
    CString names;
    std::vector<std::unique_ptr<HostRef>> walked; // the enclosing states, held until the end
    std::unordered_set<LPDISPATCH> seen;
    // Beyond the deepest nesting a run follows, the outer states' names are left out (the run's
    // registry tells apart states whose names then meet).
    for (LPDISPATCH current = vertex; current != nullptr && current != top.get();) {
        if (static_cast<int>(seen.size()) > RunContext::kMaxModelNesting || !seen.insert(current).second)
            break;
        names += NameOf(current, composition);
        walked.push_back(
            std::make_unique<HostRef>(EnclosingState(current)));
        current = walked.back()->get();
    }
    return names + ContainerName(machine, composition);
}

CString TransitionName(LPDISPATCH transition, Composition& composition) {
    HostRef container(Ask<TransitionProxy>(transition, &TransitionProxy::GetSource));
    if (!container.get())
        container.Reset(Ask<TransitionProxy>(transition, &TransitionProxy::GetOwner));
    const CString name = NameOf(transition, composition);
    return name + ContainerName(container, composition);
}

CString CapsuleRoleName(LPDISPATCH role, Composition& composition) {
    HostRef container(Ask<RoleProxy>(role, &RoleProxy::GetCollaboration));
    if (container.get() &&
        Ask<CollaborationProxy>(container.get(), &CollaborationProxy::GetTypeName) == "CapsuleStructure")
        container.Reset(Ask<CollaborationProxy>(container.get(), &CollaborationProxy::GetOwnerClassifier));
    const CString name = NameOf(role, composition);
    return name + ContainerName(container, composition);
}

// Name followed by the unique name of the one container that the operation gives.
template <class P, auto GetContainer>
CString NameInContainer(LPDISPATCH element, Composition& composition) {
    const HostRef container(Ask<P>(element, GetContainer));
    const CString name = NameOf(element, composition);
    return name + ContainerName(container, composition);
}

CString SignalName(LPDISPATCH signal, Composition& composition) {
    return CString(composition.outSignal ? "out" : "in") +
           NameInContainer<SignalProxy, &SignalProxy::GetProtocol>(signal, composition);
}

CString CollaborationName(LPDISPATCH collaboration, Composition& composition) {
    HostRef container(Ask<CollaborationProxy>(collaboration, &CollaborationProxy::GetOwnerPackage));
    if (!container.get())
        container.Reset(Ask<CollaborationProxy>(collaboration, &CollaborationProxy::GetOwnerClassifier));
    const CString name = NameOf(collaboration, composition);
    return name + ContainerName(container, composition);
}

struct ComposedKind {
    const char* typeName;
    CString (*compose)(LPDISPATCH element, Composition& composition);
};

// The kinds to which the host gives no unique id; the first matching type name decides.
const ComposedKind kComposedKinds[] = {
    {"CompositeState", StateVertexName},
    {"JunctionPoint", StateVertexName},
    {"ChoicePoint", StateVertexName},
    {"InitialPoint", StateVertexName},
    {"FinalState", StateVertexName},
    {"Transition", TransitionName},
    {"CapsuleRole", CapsuleRoleName},
    {"Port", NameInContainer<RoleProxy, &RoleProxy::GetClassifier>},
    {"Connector", NameInContainer<ConnectorProxy, &ConnectorProxy::GetCollaboration>},
    {"ClassifierRole", NameInContainer<RoleProxy, &RoleProxy::GetCollaboration>},
    {"AssociationRole", NameInContainer<AssociationRoleProxy, &AssociationRoleProxy::GetCollaboration>},
    {"Signal", SignalName},
    {"Collaboration", CollaborationName},
};

// The unique name as the host's id or the composition gives it.
CString HostUniqueName(LPDISPATCH element, Composition& composition) {
    ElementProxy proxy;
    proxy.AttachDispatch(element, FALSE);
    const CString id = proxy.GetUniqueId();
    if (!id.IsEmpty())
        return id;
    const CString typeName = proxy.GetTypeName();
    for (const ComposedKind& kind : kComposedKinds) {
        if (typeName == kind.typeName) {
            composition.typeName = typeName;
            return kind.compose(element, composition);
        }
    }
    return CString();
}

// What tells a composed name's element from another element that composes the same name: its type,
// the names that make its name, separated, and for a port the classifier whose structure holds it
// (ports of two capsules typed by one protocol), for a transition its target (two transitions of
// one name from one state).
CString Distinguishing(LPDISPATCH element, const Composition& composition) {
    CString text = composition.typeName + kPartSeparator + composition.parts;
    if (composition.typeName == "Port") {
        const HostRef collaboration(Ask<RoleProxy>(element, &RoleProxy::GetCollaboration));
        if (collaboration) {
            const HostRef owner(
                Ask<CollaborationProxy>(collaboration.get(), &CollaborationProxy::GetOwnerClassifier));
            text += MakeUniqueName(owner.get(), FALSE);
        }
    } else if (composition.typeName == "Transition") {
        const HostRef target(Ask<TransitionProxy>(element, &TransitionProxy::GetTarget));
        text += MakeUniqueName(target.get(), FALSE);
    }
    return text;
}
} // namespace

CString MakeUniqueName(LPDISPATCH element, BOOL outSignal) {
    if (element == nullptr)
        return CString();
    try {
        Composition composition;
        composition.outSignal = outSignal;
        const CString name = HostUniqueName(element, composition);
        RunContext* run = GetMainDialog();
        if (run && composition.typeName.IsEmpty()) {
            // The host's id: an element without one, or with the id of another element (ids that
            // differ only where the code page has no character read the same), takes a name of
            // its own.
            if (name.IsEmpty())
                return run->UnnamedElementName(element, name);
            return run->ElementDistinctName(element, name, [&] {
                return Ask<ElementProxy>(element, &ElementProxy::GetTypeName) + kPartSeparator + name + kPartSeparator +
                       Ask<ModelElementProxy>(element, &ModelElementProxy::GetName);
            });
        }
        if (run && composition.emptyPart)
            return run->UnnamedElementName(element, name);
        // A machine's top state names itself by the machine's name alone, as the machine does.
        if (run && composition.ownName)
            return run->ElementDistinctName(element, name,
                                            [&] { return Distinguishing(element, composition); });
        // A machine's top state takes the machine's name, which is the machine's own already.
        return name;
    } catch (COleDispatchException* e) {
        // The name holds for this host object alone, and pages that name the element otherwise
        // lead nowhere: the run tells of the error.
        PassOverHostError(e);
        CString fallback;
        fallback.Format("_g%ld", static_cast<long>(reinterpret_cast<std::intptr_t>(element)));
        return fallback;
    }
}

CString ElementPublisher::UniqueNameOf(LPDISPATCH element) {
    return MakeUniqueName(element, FALSE);
}

BOOL HasBothEnds(AssociationProxy& association) {
    try {
        const HostRef end1(association.GetEnd1());
        const HostRef end2(association.GetEnd2());
        return end1.get() != nullptr && end2.get() != nullptr;
    } catch (COleDispatchException* e) {
        PassOverHostError(e);
        return FALSE;
    }
}
