// Publisher of an analysis state machine (an activity model) of a logical package, of a class,
// capsule or use case, or nested in an activity state: its record in the contents tree, its
// documentation file, its model page and, from the model page, the pages of everything it holds.
// Every page lies in the machine's folder, the folder of the logical package that owns it:
//
//   model page        "AnalysisStateMachine" + U + ".htm" (and ".txt", and ".htm.txt")
//   state machine     "stm" + U + ".htm" (head and foot only; written where a "State/Activity
//                     Models" list links it)
//   state, activity   "stv" + U + ".htm" (documentation "stv", "doc" + U + ".txt", ".htm.txt")
//   action            "act" + unique id + ".htm"
//   transition        "trn" + U + ".htm" (only with both ends)
//   decision          "Decisions" + U + ".htm"
//   synchronization   "Synchronizations" + U + ".htm"
//   swim lane         "prt" + U + ".htm" and ".txt"
//   object            "Objects" + U + ".htm" and ".txt"
//   object flow       "Messages" + U + ".htm"
//   diagram           "dgm" + U + ".htm" and ".txt"; its image page "dgm" + U + ".txt.htm", with its
//                     documentation ".txt.txt" and its picture ".txt" + the picture suffix
//
// (U is the element's unique name; "Decisions", "Synchronizations", "Objects", "Messages" and "dgm"
// come from the string table; every name is lower case on disk.)
//
// No tree item holds such a publisher: the publisher that hands a machine over builds one on the
// stack and calls an entry point. The walks that post a status stop at the first status that stops
// the run; the decision, synchronization and diagram walks post none and always finish. Host errors
// pass to the caller, except around the machines nested in an activity.
#pragma once

#include "hostmodel/HostProxies.h"
#include "publishers/KindPublisher.h"

#include <set>
#include <string>
#include <vector>

class CPageFile;

class AnalysisStateMachinePublisher : public KindPublisher<AnalysisStateMachineProxy> {
public:
    explicit AnalysisStateMachinePublisher(LPDISPATCH element);
    ~AnalysisStateMachinePublisher() override;

    // ---- Entry points (each gives the continue flag) ----
    // A machine listed in a package or nested in an activity state: appends its record to the
    // contents file open for appending at the caller's level, then re-opens `contents` for appending
    // on the contents file of the machine's folder (writing out what the caller wrote before), and
    // writes the documentation files and the model page with everything it publishes.
    BOOL PublishAsContentsChild(CPageFile& contents);
    // A machine owned by a class, capsule or use case; the caller writes "(" before the call and ")"
    // after it into `contents`. As above, the record's label being the name followed by one blank.
    BOOL PublishAsOwnedModel(CPageFile& contents);
    // Posts the machine's status with a progress step and, unless the run stops, writes the
    // documentation file and the model page without a contents record.
    BOOL Publish() override;

    // ---- The model page ----
    // The body after the title and the documentation, and the machine's dependent pages.
    BOOL WriteModelPage(CPageFile& page);
    // The state-machine page, written while it publishes the diagram pages.
    void WriteStateMachinePage(LPDISPATCH machine);

    // ---- Titles of the analysis pages (not escaped) ----
    // The name, or "Not Named" for an empty one.
    static CString NameOrNotNamedText(const CString& name);
    // "<<stereotype>> " or, without a stereotype, the kind word and a blank (none for id 0); then
    // the name or "Not Named".
    static CString KindTitleText(const CString& stereotype, const CString& name, UINT kindWordId);
    // KindTitleText of the element's trimmed stereotype, the name given or else its own name.
    static CString ElementTitleText(LPDISPATCH element, LPCTSTR name, UINT kindWordId);

