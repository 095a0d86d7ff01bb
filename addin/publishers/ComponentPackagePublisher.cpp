/*
 * Publishes a component package: its documentation file, external document entries, page,
 * component diagrams and components, in that order. PublishFiles drives the sequence, posts a
 * status before the page and before each diagram, and gives up at the first FALSE, which means
 * that the run is to stop. The package page, the diagrams and the component publishers share
 * m_dependencyPages, so that a dependency page is written once in the package's run. The pages of
 * relations drawn in a diagram are written while its views are walked for the picture's regions.
 */
#include "publishers/ComponentPackagePublisher.h"

#include "core/DiagramPipeline.h"
#include "core/Helpers.h"
#include "core/HostCollections.h"
#include "core/PageFile.h"
#include "core/RunContext.h"
#include "core/RunningHost.h"
#include "publishers/ComponentPublisher.h"
#include "publishers/PageParts.h"
#include "resources/ResourceIds.h"
#include "sections/SectionAids.h"

#include <memory>

namespace {

using pageparts::CountOf;
using pageparts::PostStep;
using sections::DetailLevel;

const PackageWalk kComponentWalk = {
    "cpkg",
    [](LPDISPATCH package) -> BOOL {
        return Ask<ComponentPackageProxy>(package, &ComponentPackageProxy::IsRootPackage);
    },
    [](LPDISPATCH package) {
        return Ask<ComponentPackageProxy>(package, &ComponentPackageProxy::GetParentPackage);
    },
};

constexpr char kDiagramIcon[] = "compdiag.gif";

CString TypeNameOf(LPDISPATCH element) {
    return Ask<ModelElementProxy>(element, &ModelElementProxy::GetTypeName);
}

// A publisher of the component that realizes the relation, in whose folder the relation's page
// lies; null for a relation without one.
std::unique_ptr<ElementPublisher> RealizingComponent(LPDISPATCH relation) {
    const HostRef client(Ask<RealizeRelationProxy>(relation, &RealizeRelationProxy::GetClientComponent));
    return client ? MakePublisher(PublisherKind::Component, client.get()) : nullptr;
}

} // namespace

ComponentPackagePublisher::ComponentPackagePublisher(LPDISPATCH element) : KindPublisher(element) {
    InitPackage(kComponentWalk);
}

int ComponentPackagePublisher::GetStepCount() {
    const HostRef diagrams(m_proxy.GetComponentDiagrams());
    const HostRef components(m_proxy.GetComponents());
    // One step for the package page, one per diagram and one per component: two diagrams and three
    // components make 6. PublishFiles posts the first two kinds itself, so a step added there
    // needs a term here.
    return 1 + CountOf(diagrams.get()) + CountOf(components.get());
}

BOOL ComponentPackagePublisher::Publish() {
    return pageparts::PublishPackageThenRecord(*this, m_proxy.IsRootPackage(),
                                               [this] { return PublishFiles(); });
}

BOOL ComponentPackagePublisher::PublishFiles() {
    // Starts from an empty set, so that publishing again with the same object writes the
    // dependency pages anew.
    m_dependencyPages = DependencyPages();
    const int detail = DetailLevel(m_run);
    const HostList diagrams = ReadList<&ComponentPackageProxy::GetComponentDiagrams>(m_element);
    const HostList components = ReadList<&ComponentPackageProxy::GetComponents>(m_element);
    const CString stem = GetPageStem();
    const CString contentsFile = m_folder + LoadResString(IDS_CONTENTS_FILE);

    WriteTextFile(m_proxy.GetDocumentation(), stem + sitefile::kText);
    // Only records make the folder's contents file: one that no record names is left unmade.
    const HostRef documents(Ask<ModelElementProxy>(m_element, &ModelElementProxy::GetExternalDocuments));
    if (detail > 0 && CountOf(documents.get()) > 0) {
        CPageFile contents;
        OpenPageFile(contents, contentsFile, TRUE);
        WriteExternalDocumentEntries(contents, m_element, m_folder);
        contents.Close();
    }
    // A partly unselected package ends here with success: its documentation file and any external
    // document entries are written, but no page, diagram or component, and the run goes on.
    if (m_publishState == UnselectedPartly)
        return TRUE;
    if (!PostStep(m_run, IDS_PACKAGE, m_name))
        return FALSE;
    WritePackagePage();

    // TRUE from the start, so a package without diagrams and components counts as done.
    BOOL result = TRUE;
    ForEachElement(diagrams, [&](LPDISPATCH diagram) {
        // Posted before the diagram is written, so a stop leaves this diagram and everything after
        // it unwritten.
        result = PostStep(m_run, IDS_COMPONENT_DIAGRAM,
                          Ask<ComponentDiagramProxy>(diagram, &ComponentDiagramProxy::GetName));
        if (result)
            PublishComponentDiagram(diagram);
        return result != FALSE;
    });
    if (!result)
        return FALSE;
    ForEachElement(components, [&](LPDISPATCH component) {
        ComponentPublisher publisher(component);
        // Has to come before Publish, because the component's dependency pages are written during
        // that call. The set belongs to this object and outlives the component's publisher.
        publisher.ShareDependencyPages(&m_dependencyPages);
        result = publisher.Publish();
        return result != FALSE;
    });
    return result;
}

