// The pages of an analysis machine's decisions, synchronizations, swim lanes, objects and object
// flows; swim lanes and objects also have a record and a documentation file.
#include "publishers/AnalysisStateMachinePublisher.h"

#include "core/Helpers.h"
#include "core/PageFile.h"
#include "resources/ResourceIds.h"
#include "sections/SectionAids.h"

namespace {

// The heading of a decision or synchronization page (Proxy reads its name, stereotype and
// documentation): title and documentation.
template <class Proxy>
void WriteNodeHeading(CPageFile& page, LPDISPATCH node, UINT kindWordId) {
    // Attached with FALSE, the proxy only borrows the pointer and does not release it when it goes
    // out of scope; the caller's reference must outlive this call.
    Proxy proxy;
    proxy.AttachDispatch(node, FALSE);
    ElementPublisher::WriteLine(
        page, ElementPublisher::HeadingParagraph(ElementPublisher::TitleText(
                  ElementPublisher::EscapeAndNbsp(proxy.GetName()), proxy.GetStereotype(), " ", kindWordId)));
    ElementPublisher::WriteLine(page, ElementPublisher::DocumentationBlock(proxy.GetDocumentation()));
}

} // namespace

// ---- Decisions and synchronizations ----

void AnalysisStateMachinePublisher::PublishDecisionPages(const HostList& decisions) const {
    // The walk posts no status, and the result of each page is not looked at. A stop met among one
    // decision's transitions ends that inner walk, and the next decision's page is still begun.
    ForEachElement(decisions, [this](LPDISPATCH decision) { PublishDecisionPage(decision); });
}

void AnalysisStateMachinePublisher::PublishDecisionPage(LPDISPATCH decision) const {
    // The prefix becomes part of the file name. WriteDecisionList builds its links from the same
    // string, so the two must change together or the links lead nowhere.
    PublishJunctionPage(decision, LoadResString(IDS_DECISIONS),
                        &AnalysisStateMachinePublisher::WriteDecisionHeading);
}

// Passed to PublishJunctionPage as a member pointer, so its signature must stay equal to that of
// WriteSynchronizationHeading.
void AnalysisStateMachinePublisher::WriteDecisionHeading(CPageFile& page, LPDISPATCH decision) const {
    WriteNodeHeading<AnalysisDecisionProxy>(page, decision, IDS_ANALYSIS_DECISION);
}

void AnalysisStateMachinePublisher::PublishSynchronizationPages(const HostList& synchronizations) const {
    ForEachElement(synchronizations, [this](LPDISPATCH synchronization) { PublishSynchronizationPage(synchronization); });
}

void AnalysisStateMachinePublisher::PublishSynchronizationPage(LPDISPATCH synchronization) const {
    PublishJunctionPage(synchronization, LoadResString(IDS_SYNCHRONIZATIONS),
                        &AnalysisStateMachinePublisher::WriteSynchronizationHeading);
}

void AnalysisStateMachinePublisher::WriteSynchronizationHeading(CPageFile& page,
                                                                LPDISPATCH synchronization) const {
    WriteNodeHeading<AnalysisSynchronizationProxy>(page, synchronization, IDS_ANALYSIS_SYNCHRONIZATION);
}

// Decisions and synchronizations differ here only in prefix and heading. Everything after the
// heading is read through AnalysisStateVertexProxy, so one body serves both kinds.
void AnalysisStateMachinePublisher::PublishJunctionPage(
    LPDISPATCH node, const CString& prefix,
    void (AnalysisStateMachinePublisher::*heading)(CPageFile&, LPDISPATCH) const) const {
    sections::WritePage(*this, PagePath(prefix, node), [&](CPageFile& page) {
        (this->*heading)(page, node);
        // WriteTransitionPageFile is called rather than PublishTransitionPage because the list at
        // the end of this page links the transitions at every detail level. With the level rule
        // applied here, links at level 0 could lead to pages that were never written.
        sections::PublishEachWithStatus(m_run, ReadList<&AnalysisStateVertexProxy::GetTransitions>(node),
                                        IDS_ANALYSIS_TRANSITIONS,
                                        [&](LPDISPATCH transition) { WriteTransitionPageFile(transition); });
        sections::PublishEachWithStatus(m_run, ReadList<&AnalysisStateVertexProxy::GetSwimLanes>(node),
                                        IDS_ANALYSIS_PARTITIONS,
                                        [&](LPDISPATCH swimLane) { PublishSwimLanePage(swimLane); });
        // The list does not depend on how far the two walks above came: it is written even when a
        // status has stopped them, and it leaves out transitions that lack an end.
        WriteTransitionList(page, node, LoadResString(IDS_ANALYSIS_TRANSITIONS));
    });
}

