// The machine's entry points, its model page and state-machine page, the titles and the link lists
// of every analysis page. The states, the other nodes and the diagrams are in AnalysisStates.cpp,
// AnalysisNodes.cpp and AnalysisDiagrams.cpp.
#include "publishers/AnalysisStateMachinePublisher.h"

#include "core/Helpers.h"
#include "core/HostCollections.h"
#include "core/PageFile.h"
#include "core/RunContext.h"
#include "publishers/LogicalPackagePublisher.h"
#include "resources/ResourceIds.h"
#include "sections/SectionAids.h"

AnalysisStateMachinePublisher::AnalysisStateMachinePublisher(LPDISPATCH element) : KindPublisher(element) {
    InitElement<LogicalPackagePublisher>(
        [](LPDISPATCH e) {
            return Ask<AnalysisStateMachineProxy>(e, &AnalysisStateMachineProxy::GetOwnerPackage);
        },
        "AnalysisStateMachine");
    // Has to follow InitElement, which prepares the folder for the element. This default stands
    // for Publish and PublishAsOwnedModel; PublishAsContentsChild replaces it with the caller's
    // folder.
    m_recordFolder = m_folder;
}

AnalysisStateMachinePublisher::~AnalysisStateMachinePublisher() = default;

// ---- Entry points ----

BOOL AnalysisStateMachinePublisher::PublishAsContentsChild(CPageFile& contents) {
    // Taken from the file the caller has open, before anything is written: the model record's
    // links are made relative to this folder, and ReopenOnOwnContents builds its path from it.
    m_recordFolder = CurrentPageFolder(contents);
    WriteModelRecord(contents, m_name, m_recordFolder);
    // Records of the nodes are appended through separate CPageFile objects on this same file.
    // Re-opening first puts the caller's text and the model record on disk, so the nodes' records
    // come after them and not before.
    ReopenOnOwnContents(contents);
    WriteTextFile(m_proxy.GetDocumentation(), GetPageStem() + sitefile::kText);
    sections::WritePage(*this, GetPageStem() + sitefile::kPage, [this](CPageFile& page) {
        WriteModelTitle(page);
        WriteModelPage(page);
    });
    // Without a run there is nobody to stop the work, so the answer is TRUE. The flag
    // WriteModelPage gave inside the lambda is dropped, and the run is asked again here.
    return m_run ? m_run->ContinuePublishing() : TRUE;
}

BOOL AnalysisStateMachinePublisher::PublishAsOwnedModel(CPageFile& contents) {
    CPageFile page;
    // The page is opened before the record is written because the record's links are made relative
    // to the folder of this page. Unlike in PublishAsContentsChild, m_recordFolder keeps the
    // machine's own folder.
    OpenPageFile(page, GetPageStem() + sitefile::kPage, FALSE);
    WritePageHead(page);
    WriteModelRecord(contents, m_name + " ", CurrentPageFolder(page));
    WriteTextFile(m_proxy.GetDocumentation(), GetPageStem() + sitefile::kText);
    ReopenOnOwnContents(contents);
    WriteModelTitle(page);
    WriteModelPage(page);
    WritePageFoot(page);
    page.Close();
    return m_run ? m_run->ContinuePublishing() : TRUE;
}

BOOL AnalysisStateMachinePublisher::Publish() {
    // The status comes before any file, so a stop here leaves nothing of this machine written.
    // Without a run no status is posted and publishing goes ahead.
    if (m_run && !m_run->SetStatusForElement(IDS_ANALYSIS, m_name, TRUE))
        return FALSE;
    // No model record is written on this path, yet the nodes published from the model page still
    // append theirs to the contents file in m_recordFolder.
    WriteTextFile(m_proxy.GetDocumentation(), GetPageStem() + sitefile::kText);
    sections::WritePage(*this, GetPageStem() + sitefile::kPage, [this](CPageFile& page) {
        WriteModelTitle(page);
        WriteModelPage(page);
    });
    return m_run ? m_run->ContinuePublishing() : TRUE;
}

