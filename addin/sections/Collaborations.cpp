// Collaborations: the pages of their classifier and association roles in the role folder, the
// collaboration diagram with its picture, map and contents record, the pages of their
// interactions, and the role lists that the pages of capsules, classes, use cases and logical
// packages show.
#include "core/DiagramPipeline.h"
#include "core/ElementPublisher.h"
#include "core/Helpers.h"
#include "core/HostObjects.h"
#include "core/PageFile.h"
#include "core/PublisherFactory.h"
#include "core/RunContext.h"
#include "hostmodel/HostProxies.h"
#include "resources/ResourceIds.h"
#include "sections/SectionAids.h"

#include <memory>
#include <type_traits>

namespace {

using sections::DetailLevel;

// The publisher whose folder is the role folder of a collaboration's roles: that of its owner
// package when it has one, else that of its owner classifier (a capsule, class or use case); null
// when that publisher is not published, or there is none.
std::unique_ptr<ElementPublisher> RoleFolderOwner(LPDISPATCH collaboration) {
    if (collaboration == nullptr)
        return nullptr;
    std::unique_ptr<ElementPublisher> owner;
    const HostRef package(Ask<CollaborationProxy>(collaboration, &CollaborationProxy::GetOwnerPackage));
    if (package) {
        owner = MakePublisher(PublisherKind::LogicalPackage, package.get());
    } else {
        const HostRef classifier(
            Ask<CollaborationProxy>(collaboration, &CollaborationProxy::GetOwnerClassifier));
        owner = sections::PublisherOfKind(classifier.get(), {"Capsule", "Class", "UseCase"});
    }
    return owner && owner->IsPublished() ? std::move(owner) : nullptr;
}

// The page of a role in its role folder, and the publisher of that folder; an empty path and no
// publisher without role folder.
struct RolePage {
    std::unique_ptr<ElementPublisher> folderOwner;
    CString path;
};

// Whether a page lists the classifier roles of the collaboration, from Intermediate on: a capsule's
// page those of its structure, a class's or use case's page those of its collaborations, a logical
// package's page those of the collaborations of its context element (the package itself). The
// roles of a capsule's other collaborations are listed nowhere.
BOOL AreRolesListed(LPDISPATCH collaboration) {
    const HostRef package(Ask<CollaborationProxy>(collaboration, &CollaborationProxy::GetOwnerPackage));
    if (package) {
        const HostRef context(
            Ask<LogicalPackageProxy>(package.get(), &LogicalPackageProxy::GetContextElement));
        return context.get() == package.get();
    }
    const HostRef classifier(Ask<CollaborationProxy>(collaboration, &CollaborationProxy::GetOwnerClassifier));
    if (!classifier)
        return FALSE;
    const CString type = Ask<ModelElementProxy>(classifier.get(), &ModelElementProxy::GetTypeName);
    if (type == "Class" || type == "UseCase")
        return TRUE;
    if (type != "Capsule")
        return FALSE;
    const HostRef structure(Ask<CapsuleProxy>(classifier.get(), &CapsuleProxy::GetStructure));
    return structure.get() == collaboration;
}

// Whether the run leads a reader to the pages of the collaboration's roles, and so writes them:
// with pictures the collaboration's diagram (a capsule's structure diagram) links every role, from
// Intermediate on the role lists link the classifier roles they list. Association roles are
// shown on the diagram alone.
BOOL AreRolePagesReached(LPDISPATCH collaboration, BOOL classifierRoles) {
    const RunContext* run = GetMainDialog();
    if (run && run->GetDiagramType() != 0) {
        const HostRef diagram(
            Ask<CollaborationProxy>(collaboration, &CollaborationProxy::GetCollaborationDiagram));
        if (diagram)
            return TRUE;
    }
    return classifierRoles && DetailLevel(run) > 0 && AreRolesListed(collaboration);
}

// The page of a role when the run writes it: the role has a role folder and a reader is led to it.
template <class Proxy>
RolePage RolePageOf(LPDISPATCH role, LPCTSTR prefix) {
    RolePage page;
    if (role == nullptr)
        return page;
    const HostRef collaboration(Ask<Proxy>(role, &Proxy::GetCollaboration));
    page.folderOwner = RoleFolderOwner(collaboration.get());
    if (page.folderOwner &&
        AreRolePagesReached(collaboration.get(), std::is_same_v<Proxy, RoleProxy> ? TRUE : FALSE))
        page.path = ElementPublisher::PagePathOf(page.folderOwner->GetFolder(), prefix, role);
    return page;
}
constexpr char kClassifierRolePrefix[] = "clrole";
constexpr char kAssociationRolePrefix[] = "assrole";

// What a role page shows of its role besides the client.
struct RoleFacts {
    CString name;
    CString stereotype;
    CString documentation;
    CString multiplicity;
    UINT kindWord;
    UINT supplierLabel;
    CString supplierLink;
};

// A whole role page: heading, documentation, from Intermediate on the external documents, at Full
// the client (the collaboration's package, or its classifier), the supplier and the multiplicity.
// Links lead from the role folder.
void WriteRolePage(const ElementPublisher& self, int detail, const RolePage& page, LPDISPATCH role,
                   LPDISPATCH collaboration, const RoleFacts& facts) {
    const CString folder = page.folderOwner->GetFolder();
    sections::WritePage(self, page.path, [&](CPageFile& file) {
        ElementPublisher::WriteLine(
            file, ElementPublisher::HeadingParagraph(ElementPublisher::TitleText(
                      ElementPublisher::EscapeAndNbsp(facts.name), facts.stereotype, " ", facts.kindWord)));
        ElementPublisher::WriteLine(file, ElementPublisher::DocumentationBlock(facts.documentation));
        if (detail > 0)
            self.WriteExternalDocumentsSection(file, role);
        if (detail > 1) {
            const HostRef package(
                Ask<CollaborationProxy>(collaboration, &CollaborationProxy::GetOwnerPackage));
            CString clientLabel, clientLink;
            if (package) {
                clientLabel = ElementPublisher::LoadEscapedString(IDS_CLIENT_LOGICAL_PACKAGE);
                clientLink = self.LogicalPackageLink(package.get(), folder);
            } else {
                const HostRef classifier(
                    Ask<CollaborationProxy>(collaboration, &CollaborationProxy::GetOwnerClassifier));
                clientLabel = ElementPublisher::LoadEscapedString(IDS_CLIENT_CLASSIFIER);
                clientLink = self.ClassifierLink(classifier.get(), folder);
            }
            ElementPublisher::WriteLine(
                file,
                ElementPublisher::WrapTable(
                    ElementPublisher::FourCellRow(clientLabel, clientLink,
                                                  ElementPublisher::LoadEscapedString(facts.supplierLabel),
                                                  facts.supplierLink) +
                    ElementPublisher::LabelValueRow(ElementPublisher::LoadEscapedString(IDS_MULTIPLICITY),
                                                    ElementPublisher::EscapeAndNbsp(facts.multiplicity))));
        }
    });
}

} // namespace

