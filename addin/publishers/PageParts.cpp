/*
 * Supplies the building blocks with which package and element publishers post progress, link to
 * one another and append to contents files. Records go through a contents file that is opened,
 * written and closed within one call, so successive records follow each other in call order. Links
 * are made by asking the target's publisher whether the run writes it, falling back to the plain
 * name. The package record is the exception: it looks at what has been written already, so it has
 * to come after the package's files. The node helpers write the part that deployment pages have in
 * common.
 */
#include "publishers/PageParts.h"

#include "core/Helpers.h"
#include "core/PageFile.h"
#include "core/RunContext.h"
#include "hostmodel/HostProxies.h"
#include "resources/ResourceIds.h"
#include "sections/SectionAids.h"
#include "win/files.h"

namespace pageparts {

// Callers go on only when this gives TRUE, so the answer without a run lets a publisher work on
// its own.
BOOL PostStep(RunContext* run, UINT kindWordId, const CString& name) {
    return run ? run->SetStatusForElement(kindWordId, name, TRUE) : TRUE;
}

BOOL WithPictures(const RunContext* run) {
    return run && run->GetDiagramType() != 0;
}

// At level 0 with diagram type 0 this is FALSE; raising either number is enough to make it TRUE,
// as pictures alone already lead to the relation pages.
BOOL RelationPagesReached(const RunContext* run) {
    return WithPictures(run) || (run && run->GetLevelOfDetail() > 0);
}

// The null test comes first, so the host is asked for a count only when there is a collection.
int CountOf(LPDISPATCH collection) {
    return collection ? Ask<CollectionProxy>(collection, &CollectionProxy::Count) : 0;
}

CString PageLinkOrName(const ElementPublisher& writer, const ElementPublisher& target) {
    return target.IsPublished()
               ? writer.ElementPageLink(target.GetElement(), target.GetPageStem() + sitefile::kPage, nullptr)
               : ElementPublisher::NameOrNotNamed(target.GetName());
}

CString ParentPackageText(const ElementPublisher& writer, PublisherKind kind, LPDISPATCH parent) {
    if (parent == nullptr)
        return ElementPublisher::NameOrNotNamed(LoadResString(IDS_NONE));
    // The publisher is a temporary that lives until the end of this statement. That is long enough
    // because the link comes back as a string of its own and keeps no reference to the publisher.
    return PageLinkOrName(writer, *MakePublisher(kind, parent));
}

CString LabelledValueTable(UINT labelId, const CString& value) {
    return ElementPublisher::WrapTable(
        ElementPublisher::WrapRow(ElementPublisher::LabelCell(ElementPublisher::LoadEscapedString(labelId)) +
                                  ElementPublisher::ValueCell(value)));
}

void AppendDiagramRecord(const ElementPublisher& owner, LPDISPATCH diagram, const CString& stem,
                         const CString& name, LPCTSTR iconFile, BOOL withDocuments) {
    const CString folder = owner.GetFolder();
    CPageFile contents;
    owner.OpenPageFile(contents, folder + LoadResString(IDS_CONTENTS_FILE), TRUE);
    ElementPublisher::WriteLine(
        contents,
        ElementPublisher::FormatContentsEntry(
            name, ElementPublisher::SiteLink(sections::kIconFolder + CString(iconFile), folder),
            ElementPublisher::SiteLink(stem + sitefile::kPage, folder),
            ElementPublisher::DocumentationLink(diagram, ElementPublisher::SiteLink(stem + sitefile::kText, folder)),
            FALSE, CString()));
    // The document records go into the same open file, directly behind the diagram's record;
    // closing the file earlier would part them.
    if (withDocuments)
        owner.WriteExternalDocumentEntries(contents, diagram, folder);
    contents.Close();
}

namespace {

// Whether the run wrote the file of the site (a site path); without a run, whether it is on disk
// (site paths are then relative to the current folder).
bool WrittenByTheRun(const CString& sitePath) {
    // With a run, its own list of written files decides and the disk is not looked at, so a page
    // left over from an earlier run does not get a link.
    if (const RunContext* run = GetMainDialog())
        return run->Files().WasWritten(sitePath);
    return FileExists(sitePath);
}

} // namespace

// The record stands in the parent's contents file, so its links are made relative to the parent
// folder, not to the package's own. The files are looked up at the moment of the call: if the page
// was written but the documentation file was not, the page link is filled and the documentation
// link is an empty string. Called before publishing, it would leave out files still to come.
void AppendPackageRecord(const ElementPublisher& package, BOOL isRoot, const CString& stem) {
    const CString parentFolder = package.GetParentFolder();
    const CString page = stem + sitefile::kPage;
    const CString documentation = stem + sitefile::kText;
    // This file exists once something the package holds has added a record. Whether it was written
    // becomes the flag that tells the contents entry there is something below the package.
    const CString ownContents = package.GetFolder() + LoadResString(IDS_CONTENTS_FILE);
    CPageFile contents;
    package.OpenPageFile(contents, parentFolder + LoadResString(IDS_CONTENTS_FILE), TRUE);
    ElementPublisher::WriteLine(
        contents,
        ElementPublisher::FormatContentsEntry(
            package.GetName(),
            ElementPublisher::SiteLink(
                sections::kIconFolder + CString(isRoot ? kRootPackageIcon : kPackageIcon), parentFolder),
            WrittenByTheRun(page) ? ElementPublisher::SiteLink(page, parentFolder) : CString(),
            WrittenByTheRun(documentation) ? ElementPublisher::SiteLink(documentation, parentFolder)
                                           : CString(),
            WrittenByTheRun(ownContents), ElementPublisher::SiteLink(package.GetFolder(), parentFolder)));
    contents.Close();
}

void WriteNodeBodyStart(const ElementPublisher& node, int detailLevel, CPageFile& file, const NodeKind& kind,
                        const CString& stereotype, const CString& documentation) {
    // The record goes to the contents file of the node's folder, while the lines that follow go to
    // the page already open in `file`. It is appended before the body goes on to publish anything
    // the node holds.
    sections::AppendElementRecord(node, detailLevel, node.GetFolder(), node.GetElement(), kind.prefix,
                                  node.GetName(), kind.iconFile, kind.recordInOwnBlock);
    ElementPublisher::WriteLine(
        file, ElementPublisher::HeadingParagraph(ElementPublisher::TitleText(
                  ElementPublisher::EscapeAndNbsp(node.GetName()), stereotype, " ", kind.kindWordId)));
    ElementPublisher::WriteLine(file, ElementPublisher::DocumentationBlock(documentation));
    if (detailLevel > 0)
        node.WriteExternalDocumentsSection(file, node.GetElement());
}

void WriteLinkList(const ElementPublisher& writer, CPageFile& file, const HostList& list, PublisherKind kind,
                   const CString& title) {
    CStringList items;
    // Each publisher made here lasts for one link only; the items keep just the finished text.
    ForEachElement(list, [&](LPDISPATCH element) { items.AddTail(PageLinkOrName(writer, *MakePublisher(kind, element))); });
    ElementPublisher::WriteListTable(file, items, title);
}

void WriteConnectionList(const ElementPublisher& writer, CPageFile& file, const HostList& list,
                         const CString& title) {
    CStringList items;
    ForEachElement(list, [&](LPDISPATCH element) {
        // The list mixes kinds, so the host's type name picks the link for each element. The
        // comparison is exact, and whatever is neither a processor nor a device is handled as a
        // component instance. Another kind in these lists would need a branch of its own before
        // the last one.
        const CString typeName = Ask<ModelElementProxy>(element, &ModelElementProxy::GetTypeName);
        if (typeName == "Processor")
            items.AddTail(writer.ProcessorLink(element));
        else if (typeName == "Device")
            items.AddTail(writer.DeviceLink(element));
        else // a component instance: the one other kind a node's lists hold
            items.AddTail(PageLinkOrName(writer, *MakePublisher(PublisherKind::ComponentInstance, element)));
    });
    ElementPublisher::WriteListTable(file, items, title);
}

} // namespace pageparts
