// The site path of a diagram's page, computed from the host model alone: the folder of the kind
// of element that owns the diagram and the packages above it, the page prefix of the kind of
// diagram, the diagram's unique name and ".htm".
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

// Package levels followed upwards at most; a model nests less deeply.
constexpr int kMaxLevels = 256;

constexpr char kSeparator[] = "::";

// The calls on a package of one kind.
struct PackageCalls {
    CString (*qualifiedName)(LPDISPATCH package);
    CString (*uniqueId)(LPDISPATCH package);
    LPDISPATCH (*parent)(LPDISPATCH package); // a counted reference, or null
};

template <class Proxy>
constexpr PackageCalls kCallsOf = {
    [](LPDISPATCH package) { return package ? Ask<Proxy>(package, &Proxy::GetQualifiedName) : CString(); },
    [](LPDISPATCH package) { return MakeUniqueName(package, FALSE); },
    [](LPDISPATCH package) { return package ? Ask<Proxy>(package, &Proxy::GetParentPackage) : LPDISPATCH{}; },
};
constexpr const PackageCalls& kLogical = kCallsOf<LogicalPackageProxy>;
constexpr const PackageCalls& kComponent = kCallsOf<ComponentPackageProxy>;
constexpr const PackageCalls& kDeployment = kCallsOf<DeploymentPackageProxy>;

// No package (above a root) counts as the top.
BOOL IsTopLevel(LPDISPATCH package) {
    return package ? Ask<PackageProxy>(package, &PackageProxy::IsTopLevel) : TRUE;
}

BOOL IsRootPackage(LPDISPATCH package) {
    return Ask<PackageProxy>(package, &PackageProxy::IsRootPackage);
}

CString WithoutBlanks(CString text) {
    text.Remove(' ');
    return text;
}

// The folder levels from the package up to the level whose parent is at the top, outermost first.
CString LevelsToTop(LPDISPATCH package, LPCTSTR prefix, const PackageCalls& kind) {
    CString levels = ElementPublisher::PathNameOf(prefix + kind.uniqueId(package)) + "/";
    HostRef level(kind.parent(package));
    for (int count = 0; level && count < kMaxLevels; ++count) {
        HostRef parent(kind.parent(level.get())); // held while the host is asked about it
        if (IsTopLevel(parent.get()))
            break;
        levels = ElementPublisher::PathNameOf(prefix + kind.uniqueId(level.get())) + "/" + levels;
        level.Reset(parent.Detach());
    }
    return levels;
}

// The "logpkg" levels from the package up to its root package (not included), outermost first.
CString LevelsToRoot(LPDISPATCH package) {
    CString levels;
    if (!package)
        return levels;
    package->AddRef();
    HostRef level(package);
    for (int count = 0; level && count < kMaxLevels && !IsRootPackage(level.get()); ++count) {
        levels = ElementPublisher::PathNameOf("logpkg" + kLogical.uniqueId(level.get())) + "/" + levels;
        level.Reset(kLogical.parent(level.get()));
    }
    return levels;
}

// A root package's name as the level of its folder, as its publisher names it (separators, dots
// and control characters replaced), and "/"; an empty name gives "_/", as for its publisher.
CString RootLevel(const CString& name) {
    return ElementPublisher::PathNameOf(name) + "/";
}

// The first segment of a qualified name as a folder level, the folder of a root package. A name
// without a separator is the root's own.
CString RootFolderOf(const CString& qualifiedName) {
    const int separator = qualifiedName.Find(kSeparator);
    return RootLevel(separator < 0 ? qualifiedName : qualifiedName.Left(separator));
}

// Whether the root package above a package (the level whose parent is at the top) has an empty
// name. Qualified names leave such a root out, so that its folder, "_", is not their first segment.
BOOL UnderUnnamedRoot(LPDISPATCH package, const PackageCalls& kind) {
    package->AddRef();
    HostRef level(package);
    for (int count = 0; count < kMaxLevels; ++count) {
        HostRef parent(kind.parent(level.get())); // held while the host is asked about it
        if (IsTopLevel(parent.get()))
            break;
        level.Reset(parent.Detach());
    }
    return Ask<ModelElementProxy>(level.get(), &ModelElementProxy::GetName).IsEmpty();
}