void ComponentPackagePublisher::WritePackagePage() {
    const int detail = DetailLevel(m_run);
    const CString documentation = m_proxy.GetDocumentation();
    CPageFile file;
    OpenPageFile(file, GetPageStem() + sitefile::kPage, FALSE);
    WritePageHead(file);
    WriteLine(file, HeadingParagraph(
                        TitleText(NameOrNotNamed(m_name), m_proxy.GetStereotypeName(), " ", IDS_PACKAGE)));
    WriteLine(file, DocumentationBlock(documentation));
    // The sections build up with the detail level: 0 gives title and documentation, 1 adds
    // external documents and the contained packages and components, and 2 or more also adds the
    // parent package, visible packages, dependencies and property settings.
    if (detail > 0)
        WriteExternalDocumentsSection(file, m_element);
    if (detail > 1)
        WriteLine(file, pageparts::LabelledValueTable(IDS_PARENT_PACKAGE, ParentPackageText()));
    if (detail > 0) {
        pageparts::WriteLinkList(*this, file, ReadList<&ComponentPackageProxy::GetSubPackages>(m_element),
                                 PublisherKind::ComponentPackage, LoadResString(IDS_CONTAINED_PACKAGES));
        pageparts::WriteLinkList(*this, file, ReadList<&ComponentPackageProxy::GetComponents>(m_element),
                                 PublisherKind::Component, LoadResString(IDS_CONTAINED_COMPONENTS));
    }
    if (detail > 1) {
        pageparts::WriteLinkList(*this, file, ReadList<&ComponentPackageProxy::GetVisiblePackages>(m_element),
                                 PublisherKind::ComponentPackage, LoadResString(IDS_VISIBLE_PACKAGES));
        // The deque holds a counted reference to each dependency until the table is written. It
        // stays empty without a running model or a root package, and then the table call writes
        // nothing.
        std::deque<HostRef> dependencies;
        CollectPackageDependencies(dependencies);
        WriteComponentDependencyTable(*this, file, dependencies, LoadResString(IDS_DEPENDENCIES),
                                      &m_dependencyPages);
        WritePropertySettings(file, "*", m_element, TRUE);
    }
    WritePageFoot(file);
    file.Close();
}

CString ComponentPackagePublisher::ParentPackageText() {
    // The root is not asked for a parent; the helper gets null in place of one.
    if (m_proxy.IsRootPackage())
        return pageparts::ParentPackageText(*this, PublisherKind::ComponentPackage, nullptr);
    const HostRef parent(m_proxy.GetParentPackage());
    return pageparts::ParentPackageText(*this, PublisherKind::ComponentPackage, parent.get());
}

void ComponentPackagePublisher::CollectPackageDependencies(std::deque<HostRef>& dependencies) {
    LPDISPATCH model = RunningModel();
    if (model == nullptr)
        return;
    const HostRef root(Ask<ModelProxy>(model, &ModelProxy::GetRootComponentPackage));
    if (!root)
        return;
    HostList relations = ReadList<&ComponentPackageProxy::GetRelationsOf>(root.get(), m_element);
    // The relations are the package's, asked of the root.
    relations.TellAsListOf(m_element);
    ForEachElement(relations, [&](LPDISPATCH relation) {
        // Realize relations stay out of the dependency table; their pages are written from the
        // diagrams that draw them.
        if (TypeNameOf(relation) == "RealizeRelation")
            return;
        RelationProxy ends;
        ends.AttachDispatch(relation, FALSE);
        const HostRef client(ends.GetClient());
        const HostRef supplier(ends.GetSupplier());
        // A relation lacking either end is left out here. Ends of an unsuitable kind are dropped
        // later, when the table is written.
        if (!client || !supplier)
            return;
        // The HostRef in the deque releases a reference when it goes, and the walk keeps its own,
        // so the entry needs one added. Without it the count would fall one too low.
        relation->AddRef();
        dependencies.emplace_back(relation);
    });
}

