#include "core/UniqueNames.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/ElementPublisher.h"
#include "core/HostObjects.h"
#include "core/RunContext.h"
#include "hostmodel/HostProxies.h"

namespace {
// What one composition of a name is asked for, and whether one of the names it took was empty.
struct Composition {
    BOOL outSignal = FALSE;
    bool emptyPart = false;
};

CString NameOf(LPDISPATCH element, Composition& composition) {
    const CString name = Ask<ModelElementProxy>(element, &ModelElementProxy::GetName);
    composition.emptyPart = composition.emptyPart || name.IsEmpty();
    return name;
}

CString ContainerName(const HostRef& container) {
    return MakeUniqueName(container.get(), FALSE);
}

// The names of the vertex and its enclosing states up to the machine's top state, then the
// machine's unique name. A state met a second time (one that is its own parent, a loop of parents)
// ends the walk.
CString StateVertexName(LPDISPATCH vertex, Composition& composition) {
    const HostRef machine(Ask<StateVertexProxy>(vertex, &StateVertexProxy::GetStateMachine));
    const HostRef top(machine.get() ? Ask<StateMachineProxy>(machine.get(), &StateMachineProxy::GetTopState)
                                    : nullptr);
    CString names;
    std::vector<std::unique_ptr<HostRef>> walked; // the enclosing states, held until the end
    std::vector<LPDISPATCH> seen;
    for (LPDISPATCH current = vertex; current != nullptr && current != top.get();) {
        if (std::find(seen.begin(), seen.end(), current) != seen.end())
            break;
        seen.push_back(current);
        names += NameOf(current, composition);
        walked.push_back(
            std::make_unique<HostRef>(Ask<StateVertexProxy>(current, &StateVertexProxy::GetParentState)));
        current = walked.back()->get();
    }
    return names + ContainerName(machine);
}

CString TransitionName(LPDISPATCH transition, Composition& composition) {
    HostRef container(Ask<TransitionProxy>(transition, &TransitionProxy::GetSource));
    if (!container.get())
        container.Reset(Ask<TransitionProxy>(transition, &TransitionProxy::GetOwner));
    return NameOf(transition, composition) + ContainerName(container);
}

CString CapsuleRoleName(LPDISPATCH role, Composition& composition) {
    HostRef container(Ask<RoleProxy>(role, &RoleProxy::GetCollaboration));
    if (container.get() &&
        Ask<CollaborationProxy>(container.get(), &CollaborationProxy::GetTypeName) == "CapsuleStructure")
        container.Reset(Ask<CollaborationProxy>(container.get(), &CollaborationProxy::GetOwnerClassifier));
    return NameOf(role, composition) + ContainerName(container);
}

// Name followed by the unique name of the one container that the operation gives.
template <class P, auto GetContainer>
CString NameInContainer(LPDISPATCH element, Composition& composition) {
    const HostRef container(Ask<P>(element, GetContainer));
    return NameOf(element, composition) + ContainerName(container);
}

CString SignalName(LPDISPATCH signal, Composition& composition) {
    return CString(composition.outSignal ? "out" : "in") +
           NameInContainer<SignalProxy, &SignalProxy::GetProtocol>(signal, composition);
}

CString CollaborationName(LPDISPATCH collaboration, Composition& composition) {
    HostRef container(Ask<CollaborationProxy>(collaboration, &CollaborationProxy::GetOwnerPackage));
    if (!container.get())
        container.Reset(Ask<CollaborationProxy>(collaboration, &CollaborationProxy::GetOwnerClassifier));
    return NameOf(collaboration, composition) + ContainerName(container);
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
        if (typeName == kind.typeName)
            return kind.compose(element, composition);
    }
    return CString();
}
} // namespace

CString MakeUniqueName(LPDISPATCH element, BOOL outSignal) {
    if (element == nullptr)
        return CString();
    try {
        Composition composition{outSignal};
        const CString name = HostUniqueName(element, composition);
        RunContext* run = GetMainDialog();
        if (run && composition.emptyPart)
            return run->UnnamedElementName(element, name);
        return run && !name.IsEmpty() ? run->CaseDistinctName(name) : name;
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
