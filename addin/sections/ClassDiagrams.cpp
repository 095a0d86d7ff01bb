// Class and use case diagrams: their contents records, documentation files and pages, whose image
// maps link the elements shown and the relations drawn to their pages when the run writes them.
#include "core/DiagramPipeline.h"
#include "core/ElementPublisher.h"
#include "core/Helpers.h"
#include "core/HostObjects.h"
#include "core/PublisherFactory.h"
#include "core/RunContext.h"
#include "hostmodel/HostProxies.h"
#include "resources/ResourceIds.h"
#include "sections/SectionAids.h"

#include <initializer_list>
#include <memory>

namespace {

using sections::PublisherOfKind;

// The element kinds shown as boxes that link their own pages.
constexpr std::initializer_list<const char*> kBoxKinds = {"Class", "UseCase", "Capsule", "Protocol",
                                                          "LogicalPackage"};
// The kinds of client in whose folder a class dependency's page lies.
constexpr std::initializer_list<const char*> kClassDependencyClients = {"Class", "Capsule", "Protocol"};

// What a view of a class or use case diagram links: the site path (empty for nothing) and whether
// its region is the outline of a line.
struct ViewTarget {
    CString path;
    BOOL isLine = FALSE;
};

// The page prefix + unique name of a relation in the folder of the publisher of its client, when
// that publisher is published.
ViewTarget RelationTarget(const std::unique_ptr<ElementPublisher>& owner, LPCTSTR prefix,
                          LPDISPATCH relation) {
    if (!owner || !owner->IsPublished())
        return {};
    return {ElementPublisher::PagePathOf(owner->GetFolder(), prefix, relation), TRUE};
}

// The client of a realize relation: its class, else its capsule, else its protocol (a counted
// reference, or null).
LPDISPATCH RealizingClient(LPDISPATCH relation) {
    for (LPDISPATCH (RealizeRelationProxy::*clientOf)() :
         {&RealizeRelationProxy::GetClientClass, &RealizeRelationProxy::GetClientCapsule,
          &RealizeRelationProxy::GetClientProtocol}) {
        if (LPDISPATCH client = Ask<RealizeRelationProxy>(relation, clientOf))
            return client;
    }
    return nullptr;
}

// The target of a view that shows an element of the type.
ViewTarget TargetOf(LPDISPATCH element, const CString& type) {
    for (const char* kind : kBoxKinds) {
        if (type == kind) {
            const std::unique_ptr<ElementPublisher> publisher = MakePublisherOfType(type, element);
            return publisher->IsPublished() ? ViewTarget{publisher->GetPageStem() + sitefile::kPage, FALSE}
                                            : ViewTarget{};
        }
    }
    if (type == "LogicalPackageDependency") {
        // Its page lies in the folder of its client, a logical package.
        const HostRef client(Ask<RelationProxy>(element, &RelationProxy::GetClient));
        return RelationTarget(PublisherOfKind(client.get(), {"LogicalPackage"}), "dep", element);
    }
    if (type == "CapsuleRole") {
        // The role's page lies where the capsule whose structure holds it writes it.
        const CString path = ElementPublisher::ClassifierRolePagePath(element);
        return path.IsEmpty() ? ViewTarget{} : ViewTarget{path, TRUE};
    }
    if (type == "Generalization" || type == "ClassDependency") {
        const HostRef client(Ask<ClassifierRelationProxy>(element, &ClassifierRelationProxy::GetClient));
        return type == "Generalization"
                   ? RelationTarget(PublisherOfKind(client.get(), sections::kClassifierKinds), "gen", element)
                   : RelationTarget(PublisherOfKind(client.get(), kClassDependencyClients), "clsdep",
                                    element);
    }
    if (type == "RealizeRelation") {
        const HostRef client(RealizingClient(element));
        return RelationTarget(PublisherOfKind(client.get(), sections::kClassifierKinds), "real", element);
    }
    if (type == "Association") {
        return ElementPublisher::IsAssociationPublished(element)
                   ? ViewTarget{ElementPublisher::AssociationPagePath(element), TRUE}
                   : ViewTarget{};
    }
    return {};
}

// Adds the region of one view, if it gets one. At Basic an association's area is the one thing that
// leads to its page, so the diagram writes the page of each association it links (the classifiers
// at its ends write it from Intermediate on, where their association lists link it).
void AddClassDiagramRegion(const ElementPublisher& self, CPtrList& regions, LPDISPATCH view) {
    const HostRef element(Ask<ItemViewProxy>(view, &ItemViewProxy::GetModelElement));
    if (!element) {
        sections::AddLinkedDiagramRegion(regions, view);
        return;
    }
    const CString type = Ask<ModelElementProxy>(element.get(), &ModelElementProxy::GetTypeName);
    const ViewTarget target = TargetOf(element.get(), type);
    if (target.path.IsEmpty())
        return;
    ElementPublisher::AddHotRegion(regions, view, target.path, target.isLine, FALSE);
    if (type == "Association" && sections::DetailLevel(GetMainDialog()) == 0)
        self.WriteAssociationPage(element.get());
}

} // namespace

int ElementPublisher::PublishClassDiagrams(const HostList& diagrams) const {
    if (m_run == nullptr || m_run->GetDiagramType() <= 0)
        return 1;
    BOOL status = TRUE;
    ForEachElement(diagrams, [&](LPDISPATCH diagram) {
        status = m_run->SetStatusForElement(
            IDS_CLASS_DIAGRAM, Ask<ClassDiagramProxy>(diagram, &ClassDiagramProxy::GetName), TRUE);
        if (status)
            PublishClassDiagram(diagram);
        return status != FALSE;
    });
    return status ? 1 : 0;
}

void ElementPublisher::PublishClassDiagram(LPDISPATCH diagram) const {
    if (diagram == nullptr)
        return;
    ClassDiagramProxy proxy;
    proxy.AttachDispatch(diagram, FALSE);
    const BOOL useCases = proxy.IsUseCaseDiagram();
    const CString stem = DiagramStem(useCases ? "ucd" : "cld", diagram);
    const CString name = proxy.GetName();

    sections::AppendDiagramRecord(*this, sections::DetailLevel(m_run), name,
                                  useCases ? "ucdiag.gif" : "clsdiag.gif", stem, diagram, FALSE);
    WriteTextFile(proxy.GetDocumentation(), stem + sitefile::kText);
    const HostRef package(proxy.GetParentPackage());
    WriteDiagramPage(
        {.stem = stem,
         .kindLabel = LoadResString(useCases ? IDS_USE_CASE_DIAGRAM : IDS_CLASS_DIAGRAM),
         .ownerName =
             package ? Ask<LogicalPackageProxy>(package.get(), &LogicalPackageProxy::GetName) : CString(),
         .diagramName = name,
         .diagram = diagram,
         .collectRegions = [&](CPtrList& regions) {
             ForEachElement(ReadList<&DiagramProxy::GetItemViews>(diagram),
                            [&](LPDISPATCH view) { AddClassDiagramRegion(*this, regions, view); });
         }});
}