// ---- Swim lanes ----

void AnalysisStateMachinePublisher::PublishSwimLanePages(LPDISPATCH machine) const {
    // Each page comes before its status, so a stopped run still writes the first one.
    ForEachElement(ReadList<&AnalysisStateMachineProxy::GetSwimLanes>(machine), [this](LPDISPATCH swimLane) {
        PublishSwimLanePage(swimLane);
        // The walk goes on while this value is true. With three lanes and a stop at the first
        // status, the first lane has its page and the other two have none.
        return sections::PostElementStatus(
                   m_run, IDS_ANALYSIS_PARTITIONS,
                   Ask<AnalysisSwimLaneProxy>(swimLane, &AnalysisSwimLaneProxy::GetName)) != FALSE;
    });
}

// Reached from the machine's own walk and from the page of a decision or synchronization. The
// contents record is added inside the page body, so writing the page and adding the record go
// together.
void AnalysisStateMachinePublisher::PublishSwimLanePage(LPDISPATCH swimLane) const {
    WriteTextFile(Ask<AnalysisSwimLaneProxy>(swimLane, &AnalysisSwimLaneProxy::GetDocumentation),
                  PagePath("prt", swimLane, sitefile::kText));
    sections::WritePage(*this, PagePath("prt", swimLane),
                        [&](CPageFile& page) { WriteSwimLanePageBody(page, swimLane); });
}

void AnalysisStateMachinePublisher::WriteSwimLanePageBody(CPageFile& page, LPDISPATCH swimLane) const {
    AnalysisSwimLaneProxy proxy;
    proxy.AttachDispatch(swimLane, FALSE);
    const CString name = proxy.GetName();
    const CString documentation = proxy.GetDocumentation();
    // The record goes to the contents file in m_recordFolder, which can be another folder than the
    // one that holds this page. The documentation is read once above and serves both the record
    // and the page.
    AppendNodeRecord(swimLane, "prt", name, "swimlane.gif", documentation);
    WriteLine(page, HeadingParagraph(NameOrNotNamed(
                        KindTitleText(proxy.GetStereotype(), name, IDS_ANALYSIS_STATE_MACHINE))));
    WriteLine(page, DocumentationBlock(documentation));
    if (sections::DetailLevel(m_run) > 0)
        WriteExternalDocumentsSection(page, swimLane);
}

// ---- Objects and object flows ----

void AnalysisStateMachinePublisher::PublishObjectPages(const HostList& objects) const {
    // WriteModelPage calls this only above detail level 0, the same condition under which it
    // writes the object list that links these pages.
    sections::PublishEachWithStatus(m_run, objects, IDS_OBJECTS, [this](LPDISPATCH object) { PublishObjectPage(object); });
}

void AnalysisStateMachinePublisher::PublishObjectPage(LPDISPATCH object) const {
    // One loaded prefix names both the text file and the page, and WriteObjectList loads the same
    // string for its links. AppendNodeRecord, called from the page body, builds its links from it
    // too.
    const CString prefix = LoadResString(IDS_OBJECTS);
    WriteTextFile(Ask<AnalysisObjectProxy>(object, &AnalysisObjectProxy::GetDocumentation),
                  PagePath(prefix, object, sitefile::kText));
    sections::WritePage(*this, PagePath(prefix, object),
                        [&](CPageFile& page) { WriteObjectPageBody(page, object); });
}

// The result goes into a table cell as it is, so the loaded words are escaped here while a number
// needs no escaping. Code 1 gives the "Static" text, and code 7 would give "7".
CString AnalysisStateMachinePublisher::PersistenceText(short code) {
    switch (code) {
    case 0:
        return LoadEscapedString(IDS_ANALYSIS_PERSISTENT);
    case 1:
        return LoadEscapedString(IDS_STATIC);
    case 2:
        return LoadEscapedString(IDS_ANALYSIS_TRANSIENT);
    default: // a code the host may add later: shown as it is
        return IntToString(code);
    }
}