void AnalysisStateMachinePublisher::WriteModelRecord(CPageFile& contents, const CString& label,
                                                     const CString& base) const {
    // Icon, page and text file are all linked relative to base, so base has to suit the contents
    // file that receives the record. The stem is shared so that both links name the files the
    // entry points write.
    const CString stem = GetPageStem();
    WriteLine(contents, FormatContentsEntry(
                            label, SiteLink(sections::kIconFolder + CString("analysismodel.gif"), base),
                            SiteLink(stem + sitefile::kPage, base),
                            DocumentationLink(m_element, SiteLink(stem + sitefile::kText, base)), FALSE, CString()));
}

void AnalysisStateMachinePublisher::ReopenOnOwnContents(CPageFile& contents) const {
    // Uses m_recordFolder as it stands, so a caller that changes the folder must do so first. TRUE
    // opens for appending, which keeps the records already in the file.
    OpenPageFile(contents, m_recordFolder + LoadResString(IDS_CONTENTS_FILE), TRUE);
}

void AnalysisStateMachinePublisher::WriteModelTitle(CPageFile& page) const {
    // The name is escaped like every other name on the pages.
    const auto read = [this](CString (AnalysisStateMachineProxy::*get)()) {
        // The getters are non-const members, so this const method hands them to Ask together with
        // the element instead of calling them on m_proxy.
        return Ask<AnalysisStateMachineProxy>(m_element, get);
    };
    WriteLine(page, HeadingParagraph(TitleText(EscapeAndNbsp(m_name),
                                               read(&AnalysisStateMachineProxy::GetStereotype), " ",
                                               IDS_ANALYSIS_STATE_MACHINE)));
    WriteLine(page, DocumentationBlock(read(&AnalysisStateMachineProxy::GetDocumentation)));
}

// ---- The model page ----

CString AnalysisStateMachinePublisher::OwnerPackageName() const {
    const HostRef package(
        Ask<AnalysisStateMachineProxy>(m_element, &AnalysisStateMachineProxy::GetOwnerPackage));
    // A machine without an owning package gives an empty name, which WriteModelPage passes on to
    // its heading label.
    return package ? Ask<LogicalPackageProxy>(package.get(), &LogicalPackageProxy::GetName) : CString();
}

// Link lists go into the open page while the pages they lead to are written to files of their own
// in between. There is no early return: a stopped run cuts short the walks that post a status, but
// the remaining lists are still written and the caller learns of the stop from the result.
BOOL AnalysisStateMachinePublisher::WriteModelPage(CPageFile& page) {
    const int detail = sections::DetailLevel(m_run);
    WriteLine(page, SmallBoldText(EscapeAndNbsp(HeadingLabelText(LoadResString(IDS_ANALYSIS_ACTIVITY_DIAGRAM),
                                                                 OwnerPackageName(), m_name))));
    const CString documentation = m_proxy.GetDocumentation();
    WriteLine(page, DocumentationBlock(documentation));
    // A second copy of the documentation, beside the ".txt" file that the entry points write; this
    // one is named after the page, ending in ".htm.txt".
    WriteTextFile(documentation, GetPageStem() + sitefile::kPageText);

    // Read once, because the same list feeds the links below and the object pages further down.
    const HostList objects = ReadList<&AnalysisStateMachineProxy::GetObjects>(m_element);
    if (detail > 0) {
        WriteStateList(page, ReadList<&AnalysisStateMachineProxy::GetStates>(m_element),
                       LoadResString(IDS_ANALYSIS_STATES));
        WriteStateList(page, ReadList<&AnalysisStateMachineProxy::GetActivities>(m_element),
                       LoadResString(IDS_ANALYSIS_ACTIVITIES));
        WriteObjectList(page, objects, LoadResString(IDS_OBJECTS));
    }
    // Must come before the state pages. Publishing the diagrams collects the pages their image
    // maps lead to, and at level 0 that collection decides which transition and object flow pages
    // are written.
    WriteStateMachinePage(m_element);
    PublishStatePages(m_element);
    if (detail > 0)
        PublishObjectPages(objects);

    const HostList decisions = ReadList<&AnalysisStateMachineProxy::GetDecisions>(m_element);
    // Decisions and synchronizations have no level test: both their lists and their pages are
    // written at each detail level.
    WriteDecisionList(page, decisions, LoadResString(IDS_DECISIONS));
    PublishDecisionPages(decisions);
    const HostList synchronizations = ReadList<&AnalysisStateMachineProxy::GetSynchronizations>(m_element);
    WriteSynchronizationList(page, synchronizations, LoadResString(IDS_SYNCHRONIZATIONS));
    PublishSynchronizationPages(synchronizations);
    if (detail > 0)
        WriteSwimLaneList(page, ReadList<&AnalysisStateMachineProxy::GetSwimLanes>(m_element));
    // Runs at level 0 too, although the partition list is then missing: every lane's page also
    // adds a contents record, and that record links to the page.
    PublishSwimLanePages(m_element);
    if (detail > 0)
        WriteDiagramLists(page, m_element);
    return m_run ? m_run->ContinuePublishing() : TRUE;
}

