/*
 * Publishes a capsule's page and the pages that hang on it: roles, ports, relations, the structure
 * diagram, the state machine and the collaborations. WritePageBody runs the whole sequence,
 * writing sections into the open page while the other calls write files of their own. The detail
 * level decides which sections appear, and the picture setting decides whether diagrams are made.
 * An empty port page path is the shared sign that a port has no page: the ports list then shows a
 * name, the diagram gets no hot region and no file is written.
 */
#include "publishers/CapsulePublisher.h"

#include "core/DiagramPipeline.h"
#include "core/Helpers.h"
#include "core/PageFile.h"
#include "core/RunContext.h"
#include "publishers/PageParts.h"
#include "resources/ResourceIds.h"
#include "sections/SectionAids.h"

#include <memory>

namespace {

// Handed to the base class constructor, which gets from it what sets a capsule apart from other
// classifiers. The values are matched by position, so their order has to follow the fields of
// ClassifierKind. The icon is the same for every capsule, and the second function finds the
// capsule at the client end of a realize relation.
const ClassifierKind kCapsuleKind = {
    PublisherKind::Capsule,
    IDS_CAPSULE,
    "Capsule",
    [](LPDISPATCH) { return CString("capsule.gif"); },
    IDS_MY_CAPSULE,
    [](LPDISPATCH relation) { return Ask<RealizeRelationProxy>(relation, &RealizeRelationProxy::GetClientCapsule); },
    TRUE,
};

// The stem is built from this prefix twice, for the contents record and for the page file. Both
// must agree or the record would point at another file.
constexpr char kStructureDiagramPrefix[] = "capcolld";
constexpr char kStructureDiagramIcon[] = "structure_diagram.gif";

// The publisher of the capsule that owns a capsule role or port (through the role's collaboration)
// when it is published; null otherwise.
std::unique_ptr<ElementPublisher> PublishedOwnerCapsule(LPDISPATCH role) {
    // The owner is reached in two steps, from role to collaboration to classifier, and either step
    // may come back empty.
    const HostRef collaboration(Ask<RoleProxy>(role, &RoleProxy::GetCollaboration));
    const HostRef owner(collaboration
                            ? Ask<CollaborationProxy>(collaboration.get(), &CollaborationProxy::GetOwnerClassifier)
                            : nullptr);
    std::unique_ptr<ElementPublisher> capsule = sections::PublisherOfKind(owner.get(), {"Capsule"});
    return capsule && capsule->IsPublished() ? std::move(capsule) : nullptr;
}

// A capsule without a parent package gives an empty name.
CString PackageNameOf(LPDISPATCH capsule) {
    const HostRef package(Ask<ClassifierProxy>(capsule, &ClassifierProxy::GetParentPackage));
    return package ? Ask<LogicalPackageProxy>(package.get(), &LogicalPackageProxy::GetName) : CString();
}

} // namespace

CapsulePublisher::CapsulePublisher(LPDISPATCH element) : ClassifierPublisher(element, kCapsuleKind) {}

// One step for the capsule itself, one if it has a state machine and one if it has collaborations.
// A capsule with a machine and no collaborations counts 2. The collaborations are one step however
// many there are, which matches the single PostStep in PublishCollaborationDiagrams.
int CapsulePublisher::GetStepCount() {
    const HostRef machine(m_proxy.GetStateMachine());
    const HostRef collaborations(m_proxy.GetCollaborations());
    return 1 + (machine ? 1 : 0) + (collaborations ? 1 : 0);
}

// A FALSE from the state machine ends the body at once, so collaborations and property settings
// are not written after it. Otherwise the answer is whether the run wants to go on, and TRUE when
// there is no run.
BOOL CapsulePublisher::WritePageBody(CPageFile& page, LPDISPATCH element) {
    const int detail = DetailLevel();
    WriteBodyHead(page, element);
    if (detail > 1)
        WriteTwoPropertyRows(page, element);
    if (detail > 0) {
        WriteAssignedComponentsSection(page, element);
        WriteMemberAndRelationSections(page, element);
        WriteRolesSection(page, element);
        WritePortsSection(page, element);
        PublishMemberPages(element);
        PublishActivityModelsInFolder(element);
    }
    // From here on the relation pages, structure, state machine and collaborations are handled at
    // every detail level; only the property settings at the end need level 2.
    PublishRelationPages(element);
    // A capsule may have no structure; PublishStructureDiagram returns at once on null.
    const HostRef structure(Ask<CapsuleProxy>(element, &CapsuleProxy::GetStructure));
    PublishStructureDiagram(structure.get());
    if (!PublishStateMachine(element))
        return FALSE;
    PublishCollaborationDiagrams(element);
    if (detail > 1)
        WritePropertySettings(page, Ask<CapsuleProxy>(element, &CapsuleProxy::GetLanguage), element, TRUE);
    return !m_run || m_run->ContinuePublishing();
}