    // ---- Link lists: a list table of links to the items' pages in this folder (nothing when
    // empty) ----
    void WriteStateList(CPageFile& page, const HostList& states, const CString& title) const;
    void WriteSubstateList(CPageFile& page, LPDISPATCH vertex, const CString& title) const;
    void WriteActionList(CPageFile& page, const HostList& actions, const CString& title) const;
    void WriteEntryActionList(CPageFile& page, LPDISPATCH vertex, const CString& title) const;
    void WriteDoActionList(CPageFile& page, LPDISPATCH vertex, const CString& title) const;
    void WriteExitActionList(CPageFile& page, LPDISPATCH vertex, const CString& title) const;
    // The transitions with both ends, each shown by its trigger's name ("Not assigned" without a
    // link for none).
    void WriteTransitionList(CPageFile& page, LPDISPATCH vertex, const CString& title) const;
    void WriteDecisionList(CPageFile& page, const HostList& decisions, const CString& title) const;
    void WriteSynchronizationList(CPageFile& page, const HostList& synchronizations, const CString& title) const;
    void WriteObjectList(CPageFile& page, const HostList& objects, const CString& title) const;
    void WriteObjectFlowList(CPageFile& page, const HostList& flows, const CString& title) const;
    // Titled "Partitions".
    void WriteSwimLaneList(CPageFile& page, const HostList& swimLanes) const;

    // ---- States, activities, transitions and actions (AnalysisStates.cpp) ----
    void PublishStatePages(LPDISPATCH machine);
    void PublishStatePage(LPDISPATCH vertex);
    void WriteStatePageBody(CPageFile& page, LPDISPATCH vertex, const CString& icon) const;
    // A link to the enclosing state's page, or "None".
    CString ParentStateLink(LPDISPATCH vertex) const;
    // "State/Activity Models": the machines of the vertex's analysis model, linked to their
    // state-machine pages; nothing when the vertex has no analysis model or cannot give it.
    void WriteStateModelList(CPageFile& page, LPDISPATCH vertex) const;
    void PublishTransitionPages(LPDISPATCH vertex) const;
    // Whether the run writes the page of a state's or activity's transition: it has both ends, and
    // a reader is led to it, from Intermediate on by the vertex's "Transitions" list, at Basic only
    // by an area of the image map of one of the machine's diagrams (written before the state
    // pages). A decision's or synchronization's page lists its transitions at every level and
    // writes their pages (WriteTransitionPageFile).
    BOOL IsAnalysisTransitionPageWritten(LPDISPATCH transition) const;
    void PublishTransitionPage(LPDISPATCH transition) const;
    // The transition's page, when it has both ends.
    void WriteTransitionPageFile(LPDISPATCH transition) const;
    void WriteTransitionPage(CPageFile& page, LPDISPATCH transition) const;
    // The pages of the vertex's entry, do and exit actions, each after its status; from
    // Intermediate on only, where the action lists of the vertex's page lead to them.
    void PublishActionPages(LPDISPATCH vertex) const;
    void PublishActionPage(LPDISPATCH action) const;
    void WriteActionPageBody(CPageFile& page, LPDISPATCH action) const;

    // ---- Decisions, synchronizations, swim lanes, objects, object flows (AnalysisNodes.cpp) ----
    void PublishDecisionPages(const HostList& decisions) const;
    void PublishDecisionPage(LPDISPATCH decision) const;
    void WriteDecisionHeading(CPageFile& page, LPDISPATCH decision) const;
    void PublishSynchronizationPages(const HostList& synchronizations) const;
    void PublishSynchronizationPage(LPDISPATCH synchronization) const;
    void WriteSynchronizationHeading(CPageFile& page, LPDISPATCH synchronization) const;
    void PublishSwimLanePages(LPDISPATCH machine) const;
    void PublishSwimLanePage(LPDISPATCH swimLane) const;
    void WriteSwimLanePageBody(CPageFile& page, LPDISPATCH swimLane) const;
    void PublishObjectPages(const HostList& objects) const;
    void PublishObjectPage(LPDISPATCH object) const;
    void WriteObjectPageBody(CPageFile& page, LPDISPATCH object) const;
    void PublishObjectFlowPages(LPDISPATCH object) const;
    void PublishActivityObjectFlowPages(LPDISPATCH activity) const;
    // An object flow's page: from Intermediate on, where the flow lists of its activity and
    // object lead to it; at Basic only when an image map has an area for it.
    void PublishObjectFlowPage(LPDISPATCH flow) const;
    void WriteObjectFlowPageBody(CPageFile& page, LPDISPATCH flow) const;
    // The Persistence cell's text: "Persistent", "Static", "Transient", or the code itself.
    static CString PersistenceText(short code);