// The machine's diagram pages. Its state-machine page (head and foot alone) is written where a state's
// "State/Activity Models" list links it (WriteStateModelList), so that no page stands that nothing
// leads to.
void AnalysisStateMachinePublisher::WriteStateMachinePage(LPDISPATCH machine) {
    PublishDiagramPages(machine);
}

// ---- Titles ----

CString AnalysisStateMachinePublisher::NameOrNotNamedText(const CString& name) {
    return name.IsEmpty() ? LoadResString(IDS_NOT_NAMED) : name;
}

CString AnalysisStateMachinePublisher::KindTitleText(const CString& stereotype, const CString& name,
                                                     UINT kindWordId) {
    // A stereotype takes the place of the kind word; the two never appear together. Stereotype
    // "entity" with name "Order" gives "<<entity>> Order"; no stereotype, id 0 and the same name
    // give just "Order". The angle brackets are raw, so the text needs escaping before it goes
    // into a page.
    CString text;
    if (!stereotype.IsEmpty())
        text = "<<" + stereotype + ">> ";
    else if (kindWordId != 0)
        text = LoadResString(kindWordId) + " ";
    return text + NameOrNotNamedText(name);
}

CString AnalysisStateMachinePublisher::ElementTitleText(LPDISPATCH element, LPCTSTR name, UINT kindWordId) {
    // Null and empty names differ: null makes the element's own name be read, while an empty
    // string counts as a given name and ends up as "Not Named". The stereotype is trimmed first,
    // so one made of blanks counts as none and the kind word is used.
    return KindTitleText(TrimmedCopy(Ask<ModelElementProxy>(element, &ModelElementProxy::GetStereotype)),
                         name ? CString(name) : Ask<ModelElementProxy>(element, &ModelElementProxy::GetName),
                         kindWordId);
}

// ---- Link lists ----

CString AnalysisStateMachinePublisher::PagePath(const CString& prefix, LPDISPATCH element,
                                                LPCTSTR extension) const {
    // Files, links and the lookups in HasStatePage and IsOnAMap all rest on this path being
    // spelled alike, so build page paths through this method and not by hand.
    return PagePathOf(m_folder, prefix, element, extension);
}

void AnalysisStateMachinePublisher::WritePageLinkList(CPageFile& page, const HostList& list,
                                                      const CString& prefix, const CString& title) const {
    CStringList items;
    // Nothing checks that the linked page exists. The caller has to pass the prefix its pages are
    // written with, and a list whose pages are written at the current detail level.
    ForEachElement(list, [&](LPDISPATCH item) { items.AddTail(ElementPageLink(item, PagePath(prefix, item), m_folder)); });
    WriteListTable(page, items, title);
}