CString CapsulePublisher::PortPagePath(LPDISPATCH port) {
    return sections::PortPagePath(port);
}

// The section is left out when no list comes back. Ports are listed in the order in which the host
// gives them.
void CapsulePublisher::WritePortsSection(CPageFile& page, LPDISPATCH capsule) const {
    const HostRef structure(Ask<CapsuleProxy>(capsule, &CapsuleProxy::GetStructure));
    const HostList ports = ReadList<&CapsuleStructureProxy::GetPorts>(structure.get());
    if (!ports)
        return;
    CStringList items;
    ForEachElement(ports, [&](LPDISPATCH port) {
        // A port whose page is not written stands by its name.
        const CString path = PortPagePath(port);
        items.AddTail(path.IsEmpty() ? NameOrNotNamed(Ask<PortProxy>(port, &PortProxy::GetName))
                                     : ElementPageLink(port, path, nullptr));
    });
    WriteListTable(page, items, LoadResString(IDS_PORTS));
}

// Roles, ports and connectors are walked before the picture test, so their pages do not depend on
// whether diagrams are wanted.
void CapsulePublisher::PublishStructureDiagram(LPDISPATCH structure) const {
    if (structure == nullptr)
        return;
    sections::PublishEachWithStatus(m_run, ReadList<&CollaborationProxy::GetClassifierRoles>(structure),
                                    IDS_CAPSULE_ROLE, [&](LPDISPATCH role) { WriteClassifierRolePage(role); });
    // Port pages follow the same condition as relation pages, not the detail level of this capsule
    // alone.
    if (pageparts::RelationPagesReached(m_run))
        sections::PublishEachWithStatus(m_run, ReadList<&CapsuleStructureProxy::GetPorts>(structure), IDS_PORT,
                                        [&](LPDISPATCH port) { WritePortPage(port); });
    // The action is empty: connectors are walked for the status only and get no page here.
    sections::PublishEachWithStatus(m_run, ReadList<&CollaborationProxy::GetConnectors>(structure), IDS_CONNECTOR,
                                    [](LPDISPATCH) {});

    // Leaving here, or below when there is no diagram, also skips the interactions of the
    // structure, since they are published inside the diagram's block.
    if (!pageparts::WithPictures(m_run))
        return;
    const HostRef diagram(Ask<CollaborationProxy>(structure, &CollaborationProxy::GetCollaborationDiagram));
    if (!diagram)
        return;
    const CString stem = DiagramStem(kStructureDiagramPrefix, diagram.get());
    // The diagram's record and, after it, those of the interactions' diagrams, in one block.
    const FolderContentsBlock block(
        *this, sections::DiagramContentsRecord(
                   *this, Ask<CollaborationDiagramProxy>(diagram.get(), &CollaborationDiagramProxy::GetName),
                   kStructureDiagramIcon, stem, diagram.get()));
    // The block object lives to the end of the method, so the diagram page and the interactions
    // below fall inside it. A temporary without a name would end the block before they were
    // written.
    const CString packageName = PackageNameOf(m_element);
    WriteStructureDiagramPage(packageName, diagram.get());
    PublishInteractions(ReadList<&CollaborationProxy::GetInteractions>(structure), nullptr, packageName);
}

