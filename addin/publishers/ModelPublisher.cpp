/*
 * Writes the root page of a site and the first lines of its contents tree. Publish works out one
 * stem and derives both the page and the documentation file from it, so the links in the contents
 * record meet the files written afterwards. The contents file is closed before the page is opened.
 * The level of detail, read once, decides whether external documents, ownership data and the table
 * of root packages appear. The packages are linked or named here, not published.
 */
#include "publishers/ModelPublisher.h"

#include "core/Helpers.h"
#include "core/PageFile.h"
#include "core/PublisherFactory.h"
#include "core/RunContext.h"
#include "resources/ResourceIds.h"

#include <memory>

namespace {

// The four root packages in the order of the package tree, each with the publisher kind of its pages.
const struct {
    LPDISPATCH (ModelProxy::*packageOf)();
    PublisherKind kind;
} kRootPackages[] = {
    {&ModelProxy::GetFirstRootLogicalPackage, PublisherKind::LogicalPackage},
    {&ModelProxy::GetSecondRootLogicalPackage, PublisherKind::LogicalPackage},
    {&ModelProxy::GetRootComponentPackage, PublisherKind::ComponentPackage},
    {&ModelProxy::GetRootDeploymentPackage, PublisherKind::DeploymentPackage},
};

} // namespace

ModelPublisher::ModelPublisher(LPDISPATCH element) : KindPublisher(element) {
    m_name = m_proxy.GetName();
    SetFixedFileBase("proj");
    // The state needs a run with a level above 1: level 2 gives Selected, while level 1, level 0
    // or no run gives Unselected. Publish does not consult it and writes the page either way.
    m_publishState = m_run && m_run->GetLevelOfDetail() > 1 ? Selected : Unselected;
}

ModelPublisher::~ModelPublisher() = default;

BOOL ModelPublisher::Publish() {
    const BOOL beyondBasic = m_run && m_run->GetLevelOfDetail() > 0;
    const CString stem = GetPageStem();
    const CString page = stem + sitefile::kPage;
    const CString textFile = stem + sitefile::kText;

    // The top of the contents tree.
    {
        CPageFile contents;
        // This record heads the tree, so it has to be written before the packages append theirs.
        OpenPageFile(contents, m_folder + LoadResString(IDS_CONTENTS_FILE), TRUE);
        WriteLine(contents, LoadResString(IDS_VIEW_DOCUMENTATION));
        WriteLine(contents,
                  FormatContentsEntry(LoadResString(IDS_MODEL), SiteLink("webviewer/model.gif", m_folder),
                                      SiteLink(page, m_folder),
                                      DocumentationLink(m_element, SiteLink(textFile, m_folder)), FALSE,
                                      CString()));
        if (beyondBasic) {
            WriteChildrenOpen(contents);
            WriteExternalDocumentEntries(contents, m_element, m_folder);
            WriteChildrenClose(contents);
        }
        contents.Close();
    }

    WriteTextFile(m_proxy.GetDocumentation(), textFile);

    // The model page.
    CPageFile file;
    OpenPageFile(file, page, FALSE);
    WritePageHead(file);
    WriteLine(file, HeadingParagraph(LoadResString(IDS_MODEL)));
    WriteLine(file, DocumentationBlock(m_proxy.GetDocumentation()));
    if (beyondBasic) {
        WriteExternalDocumentsSection(file, m_element);
        WriteLine(file, WrapTable(FourCellRow(LoadEscapedString(IDS_OWNED_BY_MODEL),
                                              EscapeAndNbsp(YesNoText(m_proxy.IsOwnedByModel())),
                                              LoadEscapedString(IDS_UNDER_SOURCE_CONTROL),
                                              EscapeAndNbsp(YesNoText(m_proxy.IsUnderSourceControl())))));
        WriteLine(file, WrapTable(WrapRow(LabelCell(LoadEscapedString(IDS_FILE_NAME)) +
                                          ValueCell(EscapeHtml(m_proxy.GetFileName())))));
        CStringList packages;
        for (const auto& root : kRootPackages) {
            const HostRef package((m_proxy.*root.packageOf)());
            // A missing root package is skipped before a publisher is made for it, so the table
            // holds from none to four entries.
            if (!package)
                continue;
            const std::unique_ptr<ElementPublisher> publisher = MakePublisher(root.kind, package.get());
            // The stem comes from the package's own publisher, which keeps the link in step with
            // the file name that publisher uses. A package the run leaves out is shown by name, so
            // no link leads to an unwritten page.
            packages.AddTail(publisher->IsPublished()
                                 ? ElementPageLink(package.get(), publisher->GetPageStem() + sitefile::kPage, m_folder)
                                 : NameOrNotNamed(publisher->GetName()));
        }
        WriteListTable(file, packages, LoadResString(IDS_CONTAINED_PACKAGES));
    }
    WritePropertySettings(file, "*", m_element, FALSE);
    WritePageFoot(file);
    file.Close();
    // No status is posted on the way, so nothing here can ask for a stop.
    return TRUE;
}
