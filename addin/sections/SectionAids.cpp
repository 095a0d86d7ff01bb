/*
 * Small building blocks the section writers call while they publish elements, ports and diagrams.
 * Two routines append records to a contents file: they open it in append mode, write one entry
 * with links made relative to a folder, add child blocks as asked and close it again. The others
 * answer questions put to the host model, such as whether an element or port has a page to link,
 * and fall back to a neutral value when an object is absent. Nothing is kept between calls; run
 * settings come from the caller or from the main dialog.
 */
#include "sections/SectionAids.h"

#include "core/ElementPublisher.h"
#include "core/Helpers.h"
#include "core/HostCollections.h"
#include "core/HostObjects.h"
#include "core/HtmlFragments.h"
#include "core/ModelCaches.h"
#include "core/PublisherFactory.h"
#include "core/RunContext.h"
#include "hostmodel/HostProxies.h"
#include "resources/ResourceIds.h"

namespace sections {

int DetailLevel(const RunContext* run) {
    return run ? run->GetLevelOfDetail() : 0;
}

BOOL PostElementStatus(RunContext* run, UINT kindWordId, const CString& name) {
    return run ? run->SetStatusForElement(kindWordId, name, FALSE) : TRUE;
}

std::unique_ptr<ElementPublisher> PublisherOfKind(LPDISPATCH element,
                                                  std::initializer_list<const char*> kinds) {
    if (element == nullptr)
        return nullptr;
    // The comparison is exact, and the name that matched also selects the publisher, so a kind
    // listed by a caller must be one MakePublisherOfType knows.
    const CString typeName = Ask<ModelElementProxy>(element, &ModelElementProxy::GetTypeName);
    for (const char* kind : kinds) {
        if (typeName == kind)
            return MakePublisherOfType(typeName, element);
    }
    return nullptr;
}

void AppendElementRecord(const ElementPublisher& publisher, int detailLevel, const CString& folder,
                         LPDISPATCH element, LPCTSTR prefix, const CString& label, const CString& iconFile,
                         BOOL inOwnBlock) {
    CPageFile contents;
    // TRUE adds to the records already in the file, whereas WritePage passes FALSE to begin a new
    // page.
    publisher.OpenPageFile(contents, folder + LoadResString(IDS_CONTENTS_FILE), TRUE);
    if (inOwnBlock)
        ElementPublisher::WriteChildrenOpen(contents);
    // PagePathOf builds a path within the site and SiteLink then makes it relative to the folder,
    // so the icon, page and documentation links all start from where the contents file lies.
    ElementPublisher::WriteLine(
        contents,
        ElementPublisher::FormatContentsEntry(
            label, ElementPublisher::SiteLink(kIconFolder + iconFile, folder),
            ElementPublisher::SiteLink(ElementPublisher::PagePathOf(folder, prefix, element), folder),
            ElementPublisher::DocumentationLink(
                element, ElementPublisher::SiteLink(
                             ElementPublisher::PagePathOf(folder, prefix, element, sitefile::kText), folder)),
            FALSE, CString()));
    // The block must come straight after the record, since a block belongs to the record before
    // it. With detailLevel 1 and inOwnBlock set, the order is open, record, open, documents,
    // close, close.
    if (detailLevel > 0) {
        ElementPublisher::WriteChildrenOpen(contents);
        publisher.WriteExternalDocumentEntries(contents, element, folder);
        ElementPublisher::WriteChildrenClose(contents);
    }
    if (inOwnBlock)
        ElementPublisher::WriteChildrenClose(contents);
    contents.Close();
}

namespace {
// Whether the diagram of the port's structure draws the port in a view of its own, whose area on
// the diagram's map leads to the port's page.
BOOL IsDrawnOnStructureDiagram(LPDISPATCH port) {
    // The search goes from the port to its collaboration and on to that collaboration's diagram.
    // The port is recognised by comparing interface pointers, not names, so a like-named port
    // elsewhere on the diagram does not count.
    const HostRef structure(Ask<RoleProxy>(port, &RoleProxy::GetCollaboration));
    const HostRef diagram(
        structure ? Ask<CollaborationProxy>(structure.get(), &CollaborationProxy::GetCollaborationDiagram)
                  : nullptr);
    BOOL drawn = FALSE;
    ForEachElement(ReadList<&DiagramProxy::GetItemViews>(diagram.get()), [&](LPDISPATCH view) {
        const HostRef element(Ask<ItemViewProxy>(view, &ItemViewProxy::GetModelElement));
        // The callback returns nothing to stop the loop, so the earlier result has to be carried
        // along; otherwise a later view of another element would reset a match to FALSE.
        drawn = drawn || element.get() == port;
    });
    return drawn;
}
} // namespace

// Walks from the port through its collaboration to the owning classifier. A missing link in that
// chain leaves the owner null, which gives no capsule publisher and so an empty path. Callers use
// the empty path as the sign to print the port's name without a link.
CString PortPagePath(LPDISPATCH port) {
    const HostRef collaboration(Ask<RoleProxy>(port, &RoleProxy::GetCollaboration));
    const HostRef owner(collaboration
                            ? Ask<CollaborationProxy>(collaboration.get(), &CollaborationProxy::GetOwnerClassifier)
                            : nullptr);
    const std::unique_ptr<ElementPublisher> capsule = PublisherOfKind(owner.get(), {"Capsule"});
    const RunContext* run = GetMainDialog();
    // The detail level is tested first, so the diagram's views are read only at level 0 with
    // pictures. At level 0 with diagram type 0 neither route exists and the result is empty.
    const BOOL reached = run && (run->GetLevelOfDetail() > 0 ||
                                 (run->GetDiagramType() != 0 && IsDrawnOnStructureDiagram(port)));
    return capsule && capsule->IsPublished() && reached
               ? ElementPublisher::PagePathOf(capsule->GetFolder(), "port", port)
               : CString();
}

CString LooseEndsFolder() {
    return LoadResString(IDS_LOOSE_ENDS_FOLDER);
}

short EnumValue(LPDISPATCH value, short missing) {
    return value ? Ask<EnumValueProxy>(value, &EnumValueProxy::GetValue) : missing;
}

CString EnumText(LPDISPATCH value) {
    return value ? Ask<EnumValueProxy>(value, &EnumValueProxy::GetText) : CString();
}

CString EscapedYesNo(BOOL flag) {
    return html::EscapeAndNbsp(html::YesNoText(flag));
}

// The fallback of -1 lies outside 0 to 2, so an absent object takes the same path to slot 3 as an
// unknown value. With kRoleIcons, value 1 gives "prot.gif", while 7 or no object gives "impl.gif".
CString VisibilityIcon(LPDISPATCH exportControl, const VisibilityIcons& icons) {
    const short value = EnumValue(exportControl, -1);
    return icons.icon[value >= 0 && value <= 2 ? value : 3];
}

CString DiagramContentsRecord(const ElementPublisher& publisher, const CString& label, LPCTSTR iconFile,
                              const CString& stem, LPDISPATCH diagram, const CString& base) {
    // The base changes only where the links start from. The stem is already a path within the
    // site, without extension, and stays the same.
    const CString folder = base.IsEmpty() ? publisher.GetFolder() : base;
    return ElementPublisher::FormatContentsEntry(
        label, ElementPublisher::SiteLink(CString(kIconFolder) + iconFile, folder),
        ElementPublisher::SiteLink(stem + sitefile::kPage, folder),
        ElementPublisher::DocumentationLink(diagram, ElementPublisher::SiteLink(stem + sitefile::kText, folder)),
        FALSE, CString());
}

void AppendDiagramRecord(const ElementPublisher& publisher, int detailLevel, const CString& label,
                         LPCTSTR iconFile, const CString& stem, LPDISPATCH diagram, BOOL inOwnBlock) {
    CPageFile contents;
    publisher.OpenPageFile(contents, publisher.GetFolder() + LoadResString(IDS_CONTENTS_FILE), TRUE);
    if (inOwnBlock)
        ElementPublisher::WriteChildrenOpen(contents);
    ElementPublisher::WriteLine(contents, DiagramContentsRecord(publisher, label, iconFile, stem, diagram));
    if (detailLevel > 0) {
        ElementPublisher::WriteChildrenOpen(contents);
        publisher.WriteExternalDocumentEntries(contents, diagram, publisher.GetFolder());
        ElementPublisher::WriteChildrenClose(contents);
    }
    if (inOwnBlock)
        ElementPublisher::WriteChildrenClose(contents);
    // The file is closed before returning because the publishing of nested state diagrams calls
    // this again for the same contents file.
    contents.Close();
}

BOOL AddLinkedDiagramRegion(CPtrList& regions, LPDISPATCH view) {
    if (Ask<ItemViewProxy>(view, &ItemViewProxy::GetTypeName) != "NoteView")
        return FALSE;
    DiagramProxy linked;
    if (!GetLinkedDiagram(view, linked))
        return FALSE;
    // A diagram of an element whose pages the run does not write has no page to link.
    const HostRef owner(linked.GetParent());
    if (owner) {
        const std::unique_ptr<ElementPublisher> publisher = MakePublisherOfType(
            Ask<ModelElementProxy>(owner.get(), &ModelElementProxy::GetTypeName), owner.get());
        // Only a publisher that exists and is not published rules the diagram out. An owner for
        // which no publisher is made passes on to the path check below.
        if (publisher && !publisher->IsPublished())
            return FALSE;
    }
    // A diagram whose page no writer of the run names (a state machine no classifier holds).
    const CString path = ElementPublisher::DiagramPagePath(view, static_cast<LPDISPATCH>(linked));
    if (path.IsEmpty())
        return FALSE;
    ElementPublisher::AddHotRegion(regions, view, path, FALSE, FALSE);
    return TRUE;
}

} // namespace sections