void CapsulePublisher::WriteStructureDiagramPage(const CString& packageName, LPDISPATCH diagram) const {
    CollaborationDiagramProxy proxy;
    proxy.AttachDispatch(diagram, FALSE);
    const CString stem = DiagramStem(kStructureDiagramPrefix, diagram);
    // The documentation shares the page's stem and differs only in its ending.
    WriteTextFile(proxy.GetDocumentation(), stem + sitefile::kText);
    WriteDiagramPage({.stem = stem,
                      .kindLabel = LoadResString(IDS_STRUCTURE_DIAGRAM),
                      .ownerName = packageName,
                      .diagramName = proxy.GetName(),
                      .diagram = diagram,
                      .collectRegions = [&](CPtrList& regions) {
                          // Makes the clickable areas. A capsule role gets one only if the capsule
                          // that owns it is published, a port only if it has a page path. For any
                          // other type the page stays empty and the view is drawn without a link.
                          pageparts::ForEachElementView(
                              diagram, [&](LPDISPATCH view, LPDISPATCH element, const CString& typeName) {
                                  CString page;
                                  if (typeName == "CapsuleRole" && PublishedOwnerCapsule(element))
                                      page = ClassifierRolePagePath(element);
                                  else if (typeName == "Port")
                                      page = PortPagePath(element);
                                  if (!page.IsEmpty())
                                      AddHotRegion(regions, view, page, FALSE, FALSE);
                              });
                      }});
}

// PublishStructureDiagram calls this for each port, so a port without a page path is sorted out
// here and not by the caller.
void CapsulePublisher::WritePortPage(LPDISPATCH port) const {
    const CString path = PortPagePath(port);
    if (path.IsEmpty())
        return;
    PortProxy proxy;
    proxy.AttachDispatch(port, FALSE);
    const int detail = DetailLevel();
    sections::WritePage(*this, path, [&](CPageFile& page) {
        WriteLine(page, HeadingParagraph(
                            TitleText(NameOrNotNamed(proxy.GetName()), proxy.GetStereotype(), " ", IDS_PORT)));
        WriteLine(page, DocumentationBlock(proxy.GetDocumentation()));
        if (detail > 0)
            WriteExternalDocumentsSection(page, port);
        if (detail > 1) {
            // The port is asked as a role to find its collaboration, whose owner is the capsule
            // shown as client; the protocol comes from the port itself.
            const HostRef collaboration(Ask<RoleProxy>(port, &RoleProxy::GetCollaboration));
            const HostRef capsule(Ask<CollaborationProxy>(collaboration.get(), &CollaborationProxy::GetOwnerClassifier));
            const HostRef protocol(proxy.GetProtocol());
            WriteLine(page, WrapTable(FourCellRow(LoadEscapedString(IDS_CLIENT_CAPSULE),
                                                  ClassifierLink(capsule.get(), nullptr),
                                                  LoadEscapedString(IDS_SUPPLIER_PROTOCOL),
                                                  ClassifierLink(protocol.get(), nullptr)) +
                                      LabelValueRow(LoadEscapedString(IDS_MULTIPLICITY),
                                                    EscapeAndNbsp(proxy.GetMultiplicity()))));
        }
    });
}

BOOL CapsulePublisher::PublishCollaborationDiagrams(LPDISPATCH capsule) const {
    // This value is what the caller gets if the capsule has no collaborations, or if a host error
    // strikes before the step is posted.
    BOOL result = !m_run || m_run->ContinuePublishing();
    sections::EndsAtHostError([&] {
        const HostList collaborations = ReadList<&ClassifierProxy::GetCollaborations>(capsule);
        if (!collaborations)
            return;
        const CString name = Ask<CapsuleProxy>(capsule, &CapsuleProxy::GetName);
        // Posted once for all collaborations, and only when there is a list. A refusal ends the
        // method before any of them is published.
        result = pageparts::PostStep(m_run, IDS_COLLABORATION_DIAGRAM, name);
        if (!result)
            return;
        ForEachElement(collaborations, [&](LPDISPATCH collaboration) {
            // Without pictures only the diagram is left out; the collaboration itself is still
            // published.
            if (pageparts::WithPictures(m_run)) {
                const HostRef diagram(
                    Ask<CollaborationProxy>(collaboration, &CollaborationProxy::GetCollaborationDiagram));
                if (diagram)
                    PublishCollaborationDiagram(name, diagram.get());
            }
            PublishCollaboration(collaboration);
        });
    });
    return result;
}