void AnalysisStateMachinePublisher::WriteObjectPageBody(CPageFile& page, LPDISPATCH object) const {
    AnalysisObjectProxy proxy;
    proxy.AttachDispatch(object, FALSE);
    const int detail = sections::DetailLevel(m_run);
    const CString name = proxy.GetName();
    const CString documentation = proxy.GetDocumentation();
    AppendNodeRecord(object, LoadResString(IDS_OBJECTS), name, "analysisobject.gif", documentation);
    WriteLine(page, HeadingParagraph(
                        TitleText(EscapeAndNbsp(name), proxy.GetStereotype(), " ", IDS_ANALYSIS_OBJECT)));
    WriteLine(page, DocumentationBlock(documentation));
    // The detail levels build on each other: level 0 has title and documentation, level 1 adds the
    // object flow list, and level 2 adds this table above that list.
    if (detail > 1) {
        WriteLine(page, WrapTable(FourCellRow(LoadEscapedString(IDS_ANALYSIS_PERSISTENCE),
                                              PersistenceText(proxy.GetPersistence()),
                                              LoadEscapedString(IDS_ANALYSIS_MULTIPLE_INSTANCES),
                                              sections::EscapedYesNo(proxy.GetMultipleInstances()))) +
                            "<BR>");
    }
    if (detail > 0)
        WriteObjectFlowList(page, ReadList<&AnalysisObjectProxy::GetObjectFlows>(object), LoadResString(IDS_MESSAGES));
    // No test of the detail level is needed here, since PublishObjectFlowPage decides for each
    // flow whether its page is written.
    PublishObjectFlowPages(object);
}

void AnalysisStateMachinePublisher::PublishObjectFlowPages(LPDISPATCH object) const {
    sections::PublishEachWithStatus(m_run, ReadList<&AnalysisObjectProxy::GetObjectFlows>(object), IDS_MESSAGES,
                                    [&](LPDISPATCH flow) { PublishObjectFlowPage(flow); });
}

// Same walk as PublishObjectFlowPages, but the flows are read through the activity interface, so
// the element must be an activity. A flow listed by both an object and an activity has one path,
// and so one page file.
void AnalysisStateMachinePublisher::PublishActivityObjectFlowPages(LPDISPATCH activity) const {
    sections::PublishEachWithStatus(m_run, ReadList<&AnalysisActivityStateProxy::GetObjectFlows>(activity),
                                    IDS_MESSAGES, [&](LPDISPATCH flow) { PublishObjectFlowPage(flow); });
}

void AnalysisStateMachinePublisher::PublishObjectFlowPage(LPDISPATCH flow) const {
    // The path is built before the test because the same string is both the key looked up among
    // the image map targets and the name of the file.
    const CString path = PagePath(LoadResString(IDS_MESSAGES), flow);
    // At level 0 this relies on the diagram pages having been published already, as they supply
    // the image map targets. WriteModelPage keeps that order; asked earlier, the test would find
    // no target and the page would be left out.
    if (sections::DetailLevel(m_run) == 0 && !IsOnAMap(path))
        return;
    sections::WritePage(*this, path, [&](CPageFile& page) { WriteObjectFlowPageBody(page, flow); });
}

void AnalysisStateMachinePublisher::WriteObjectFlowPageBody(CPageFile& page, LPDISPATCH flow) const {
    AnalysisObjectFlowProxy proxy;
    proxy.AttachDispatch(flow, FALSE);
    WriteLine(page, HeadingParagraph(
                        NameOrNotNamed(KindTitleText(proxy.GetStereotype(), proxy.GetName(), IDS_MESSAGES))));
    WriteLine(page, DocumentationBlock(proxy.GetDocumentation()));
    // External documents follow the same rule as on swim lane pages: none at level 0, a section
    // from level 1 on.
    if (sections::DetailLevel(m_run) > 0)
        WriteExternalDocumentsSection(page, flow);
}