    // ---- Activity diagrams and state charts (AnalysisDiagrams.cpp) ----
    // "Activity Diagrams" and "State Charts", each linking the diagram pages.
    void WriteDiagramLists(CPageFile& page, LPDISPATCH machine) const;
    // Every diagram's documentation file, page, record and image page; no status. The diagram's
    // page is written from Intermediate on only, where the diagram lists lead to it; the record
    // leads to the image page at every level.
    void PublishDiagramPages(LPDISPATCH machine) const;
    // The diagram's record and documentation files (WriteDiagramRecord), the page's lines, and
    // the image page.
    void WriteDiagramPageBody(CPageFile& page, const CString& name, LPDISPATCH diagram) const;
    void WriteDiagramRecord(LPDISPATCH diagram) const;
    void PublishDiagramImagePage(const CString& packageName, LPDISPATCH diagram) const;
    // The regions of a state or activity view: those of its nested state views first, the outlines
    // of the element's transitions shown on the diagram, then the view's own box. A view met again
    // inside itself adds nothing more.
    void AddStateViewRegions(CPtrList& regions, LPDISPATCH view, LPDISPATCH diagram) const;

private:
    // A page of this folder: prefix + the element's unique name + extension, as a site path.
    CString PagePath(const CString& prefix, LPDISPATCH element, LPCTSTR extension = sitefile::kPage) const;
    // A list table of links to the pages prefix + U of the items of a list.
    void WritePageLinkList(CPageFile& page, const HostList& list, const CString& prefix,
                           const CString& title) const;
    // The record of a vertex, object or swim lane in this folder's contents file: "(", the record,
    // ")", the documentation file written again, and from Intermediate on "(", the records of its
    // external documents, ")".
    void AppendNodeRecord(LPDISPATCH element, const CString& prefix, const CString& label,
                          const CString& icon, const CString& documentation) const;
    // The model record into `contents`, its links relative to base.
    void WriteModelRecord(CPageFile& contents, const CString& label, const CString& base) const;
    // The name of the package that owns the machine; empty without one.
    CString OwnerPackageName() const;
    // The heading of the model page and its documentation.
    void WriteModelTitle(CPageFile& page) const;
    // Re-opens `contents` for appending on the contents file of the machine's records.
    void ReopenOnOwnContents(CPageFile& contents) const;
    // The page of a decision or synchronization: its heading, its transitions' and swim lanes'
    // pages, and its transition list.
    void PublishJunctionPage(LPDISPATCH node, const CString& prefix,
                             void (AnalysisStateMachinePublisher::*heading)(CPageFile&, LPDISPATCH)
                                 const) const;
    // Whether the machine is this one or one in whose activity this one is nested.
    BOOL IsInChain(LPDISPATCH machine) const;
    // How many machines' activities hold this one, one inside the other.
    int NestingDepth() const;
    // A region rule step, with the chain of the state views that enclose the view.
    void AddStateViewRegionsIn(CPtrList& regions, LPDISPATCH view, LPDISPATCH diagram,
                               std::vector<LPDISPATCH>& enclosing) const;
    // The stem of a diagram's page: this folder, "dgm" and the diagram's unique name.
    CString DiagramPageStem(LPDISPATCH diagram) const;

    // The folder of the contents file that holds the machine's record, and so the records of its
    // vertices and diagrams: the caller's for a machine nested in an activity, which may lie in
    // another package's folder than the machine's pages; else the machine's own folder.
    CString m_recordFolder;
    // The publisher whose activity holds this machine while it is published, or null.
    const AnalysisStateMachinePublisher* m_enclosing = nullptr;
    // The pages an area of the image maps of the machine's diagrams leads to, by site path.
    mutable std::set<std::string> m_pagesOnMaps;
    // Whether such an area leads to the page.
    BOOL IsOnAMap(const CString& pagePath) const;
    // The state pages of the machine, by site path: those of the vertices among its states. Read
    // once, when first asked.
    mutable std::set<std::string> m_statePages;
    mutable bool m_statePagesRead = false;
    // Whether the vertex has a state page of this machine. A state listed elsewhere than among the
    // machine's states, or an element of another kind, has none, and nothing links to it.
    BOOL HasStatePage(LPDISPATCH vertex) const;
};