// Only the diagram's record leads a reader to its page, and the record is written with pictures
// alone: without pictures neither the page nor its documentation file is written, nor the pages of
// the relations drawn (the dependency tables write the dependency pages they link).
void ComponentPackagePublisher::PublishComponentDiagram(LPDISPATCH diagram) {
    if (!pageparts::WithPictures(m_run))
        return;
    ComponentDiagramProxy proxy;
    proxy.AttachDispatch(diagram, FALSE);
    const CString stem = DiagramStem("cd", diagram);
    const CString diagramName = proxy.GetName();
    pageparts::AppendDiagramRecord(*this, diagram, stem, diagramName, kDiagramIcon, FALSE);
    WriteTextFile(proxy.GetDocumentation(), stem + sitefile::kText);

    // Each view of an element with a page: the pages of the relations drawn, and the regions.
    auto walkViews = [&](CPtrList* regions) {
        pageparts::ForEachElementView(
            diagram, [&](LPDISPATCH view, LPDISPATCH element, const CString& typeName) {
                CString href;
                BOOL isLine = FALSE;
                // Of the classes, only those with the stereotype Interface are linked. A class
                // with another stereotype, say Control, matches no branch and stays without a
                // region in the picture.
                if (typeName == "ComponentPackage" || typeName == "Component" ||
                    (typeName == "Class" &&
                     Ask<ModelElementProxy>(element, &ModelElementProxy::GetStereotypeName) == "Interface")) {
                    // The publisher is made just to ask for its state and path; nothing is
                    // published through it.
                    const std::unique_ptr<ElementPublisher> target = MakePublisherOfType(typeName, element);
                    if (target->IsPublished())
                        href = target->GetPageStem() + sitefile::kPage;
                } else if (typeName == "ComponentDependency") {
                    // The page lies in its client's folder: written only where the run publishes.
                    href = LinkedComponentDependencyPagePath(element);
                    // The shared set may already hold this page, from a table or an earlier
                    // diagram; the region is added all the same.
                    if (!href.IsEmpty())
                        m_dependencyPages.Write(*this, element);
                    isLine = TRUE;
                } else if (typeName == "RealizeRelation") {
                    href = RealizePagePath(element);
                    if (!href.IsEmpty())
                        WriteRealizePage(element);
                    isLine = TRUE;
                }
                // An element that no branch recognises, or whose page is not published, has an
                // empty path and gets no region. With a null region list the walk would still
                // write the relation pages.
                if (regions && !href.IsEmpty())
                    AddHotRegion(*regions, view, href, isLine, FALSE);
            });
    };
    // The relation pages depend on collectRegions being called, since the walk that writes them is
    // started nowhere else.
    WriteDiagramPage({.stem = stem,
                      .kindLabel = LoadResString(IDS_COMPONENT_DIAGRAM),
                      .ownerName = m_name,
                      .diagramName = diagramName,
                      .diagram = diagram,
                      .collectRegions = [&](CPtrList& regions) { walkViews(&regions); }});
}

// The realize page lies in the folder of the realizing component; empty when that component's package
// is not published, so that a run writes nothing into the folder of a package it does not publish.
CString ComponentPackagePublisher::RealizePagePath(LPDISPATCH relation) const {
    const std::unique_ptr<ElementPublisher> owner = RealizingComponent(relation);
    return owner && owner->IsPublished() ? PagePathOf(owner->GetFolder(), "real", relation) : CString();
}

void ComponentPackagePublisher::WriteRealizePage(LPDISPATCH relation) const {
    const CString path = RealizePagePath(relation);
    // Tested here as well as in the diagram walk, so the rule on unpublished folders holds for
    // every caller.
    if (path.IsEmpty())
        return;
    sections::WritePage(*this, path, [&](CPageFile& file) { WriteRealizeBody(file, relation); });
}

void ComponentPackagePublisher::WriteRealizeBody(CPageFile& file, LPDISPATCH relation) const {
    RealizeRelationProxy proxy;
    proxy.AttachDispatch(relation, FALSE);
    // The page lies in the realizing component's folder, which need not be this package's, so the
    // links are given the folder of the open page as their base.
    const CString base = CurrentPageFolder(file);
    const HostRef client(proxy.GetClientComponent());
    const HostRef supplier(proxy.GetSupplierClass());
    const int detail = DetailLevel(m_run);
    WriteLine(file, HeadingParagraph(
                        TitleText(EscapeAndNbsp(proxy.GetName()), proxy.GetStereotype(), " ", IDS_REALIZE)));
    WriteLine(file,
              WrapTable(FourCellRow(LoadEscapedString(IDS_CLIENT), ComponentLink(client.get(), base),
                                    LoadEscapedString(IDS_SUPPLIER), ClassifierLink(supplier.get(), base))));
    WriteLine(file, DocumentationBlock(proxy.GetDocumentation()));
    if (detail > 0)
        WriteExternalDocumentsSection(file, relation);
    if (detail > 1)
        WritePropertySettings(file, nullptr, relation, TRUE);
}