CString ElementPublisher::ClassifierRolePagePath(LPDISPATCH role) {
    return RolePageOf<RoleProxy>(role, kClassifierRolePrefix).path;
}

CString ElementPublisher::AssociationRolePagePath(LPDISPATCH role) {
    return RolePageOf<AssociationRoleProxy>(role, kAssociationRolePrefix).path;
}

// ---- Role pages ----

void ElementPublisher::WriteClassifierRolePage(LPDISPATCH role) const {
    const RolePage page = RolePageOf<RoleProxy>(role, kClassifierRolePrefix);
    if (page.path.IsEmpty())
        return;
    ClassifierRoleProxy proxy;
    proxy.AttachDispatch(role, FALSE);
    const HostRef collaboration(Ask<RoleProxy>(role, &RoleProxy::GetCollaboration));
    const HostRef classifier(Ask<RoleProxy>(role, &RoleProxy::GetClassifier));
    WriteRolePage(*this, DetailLevel(m_run), page, role, collaboration.get(),
                  {.name = proxy.GetName(),
                   .stereotype = proxy.GetStereotype(),
                   .documentation = proxy.GetDocumentation(),
                   .multiplicity = proxy.GetMultiplicity(),
                   .kindWord = proxy.GetTypeName() == "CapsuleRole" ? IDS_CAPSULE_ROLE : IDS_CLASSIFIER_ROLE,
                   .supplierLabel = IDS_SUPPLIER_CLASSIFIER,
                   .supplierLink = ClassifierLink(classifier.get(), page.folderOwner->GetFolder())});
}