// The folder of a package by one of the two walks; the diagram's own root folder without one.
CString PackageFolder(LPDISPATCH package, const CString& diagramName, LPCTSTR prefix,
                      const PackageCalls& kind, BOOL toRoot) {
    if (!package)
        return WithoutBlanks(RootFolderOf(diagramName));
    if (UnderUnnamedRoot(package, kind)) {
        const BOOL isRoot = IsTopLevel(HostRef(kind.parent(package)).get());
        return RootLevel(CString()) + (isRoot   ? CString()
                                       : toRoot ? LevelsToRoot(package)
                                                : LevelsToTop(package, prefix, kind));
    }
    const CString name = kind.qualifiedName(package);
    // A root package's qualified name has no separator; one below a root with an empty name
    // begins with it.
    const int separator = name.Find(kSeparator);
    if (separator < 0)
        return WithoutBlanks(RootLevel(name));
    const CString levels = toRoot ? LevelsToRoot(package) : LevelsToTop(package, prefix, kind);
    return WithoutBlanks(RootLevel(name.Left(separator)) + levels);
}

// The parent package of a classifier, with a reference of its own; null for none.
LPDISPATCH ParentPackageOf(LPDISPATCH classifier) {
    return classifier ? Ask<ClassifierProxy>(classifier, &ClassifierProxy::GetParentPackage) : nullptr;
}

// The package a sequence diagram's folder is walked from: the collaboration's owner package, else
// its owner classifier's package; without a collaboration, the package of the protocol.
LPDISPATCH InteractionPackage(LPDISPATCH interaction) {
    const HostRef collaboration(Ask<InteractionProxy>(interaction, &InteractionProxy::GetCollaboration));
    const CString collaborationName =
        collaboration ? Ask<CollaborationProxy>(collaboration.get(), &CollaborationProxy::GetQualifiedName)
                      : CString();
    if (collaborationName.IsEmpty()) {
        const HostRef protocol(Ask<InteractionProxy>(interaction, &InteractionProxy::GetProtocol));
        return ParentPackageOf(protocol.get());
    }
    LPDISPATCH package = Ask<CollaborationProxy>(collaboration.get(), &CollaborationProxy::GetOwnerPackage);
    if (package && !kLogical.qualifiedName(package).IsEmpty())
        return package;
    if (package)
        package->Release();
    const HostRef classifier(
        Ask<CollaborationProxy>(collaboration.get(), &CollaborationProxy::GetOwnerClassifier));
    return ParentPackageOf(classifier.get());
}

// The folder of a diagram owned by an element of the type.
CString OwnerFolder(LPDISPATCH owner, const CString& ownerType, const CString& diagramName) {
    if (!owner)
        return WithoutBlanks(RootFolderOf(diagramName));
    if (ownerType == "Capsule" || ownerType == "UseCase" || ownerType == "Protocol" || ownerType == "Class") {
        const HostRef package(ParentPackageOf(owner));
        return PackageFolder(package.get(), diagramName, "logpkg", kLogical, FALSE);
    }
    if (ownerType == "LogicalPackage")
        return PackageFolder(owner, diagramName, "logpkg", kLogical, FALSE);
    if (ownerType == "ComponentPackage")
        return PackageFolder(owner, diagramName, "cpkg", kComponent, FALSE);
    if (ownerType == "DeploymentPackage")
        return PackageFolder(owner, diagramName, "deppkg", kDeployment, FALSE);
    if (ownerType == "Interaction") {
        const HostRef package(InteractionPackage(owner));
        return PackageFolder(package.get(), diagramName, "logpkg", kLogical, TRUE);
    }
    if (ownerType == "AnalysisStateMachine") {
        const HostRef package(
            Ask<AnalysisStateMachineProxy>(owner, &AnalysisStateMachineProxy::GetOwnerPackage));
        return PackageFolder(package.get(), diagramName, "logpkg", kLogical, FALSE);
    }
    // An owner whose pages lie nowhere the model can tell: the folder of the diagram's root package.
    return WithoutBlanks(RootFolderOf(diagramName));
}