void AnalysisStateMachinePublisher::WriteStateList(CPageFile& page, const HostList& states,
                                                   const CString& title) const {
    CStringList items;
    ForEachElement(states, [&](LPDISPATCH state) {
        // States without a page of this machine are dropped rather than shown unlinked. When all
        // are dropped, the list is empty and no table appears.
        if (HasStatePage(state))
            items.AddTail(ElementPageLink(state, PagePath("stv", state), m_folder));
    });
    WriteListTable(page, items, title);
}

BOOL AnalysisStateMachinePublisher::HasStatePage(LPDISPATCH vertex) const {
    if (vertex == nullptr)
        return FALSE;
    // A flag marks the read, not an empty set, so a machine without states is not asked again for
    // each vertex. Both members are mutable because this const method fills them.
    if (!m_statePagesRead) {
        m_statePagesRead = true;
        ForEachElement(ReadList<&AnalysisStateMachineProxy::GetAllStates>(m_element),
                       [this](LPDISPATCH each) { m_statePages.insert(std::string(PagePath("stv", each))); });
    }
    // Membership goes by path, not by pointer, so two pointers to the same element give the same
    // answer. Building std::string from a CString this way needs a char-based build.
    return m_statePages.count(std::string(PagePath("stv", vertex))) > 0;
}

void AnalysisStateMachinePublisher::WriteSubstateList(CPageFile& page, LPDISPATCH vertex,
                                                      const CString& title) const {
    // Goes through WriteStateList, so substates are filtered by HasStatePage as well.
    WriteStateList(page, ReadList<&AnalysisStateVertexProxy::GetSubstates>(vertex), title);
}

void AnalysisStateMachinePublisher::WriteActionList(CPageFile& page, const HostList& actions,
                                                    const CString& title) const {
    WritePageLinkList(page, actions, "act", title);
}

void AnalysisStateMachinePublisher::WriteEntryActionList(CPageFile& page, LPDISPATCH vertex,
                                                         const CString& title) const {
    WriteActionList(page, ReadList<&AnalysisStateVertexProxy::GetEntryActions>(vertex), title);
}

void AnalysisStateMachinePublisher::WriteDoActionList(CPageFile& page, LPDISPATCH vertex,
                                                      const CString& title) const {
    WriteActionList(page, ReadList<&AnalysisStateVertexProxy::GetDoActions>(vertex), title);
}

void AnalysisStateMachinePublisher::WriteExitActionList(CPageFile& page, LPDISPATCH vertex,
                                                        const CString& title) const {
    WriteActionList(page, ReadList<&AnalysisStateVertexProxy::GetExitActions>(vertex), title);
}

void AnalysisStateMachinePublisher::WriteTransitionList(CPageFile& page, LPDISPATCH vertex,
                                                        const CString& title) const {
    CStringList items;
    ForEachElement(
        ReadList<&AnalysisStateVertexProxy::GetTransitions>(vertex), [&](LPDISPATCH transition) {
            AnalysisStateTransitionProxy proxy;
            proxy.AttachDispatch(transition, FALSE);
            // Transitions lacking an end have no page, so a link to one would lead nowhere. Of
            // three transitions, one without supplier and one without trigger, two rows result,
            // the second reading "Not assigned".
            if (proxy.HasClient() && proxy.HasSupplier()) {
                // A transition without trigger is listed as "Not assigned", linked to its page all
                // the same: the list is where a reader finds that page.
                const HostRef trigger(proxy.GetTrigger());
                // Two elements meet in this link: the text comes from the trigger, the target from
                // the transition. Passing the trigger to PagePath would name a page that is not
                // the transition's.
                items.AddTail(trigger ? ElementPageLink(trigger.get(), PagePath("trn", transition), m_folder)
                                      : NamedPageLink(LoadResString(IDS_NOT_ASSIGNED),
                                                      PagePath("trn", transition), m_folder));
            }
            return true;
        });
    WriteListTable(page, items, title);
}