void ElementPublisher::WriteAssociationRolePage(LPDISPATCH role) const {
    const RolePage page = RolePageOf<AssociationRoleProxy>(role, kAssociationRolePrefix);
    if (page.path.IsEmpty())
        return;
    AssociationRoleProxy proxy;
    proxy.AttachDispatch(role, FALSE);
    const HostRef collaboration(proxy.GetCollaboration());
    const HostRef association(proxy.GetAssociation());
    WriteRolePage(*this, DetailLevel(m_run), page, role, collaboration.get(),
                  {.name = proxy.GetName(),
                   .stereotype = proxy.GetStereotype(),
                   .documentation = proxy.GetDocumentation(),
                   .multiplicity = proxy.GetMultiplicity(),
                   .kindWord = IDS_ASSOCIATION_ROLE,
                   .supplierLabel = IDS_SUPPLIER_ASSOCIATION,
                   // The role folder's publisher links from there.
                   .supplierLink = page.folderOwner->BaseAssociationLink(association.get(), nullptr)});
}

// ---- Collaborations and their diagrams ----

void ElementPublisher::PublishCollaboration(LPDISPATCH collaboration) const {
    if (collaboration == nullptr)
        return;
    CollaborationProxy proxy;
    proxy.AttachDispatch(collaboration, FALSE);

    sections::PublishEachWithStatus(m_run, ReadList<&CollaborationProxy::GetClassifierRoles>(collaboration),
                                    IDS_CLASSIFIER_ROLE, [&](LPDISPATCH role) { WriteClassifierRolePage(role); });
    sections::PublishEachWithStatus(m_run, ReadList<&CollaborationProxy::GetAssociationRoles>(collaboration),
                                    IDS_ASSOCIATION_ROLE, [&](LPDISPATCH role) { WriteAssociationRolePage(role); });

    // The diagram and the interactions are published with pictures only.
    if (m_run == nullptr || m_run->GetDiagramType() == 0)
        return;
    const HostRef diagram(proxy.GetCollaborationDiagram());
    if (!diagram)
        return;
    const HostRef package(proxy.GetOwnerPackage());
    const HostRef classifier(proxy.GetOwnerClassifier());
    const CString stem = DiagramStem("colld", diagram.get());
    {
        // A classifier's collaboration diagram and its interactions' diagrams form one block
        // under the classifier's record; a package's stands beside the package's records.
        CPageFile contents;
        OpenPageFile(contents, m_folder + LoadResString(IDS_CONTENTS_FILE), TRUE);
        if (classifier)
            WriteChildrenOpen(contents);
        WriteLine(contents,
                  sections::DiagramContentsRecord(
                      *this,
                      Ask<CollaborationDiagramProxy>(diagram.get(), &CollaborationDiagramProxy::GetName),
                      "colldiag.gif", stem, diagram.get()));
        contents.Close();
    }
    const CString ownerName = package ? Ask<LogicalPackageProxy>(package.get(), &LogicalPackageProxy::GetName)
                              : classifier ? Ask<ClassifierProxy>(classifier.get(), &ClassifierProxy::GetName)
                                           : CString();
    PublishCollaborationDiagram(ownerName, diagram.get());

    // Each sequence diagram's record, in a block of its own, is a child of the diagram's.
    PublishInteractions(ReadList<&CollaborationProxy::GetInteractions>(collaboration), collaboration, ownerName);

    if (classifier) {
        CPageFile contents;
        OpenPageFile(contents, m_folder + LoadResString(IDS_CONTENTS_FILE), TRUE);
        WriteChildrenClose(contents);
        contents.Close();
    }
}

