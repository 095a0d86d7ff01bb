// What the pages of the package and element publishers share: the status with its progress step,
// the records of packages and diagrams, links and lists of links to elements that lead to their
// pages when the run writes them, the walk over a diagram's views, and the parts of the pages of
// the deployment view's nodes.
#pragma once

#include "afx/afx.h"
#include "core/ElementPublisher.h"
#include "core/HostCollections.h"
#include "core/PublisherFactory.h"
#include "sections/SectionAids.h"

#include <memory>

class CPageFile;
class RunContext;

namespace pageparts {

// The icons of package records, in the site's icon folder.
inline constexpr char kRootPackageIcon[] = "folder_closed.gif";
inline constexpr char kPackageIcon[] = "package.gif";

// Whether the run publishes diagram pictures (a diagram type other than 0); not without a run.
BOOL WithPictures(const RunContext* run);
// Whether anything leads a reader to the pages of relations (associations, dependencies,
// generalizations, realizations) and of ports: the lists of Intermediate and Full, or, with
// pictures, the maps of the diagrams that show them. At Basic without pictures nothing does, and
// these pages are not written.
BOOL RelationPagesReached(const RunContext* run);

// Posts "Publishing %s %s" with the kind word and the name, and one progress step. FALSE when the
// run is to stop; TRUE without a run.
BOOL PostStep(RunContext* run, UINT kindWordId, const CString& name);

// The number of elements of a collection; 0 for no collection.
int CountOf(LPDISPATCH collection);

// A link from the writer's folder to the target's page when the run writes it, else the target's
// name ("Not Named" for an empty one).
CString PageLinkOrName(const ElementPublisher& writer, const ElementPublisher& target);

// A list table of the elements of a list, each through a publisher of the kind linked to its page
// when the run writes it, else named; nothing at all for an empty list.
void WriteLinkList(const ElementPublisher& writer, CPageFile& file, const HostList& list, PublisherKind kind,
                   const CString& title);

// The parent package of a package or component: "None" for none, else linked or named.
CString ParentPackageText(const ElementPublisher& writer, PublisherKind kind, LPDISPATCH parent);
// A table of one row of two cells: the label of the string table and the value (finished markup).
CString LabelledValueTable(UINT labelId, const CString& value);

// Calls each(view, element, typeName) for every view of the diagram that shows a model element, in
// view order, with the element's host type name.
template <class Each>
void ForEachElementView(LPDISPATCH diagram, Each each) {
    ForEachElement(ReadList<&DiagramProxy::GetItemViews>(diagram), [&](LPDISPATCH view) {
        const HostRef element(Ask<ItemViewProxy>(view, &ItemViewProxy::GetModelElement));
        if (element)
            each(view, element.get(), Ask<ModelElementProxy>(element.get(), &ModelElementProxy::GetTypeName));
    });
}

// Appends a diagram's record to the contents file of the owner's folder: its name, the icon of the
// site's icon folder, its page (stem + ".htm") and documentation file; withDocuments adds the
// records of the diagram's external documents after it.
void AppendDiagramRecord(const ElementPublisher& owner, LPDISPATCH diagram, const CString& stem,
                         const CString& name, LPCTSTR iconFile, BOOL withDocuments);

// Appends a package's record to the contents file of its parent folder: its name, the root or
// package icon, and what the run wrote of the package (its files by their stem): its page, its
// documentation file and its own folder's contents file (the records of its sub-packages, which
// are published before it, and of what it holds). Without a run, what is on disk. Asks the host
// nothing.
void AppendPackageRecord(const ElementPublisher& package, BOOL isRoot, const CString& stem);

// Publishes a package with publish() (its files; it gives the package's result), then appends the
// package's record (AppendPackageRecord), so that the record names only what the package came to
// write. Nothing else writes to the parent folder's contents file meanwhile: the package's elements
// and diagrams write theirs in its own folder. The record is written however publish() ends; an
// exception goes on to the caller after it.
template <class Publish>
BOOL PublishPackageThenRecord(const ElementPublisher& package, BOOL isRoot, Publish publish) {
    const CString stem = package.GetPageStem();
    BOOL result = FALSE;
    try {
        result = publish();
    } catch (...) {
        AppendPackageRecord(package, isRoot, stem);
        throw;
    }
    AppendPackageRecord(package, isRoot, stem);
    return result;
}

// ---- The nodes of the deployment view: processors, devices and component instances ----

// What the pages of the node kinds differ in.
struct NodeKind {
    LPCTSTR prefix;        // of the page and documentation file
    LPCTSTR iconFile;      // the record's icon in the site's icon folder
    UINT kindWordId;       // of the title and the status
    BOOL recordInOwnBlock; // the record follows the record before it as a child
};

// The status of a processor or device and, unless the run is to stop, its page with the body
// (body(file)); gives the status's result.
template <class Body>
BOOL WriteNodePage(const ElementPublisher& node, RunContext* run, const NodeKind& kind, Body body) {
    const BOOL result = PostStep(run, kind.kindWordId, node.GetName());
    if (result)
        sections::WritePage(node, node.GetPageStem() + sitefile::kPage, body);
    return result;
}

// The beginning of a node's page body: its record in its folder's contents file (from Intermediate
// on followed by the block of its external documents), the title and the documentation, and from
// Intermediate on the external documents section.
void WriteNodeBodyStart(const ElementPublisher& node, int detailLevel, CPageFile& file, const NodeKind& kind,
                        const CString& stereotype, const CString& documentation);

// A list table of the elements of a list of processors, devices or component instances (the lists
// hold no other kinds), each linked to its page when the run writes it, else named.
void WriteConnectionList(const ElementPublisher& writer, CPageFile& file, const HostList& list,
                         const CString& title);

} // namespace pageparts