void AnalysisStateMachinePublisher::WriteDecisionList(CPageFile& page, const HostList& decisions,
                                                      const CString& title) const {
    // The loaded word is part of the file names, apart from the title shown above the list.
    // PublishDecisionPage loads the same id, so a changed word moves files and links together.
    WritePageLinkList(page, decisions, LoadResString(IDS_DECISIONS), title);
}

void AnalysisStateMachinePublisher::WriteSynchronizationList(CPageFile& page, const HostList& synchronizations,
                                                             const CString& title) const {
    WritePageLinkList(page, synchronizations, LoadResString(IDS_SYNCHRONIZATIONS), title);
}

void AnalysisStateMachinePublisher::WriteObjectList(CPageFile& page, const HostList& objects,
                                                    const CString& title) const {
    WritePageLinkList(page, objects, LoadResString(IDS_OBJECTS), title);
}

void AnalysisStateMachinePublisher::WriteObjectFlowList(CPageFile& page, const HostList& flows,
                                                        const CString& title) const {
    WritePageLinkList(page, flows, LoadResString(IDS_MESSAGES), title);
}

void AnalysisStateMachinePublisher::WriteSwimLaneList(CPageFile& page, const HostList& swimLanes) const {
    // The prefix is the fixed "prt" that PublishSwimLanePage uses; only the title comes from the
    // string table.
    WritePageLinkList(page, swimLanes, "prt", LoadResString(IDS_ANALYSIS_PARTITIONS));
}

// ---- What the pages share ----

void AnalysisStateMachinePublisher::AppendNodeRecord(LPDISPATCH element, const CString& prefix,
                                                     const CString& label, const CString& icon,
                                                     const CString& documentation) const {
    // Opened and closed for each record, so no handle on the contents file is kept between nodes.
    // Links are relative to m_recordFolder, while the page and text file they lead to lie in
    // m_folder; for a nested machine the two can differ.
    CPageFile contents;
    OpenPageFile(contents, m_recordFolder + LoadResString(IDS_CONTENTS_FILE), TRUE);
    WriteChildrenOpen(contents);
    WriteLine(contents,
              FormatContentsEntry(
                  label, SiteLink(sections::kIconFolder + icon, m_recordFolder),
                  SiteLink(PagePath(prefix, element), m_recordFolder),
                  DocumentationLink(element, SiteLink(PagePath(prefix, element, sitefile::kText), m_recordFolder)),
                  FALSE, CString()));
    WriteChildrenClose(contents);
    WriteTextFile(documentation, PagePath(prefix, element, sitefile::kText));
    // External documents form a second group after the node's own record, one level below the
    // caller's. The group's opening and closing are written even if the element has no external
    // documents.
    if (sections::DetailLevel(m_run) > 0) {
        WriteChildrenOpen(contents);
        WriteExternalDocumentEntries(contents, element, m_recordFolder);
        WriteChildrenClose(contents);
    }
    // Closing puts this record on disk before the next node opens the same file for appending,
    // which keeps the records in publishing order.
    contents.Close();
}

int AnalysisStateMachinePublisher::NestingDepth() const {
    int depth = 0;
    // Counting starts at the enclosing publisher, so an outermost machine has depth 0. If A holds
    // B and B holds C, C gives 2. The links are plain pointers, so each enclosing publisher must
    // outlive the ones nested in it.
    for (const AnalysisStateMachinePublisher* publisher = m_enclosing; publisher != nullptr;
         publisher = publisher->m_enclosing)
        ++depth;
    return depth;
}

BOOL AnalysisStateMachinePublisher::IsInChain(LPDISPATCH machine) const {
    // Starts at this publisher, unlike NestingDepth, so a machine is in its own chain. With A
    // holding B holding C, C finds A, but A does not find C, as the search only goes outwards.
    for (const AnalysisStateMachinePublisher* publisher = this; publisher != nullptr;
         publisher = publisher->m_enclosing) {
        if (publisher->m_element == machine)
            return TRUE;
    }
    return FALSE;
}
