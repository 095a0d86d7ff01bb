// The site path of a diagram's page, computed from the host model alone: the page lies in the
// folder of the publisher that writes it (the publisher of the element that owns the diagram, or of
// the package or classifier that owns its collaboration), under the prefix of the kind of diagram,
// as the site map names it; a diagram whose writer's pages the run does not write has none.
#include "core/ElementPublisher.h"

#include "core/Helpers.h"
#include "core/HostObjects.h"
#include "core/ModelIndexes.h"
#include "core/PublisherFactory.h"
#include "core/RunningHost.h"
#include "core/UniqueNames.h"
#include "hostmodel/HostProxies.h"
#include "resources/ResourceIds.h"

#include <memory>

namespace {

// Levels followed upwards at most; a model nests less deeply.
constexpr int kMaxLevels = 256;

// The publisher of an element by its host type; null for none or a type without pages.
std::unique_ptr<ElementPublisher> PublisherOfElement(LPDISPATCH element) {
    return element ? MakePublisherOfType(Ask<ModelElementProxy>(element, &ModelElementProxy::GetTypeName), element)
                   : nullptr;
}

// The publisher whose folder holds a collaboration's diagram and interactions: of its owner package,
// else of its owner classifier.
std::unique_ptr<ElementPublisher> CollaborationWriter(LPDISPATCH collaboration) {
    if (!collaboration)
        return nullptr;
    const HostRef package(Ask<CollaborationProxy>(collaboration, &CollaborationProxy::GetOwnerPackage));
    if (package)
        return PublisherOfElement(package.get());
    const HostRef classifier(Ask<CollaborationProxy>(collaboration, &CollaborationProxy::GetOwnerClassifier));
    return PublisherOfElement(classifier.get());
}

// The publisher that writes an interaction's sequence diagram: its collaboration's writer; without a
// collaboration, the publisher of its protocol.
std::unique_ptr<ElementPublisher> InteractionWriter(LPDISPATCH interaction) {
    const HostRef collaboration(Ask<InteractionProxy>(interaction, &InteractionProxy::GetCollaboration));
    if (collaboration)
        return CollaborationWriter(collaboration.get());
    const HostRef protocol(Ask<InteractionProxy>(interaction, &InteractionProxy::GetProtocol));
    return PublisherOfElement(protocol.get());
}

// The classifier whose state machine is the machine, searched among the model's classes, capsules
// and protocols, then among the use cases of the logical packages (by the identity of the host
// object); null when none holds it.
LPDISPATCH ClassifierOfStateMachine(LPDISPATCH machine) {
    LPDISPATCH model = RunningModel();
    if (!machine || !model)
        return nullptr;
    return ClassifierOfMachine(model, machine);
}

// The state machine a state diagram belongs to: its owner, or the machine of the state whose
// sub-diagram it is (the owner may be the state, the state's view or the diagram that shows the
// view). A counted reference, or null.
LPDISPATCH StateMachineOf(LPDISPATCH owner, const CString& ownerType) {
    if (!owner)
        return nullptr;
    owner->AddRef();
    HostRef current(owner);
    CString type = ownerType;
    for (int count = 0; current && count < kMaxLevels; ++count) {
        if (type == "StateMachine") {
            current.get()->AddRef();
            return current.get();
        }
        for (const char* vertex :
             {"CompositeState", "State", "JunctionPoint", "ChoicePoint", "InitialPoint", "FinalState"}) {
            if (type == vertex)
                return Ask<StateVertexProxy>(current.get(), &StateVertexProxy::GetStateMachine);
        }
        if (type.GetLength() > 4 && type.Right(4) == "View")
            current.Reset(Ask<ItemViewProxy>(current.get(), &ItemViewProxy::GetModelElement));
        else if (type == "StateDiagram")
            current.Reset(Ask<DiagramProxy>(current.get(), &DiagramProxy::GetParent));
        else
            return nullptr;
        type = current ? Ask<ModelElementProxy>(current.get(), &ModelElementProxy::GetTypeName) : CString();
    }
    return nullptr;
}

} // namespace

CString ElementPublisher::DiagramPagePath(LPDISPATCH /*noteView*/, LPDISPATCH diagram) {
    if (!diagram)
        return CString();
    DiagramProxy proxy(diagram, FALSE);
    const CString type = proxy.GetTypeName();
    const HostRef owner(proxy.GetParent());
    const CString ownerType =
        owner ? Ask<ModelElementProxy>(owner.get(), &ModelElementProxy::GetTypeName) : CString();

    // The publisher that writes the page and the page's prefix.
    std::unique_ptr<ElementPublisher> writer;
    CString prefix;
    if (type == "StateDiagram") {
        // Written by the classifier whose machine it shows, in the classifier's folder.
        const HostRef machine(StateMachineOf(owner.get(), ownerType));
        const HostRef classifier(ClassifierOfStateMachine(machine.get()));
        writer = PublisherOfElement(classifier.get());
        prefix = "std";
    } else if (ownerType == "AnalysisStateMachine") {
        // The diagrams of an analysis machine are its publisher's "dgm" pages.
        writer = MakePublisher(PublisherKind::AnalysisStateMachine, owner.get());
        prefix = LoadResString(IDS_ANALYSIS_DIAGRAM_PREFIX);
    } else if (ownerType == "Interaction") {
        writer = InteractionWriter(owner.get());
        prefix = "sqd";
    } else if (type == "CollaborationDiagram") {
        if (ownerType == "Capsule") {
            writer = PublisherOfElement(owner.get());
            prefix = "capcolld";
        } else if (ownerType == "Collaboration") {
            writer = CollaborationWriter(owner.get());
            prefix = "colld";
        }
    } else if (ownerType == "Capsule" || ownerType == "UseCase" || ownerType == "Protocol" ||
               ownerType == "Class" || ownerType == "LogicalPackage" || ownerType == "ComponentPackage" ||
               ownerType == "DeploymentPackage") {
        writer = PublisherOfElement(owner.get());
        if (type == "ComponentDiagram")
            prefix = "cd";
        else if (type == "DeploymentDiagram")
            prefix = "depl";
        else if (type == "SequenceDiagram")
            prefix = "sqd";
        else if (type == "ClassDiagram")
            prefix = Ask<ClassDiagramProxy>(diagram, &ClassDiagramProxy::IsUseCaseDiagram) ? "ucd" : "cld";
    }
    // An owner whose pages lie nowhere the model can tell, or whose pages the run does not write.
    if (!writer || prefix.IsEmpty() || !writer->IsPublished())
        return CString();
    return SiteStem(writer->GetFolder(), prefix, UniqueNameOf(diagram), CString(), diagram) + sitefile::kPage;
}