void ElementPublisher::PublishCollaborationDiagram(const CString& ownerName, LPDISPATCH diagram) const {
    if (diagram == nullptr)
        return;
    CollaborationDiagramProxy proxy;
    proxy.AttachDispatch(diagram, FALSE);
    const CString stem = DiagramStem("colld", diagram);
    WriteTextFile(proxy.GetDocumentation(), stem + sitefile::kText);
    WriteDiagramPage(
        {.stem = stem,
         .kindLabel = LoadResString(IDS_COLLABORATION_DIAGRAM),
         .ownerName = ownerName,
         .diagramName = proxy.GetName(),
         .diagram = diagram,
         .collectRegions = [&](CPtrList& regions) {
             ForEachElement(ReadList<&DiagramProxy::GetItemViews>(diagram), [&](LPDISPATCH view) {
                 const HostRef element(Ask<ItemViewProxy>(view, &ItemViewProxy::GetModelElement));
                 if (!element) {
                     sections::AddLinkedDiagramRegion(regions, view);
                     return;
                 }
                 // Roles without role folder have no page, and no region.
                 const CString type = Ask<ModelElementProxy>(element.get(), &ModelElementProxy::GetTypeName);
                 if (type == "CapsuleRole" || type == "ClassifierRole") {
                     const CString page = ClassifierRolePagePath(element.get());
                     if (!page.IsEmpty())
                         AddHotRegion(regions, view, page, FALSE, FALSE);
                 } else if (type == "AssociationRole") {
                     const CString page = AssociationRolePagePath(element.get());
                     if (!page.IsEmpty())
                         AddHotRegion(regions, view, page, TRUE, FALSE);
                 }
             });
         }});
}

// ---- Role lists ----

void ElementPublisher::WriteRolesSection(CPageFile& file, LPDISPATCH element) const {
    if (element == nullptr)
        return;
    const CString type = Ask<ModelElementProxy>(element, &ModelElementProxy::GetTypeName);
    if (type == "Capsule") {
        const HostRef structure(Ask<CapsuleProxy>(element, &CapsuleProxy::GetStructure));
        WriteRoleList(file, ReadList<&CollaborationProxy::GetClassifierRoles>(structure.get()),
                      LoadResString(IDS_CAPSULE_ROLES));
        return;
    }
    HostList collaborations;
    if (type == "Class" || type == "UseCase")
        collaborations = ReadList<&ClassifierProxy::GetCollaborations>(element);
    else if (type == "LogicalPackage")
        collaborations = ReadList<&LogicalPackageProxy::GetCollaborations>(element);
    ForEachElement(collaborations, [&](LPDISPATCH collaboration) {
        WriteRoleList(file, ReadList<&CollaborationProxy::GetClassifierRoles>(collaboration),
                      LoadResString(IDS_ROLES) + LoadResString(IDS_ROLES_FOR) +
                          Ask<CollaborationProxy>(collaboration, &CollaborationProxy::GetName));
    });
}

void ElementPublisher::WriteRoleList(CPageFile& file, const HostList& roles, const CString& title) const {
    const CString base = CurrentPageFolder(file);
    CStringList links;
    ForEachElement(roles, [&](LPDISPATCH role) {
        // A role without role folder has no page: its name stands.
        const CString page = ClassifierRolePagePath(role);
        links.AddTail(page.IsEmpty()
                          ? NameOrNotNamed(Ask<ClassifierRoleProxy>(role, &ClassifierRoleProxy::GetName))
                          : ElementPageLink(role, page, base));
    });
    WriteListTable(file, links, title);
}