// A collaboration diagram not owned by a capsule: the folder of the collaboration's owner package,
// else of its owner classifier.
CString CollaborationFolder(LPDISPATCH collaboration) {
    const HostRef package(Ask<CollaborationProxy>(collaboration, &CollaborationProxy::GetOwnerPackage));
    const CString packageName = kLogical.qualifiedName(package.get());
    HostRef classifier;
    CString name = packageName;
    if (name.IsEmpty()) {
        classifier.Reset(Ask<CollaborationProxy>(collaboration, &CollaborationProxy::GetOwnerClassifier));
        name = classifier ? Ask<ClassifierProxy>(classifier.get(), &ClassifierProxy::GetQualifiedName)
                          : CString();
    }
    const int colon = name.Find(kSeparator);
    CString folder;
    const HostRef classifierPackage(classifier ? ParentPackageOf(classifier.get()) : nullptr);
    if (classifier ? classifierPackage && UnderUnnamedRoot(classifierPackage.get(), kLogical)
                   : package && UnderUnnamedRoot(package.get(), kLogical)) {
        folder = classifier ? PackageFolder(classifierPackage.get(), CString(), "logpkg", kLogical, TRUE)
                            : PackageFolder(package.get(), CString(), "logpkg", kLogical, FALSE);
    } else if (colon < 0) {
        folder = RootLevel(!packageName.IsEmpty() ? packageName : name);
    } else if (classifier) {
        const HostRef parent(ParentPackageOf(classifier.get()));
        folder = RootLevel(name.Left(colon)) + LevelsToRoot(parent.get());
    } else {
        folder = RootLevel(name.Left(colon)) + LevelsToTop(package.get(), "logpkg", kLogical);
    }
    return WithoutBlanks(folder);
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

// The page path of a diagram that the page writer of its owner's publisher names: the publisher's
// folder, the prefix and the diagram's unique name.
CString PublisherPagePath(const ElementPublisher& publisher, const CString& prefix, LPDISPATCH diagram) {
    return publisher.GetFolder() + prefix + ElementPublisher::UniqueNameOf(diagram) + ".htm";
}

} // namespace

CString ElementPublisher::DiagramPagePath(LPDISPATCH /*noteView*/, LPDISPATCH diagram) {
    if (!diagram)
        return CString();
    DiagramProxy proxy(diagram, FALSE);
    const CString qualifiedName = proxy.GetQualifiedName();
    const CString type = proxy.GetTypeName();
    const HostRef owner(proxy.GetParent());
    const CString ownerType =
        owner ? Ask<ModelElementProxy>(owner.get(), &ModelElementProxy::GetTypeName) : CString();

    // A state diagram's page is written by the classifier whose machine it shows, in the
    // classifier's folder; without such a classifier, or when its pages are not written, the run
    // writes none.
    if (type == "StateDiagram") {
        const HostRef machine(StateMachineOf(owner.get(), ownerType));
        const HostRef classifier(ClassifierOfStateMachine(machine.get()));
        const std::unique_ptr<ElementPublisher> publisher =
            classifier ? MakePublisherOfType(
                             Ask<ModelElementProxy>(classifier.get(), &ModelElementProxy::GetTypeName),
                             classifier.get())
                       : nullptr;
        return publisher && publisher->IsPublished() ? PublisherPagePath(*publisher, "std", diagram)
                                                     : CString();
    }
    // The diagrams of an analysis machine are its publisher's "dgm" pages.
    if (ownerType == "AnalysisStateMachine") {
        const std::unique_ptr<ElementPublisher> publisher =
            MakePublisher(PublisherKind::AnalysisStateMachine, owner.get());
        return PublisherPagePath(*publisher, LoadResString(IDS_ANALYSIS_DIAGRAM_PREFIX), diagram);
    }

    CString folder = OwnerFolder(owner.get(), ownerType, qualifiedName);
    CString prefix;
    if (type == "ComponentDiagram") {
        prefix = "cd";
    } else if (type == "DeploymentDiagram") {
        prefix = "depl";
    } else if (type == "SequenceDiagram") {
        prefix = "sqd";
    } else if (type == "CollaborationDiagram") {
        if (ownerType == "Capsule") {
            prefix = "capcolld";
        } else if (owner) {
            prefix = "colld";
            folder = CollaborationFolder(owner.get());
        }
    } else if (type == "ClassDiagram") {
        prefix = Ask<ClassDiagramProxy>(diagram, &ClassDiagramProxy::IsUseCaseDiagram) ? "ucd" : "cld";
    } else {
        prefix = folder.Left(12) == "UseCaseView/" ? "ucd" : "cld";
    }
    return folder + prefix + UniqueNameOf(diagram) + ".htm";
}
