// The pages of an analysis machine's states and activities, with their records, documentation
// files, action and transition pages, and the machines nested in activities.
#include "publishers/AnalysisStateMachinePublisher.h"

#include "core/Helpers.h"
#include "core/PageFile.h"
#include "resources/ResourceIds.h"
#include "sections/SectionAids.h"

namespace {

// What a vertex is taken for, by its host type name and, for an analysis state, its kind text.
enum class VertexKind { Final, Initial, Normal, History, Activity, Unknown };

// Only an AnalysisState is asked for its state kind, so the type name is tested first. Every other
// type name counts as an activity here: "AnalysisActivityState" answers Activity without a kind
// being read.
VertexKind VertexKindOf(LPDISPATCH vertex) {
    if (Ask<AnalysisStateVertexProxy>(vertex, &AnalysisStateVertexProxy::GetTypeName) != "AnalysisState")
        return VertexKind::Activity;
    const HostRef kind(Ask<AnalysisStateProxy>(vertex, &AnalysisStateProxy::GetStateKind));
    const CString text = sections::EnumText(kind.get());
    const struct {
        const char* text;
        VertexKind kind;
    } kinds[] = {{"vkAnalysisFinal", VertexKind::Final},
                 {"vkAnalysisInitial", VertexKind::Initial},
                 {"vkAnalysisNormal", VertexKind::Normal},
                 {"vkAnalysisHistory", VertexKind::History}};
    // The comparison ignores case, so "VKANALYSISFINAL" is still Final. A text that is not in the
    // table, an empty one included, falls through to Unknown.
    for (const auto& k : kinds) {
        if (text.CompareNoCase(k.text) == 0)
            return k.kind;
    }
    return VertexKind::Unknown;
}

// Normal and History share the default icon. Unknown would get it too, but PublishStatePage
// returns for that kind before it asks for an icon.
const char* IconOf(VertexKind kind) {
    switch (kind) {
    case VertexKind::Final:
        return "endstate.gif";
    case VertexKind::Initial:
        return "startstate.gif";
    case VertexKind::Activity:
        return "analysisactivity.gif";
    default:
        return "analysisstate.gif";
    }
}

// Final, initial and history states show fewer rows and lists.
bool IsShortKind(VertexKind kind) {
    // Normal, Activity and Unknown answer false, so a new kind gets the full set of rows and lists
    // unless it is added here.
    return kind == VertexKind::Final || kind == VertexKind::Initial || kind == VertexKind::History;
}

// Takes the getter as a member pointer, so one helper serves name, stereotype and documentation.
CString VertexText(LPDISPATCH vertex, CString (AnalysisStateVertexProxy::*get)()) {
    return Ask<AnalysisStateVertexProxy>(vertex, get);
}

} // namespace

void AnalysisStateMachinePublisher::PublishStatePages(LPDISPATCH machine) {
    sections::PublishEachWithStatus(m_run, ReadList<&AnalysisStateMachineProxy::GetAllStates>(machine),
                                    IDS_ANALYSIS_STATE, [this](LPDISPATCH vertex) { PublishStatePage(vertex); });
}

// Writes the vertex's own page first and closes it, then publishes the machines nested in the
// vertex, each with a publisher of its own. This may come back to this method for the states of a
// nested machine, so it is recursive; the depth and chain tests below are what end it.
void AnalysisStateMachinePublisher::PublishStatePage(LPDISPATCH vertex) {
    CPageFile page;
    OpenPageFile(page, PagePath("stv", vertex), FALSE);
    const VertexKind kind = VertexKindOf(vertex);
    // Returning here also skips what the full path would add: no contents record, no documentation
    // files, no action or transition pages and no nested machines.
    if (kind == VertexKind::Unknown) {
        // A state of a kind this add-in does not know: lists and diagrams link its page, so the
        // page is whole, with its title alone.
        WritePageHead(page);
        WriteLine(page,
                  HeadingParagraph(NameOrNotNamed(KindTitleText(
                      VertexText(vertex, &AnalysisStateVertexProxy::GetStereotype),
                      VertexText(vertex, &AnalysisStateVertexProxy::GetName), IDS_ANALYSIS_STATE_MACHINE))));
        WritePageFoot(page);
        return;
    }
    // The documentation goes out under the "doc" prefix here. WriteStatePageBody writes the same
    // text again under "stv" with another ending, so a change to the text has to reach both
    // places.
    WriteTextFile(VertexText(vertex, &AnalysisStateVertexProxy::GetDocumentation),
                  PagePath("doc", vertex, sitefile::kText));
    WritePageHead(page);
    // This call does more than fill the page. It also appends the vertex's contents record, which
    // has to stand before the block of nested machines opened below, and it publishes the action
    // and transition pages.
    WriteStatePageBody(page, vertex, IconOf(kind));
    WritePageFoot(page);
    // Closed before the nested machines are walked, so that no state page stays open while the
    // pages of the levels below are written.
    page.Close();

    // The machines nested in the vertex, in a block of the contents file after its record.
    const HostList machines = ReadList<&AnalysisStateVertexProxy::GetSubStateMachines>(vertex);
    CPageFile contents;
    OpenPageFile(contents, m_recordFolder + LoadResString(IDS_CONTENTS_FILE), TRUE);
    WriteChildrenOpen(contents);
    // The try stands around the whole walk: a host error in one nested machine drops the rest of
    // this vertex's machines, but the block is still closed and the caller goes on with its next
    // state.
    try {
        ForEachElement(machines, [&](LPDISPATCH machine) {
            // A machine nested in one of its own activities, or in a machine that encloses it, is
            // being published already.
            if (NestingDepth() >= RunContext::kMaxModelNesting) {
                // Only the depth limit is told to the run. A machine that is already in the chain
                // is passed over without a message, because its pages are being written further
                // up.
                if (m_run)
                    m_run->PassOverTooDeep(m_name, IDS_ANALYSIS_STATE_MACHINE);
            } else if (!IsInChain(machine)) {
                // The link to the enclosing publisher is set before publishing starts, so the
                // nested levels can see what encloses them. If machine A holds B in an activity
                // and B holds A again, the second A is found in the chain and left out. The
                // pointer stays valid because this publisher outlives the local one.
                AnalysisStateMachinePublisher nested(machine);
                nested.m_enclosing = this;
                nested.PublishAsContentsChild(contents);
                // The nested machine went on in its own folder's contents file; the block closes
                // where it opened.
                ReopenOnOwnContents(contents);
            }
        });
    } catch (COleDispatchException* error) {
        PassOverHostError(error);
        // The error may have come while the contents file stood on a nested machine's folder.
        // Without the reopening, the closing lines below would land in that file.
        ReopenOnOwnContents(contents);
    }
    // Reached after an empty list and after a host error as well, so each opened block gets its
    // close.
    WriteChildrenClose(contents);
    contents.Close();
}

// The detail level decides how much is written. Level 0 gives heading and documentation, level 1
// adds the lists, and level 2 and up add the property table. A final state at level 1 thus shows
// its actions, transitions and swim lanes, but no table, no substates and no state models.
void AnalysisStateMachinePublisher::WriteStatePageBody(CPageFile& page, LPDISPATCH vertex,
                                                       const CString& icon) const {
    const VertexKind kind = VertexKindOf(vertex);
    const int detail = sections::DetailLevel(m_run);
    const CString name = VertexText(vertex, &AnalysisStateVertexProxy::GetName);
    const CString documentation = VertexText(vertex, &AnalysisStateVertexProxy::GetDocumentation);
    // Written at every detail level, so the vertex appears in the contents even when its page is
    // nearly bare.
    AppendNodeRecord(vertex, "stv", name, icon, documentation);

    if (kind == VertexKind::Activity) {
        WriteLine(page,
                  HeadingParagraph(NameOrNotNamed(ElementTitleText(vertex, nullptr, IDS_ANALYSIS_ACTIVITY))));
    } else {
        WriteLine(page, HeadingParagraph(NameOrNotNamed(
                            KindTitleText(VertexText(vertex, &AnalysisStateVertexProxy::GetStereotype), name,
                                          IDS_ANALYSIS_STATE_MACHINE))));
    }
    // The kind sets the shape of the table. An activity has one row with its parent; a final,
    // initial or history state has one row with kind and parent; a normal state has a row with
    // history and kind, then one with the parent.
    if (detail > 1) {
        const CString parent = ParentStateLink(vertex);
        const CString parentLabel = LoadEscapedString(IDS_ANALYSIS_PARENT_STATE);
        CString rows;
        if (kind == VertexKind::Activity) {
            rows = LabelValueRow(parentLabel, parent);
        } else {
            // Safe to ask as a state only in this branch: VertexKindOf answers something other
            // than Activity just for the type AnalysisState.
            const HostRef stateKind(Ask<AnalysisStateProxy>(vertex, &AnalysisStateProxy::GetStateKind));
            const CString kindText = EscapeAndNbsp(sections::EnumText(stateKind.get()));
            const CString kindLabel = LoadEscapedString(IDS_ANALYSIS_STATE_KIND);
            if (IsShortKind(kind)) {
                rows = FourCellRow(kindLabel, kindText, parentLabel, parent);
            } else {
                rows = FourCellRow(LoadEscapedString(IDS_ANALYSIS_HISTORY),
                                   sections::EscapedYesNo(
                                       Ask<AnalysisStateProxy>(vertex, &AnalysisStateProxy::GetHistory)),
                                   kindLabel, kindText) +
                       LabelValueRow(parentLabel, parent);
            }
        }
        WriteLine(page, WrapTable(rows) + "<BR>");
    }
    WriteLine(page, DocumentationBlock(documentation));
    // The text shown on the page is also kept as a file of its own, under the page's prefix and
    // whatever the detail level.
    WriteTextFile(documentation, PagePath("stv", vertex, sitefile::kPageText));

    if (detail > 0) {
        WriteExternalDocumentsSection(page, vertex);
        WriteEntryActionList(page, vertex, LoadResString(IDS_ANALYSIS_ENTRY_ACTIONS));
        WriteDoActionList(page, vertex, LoadResString(IDS_ANALYSIS_DO_ACTIONS));
        WriteExitActionList(page, vertex, LoadResString(IDS_ANALYSIS_EXIT_ACTIONS));
        if (!IsShortKind(kind))
            WriteSubstateList(page, vertex, LoadResString(IDS_ANALYSIS_SUBSTATES));
        WriteTransitionList(page, vertex, LoadResString(IDS_ANALYSIS_TRANSITIONS));
        WriteSwimLaneList(page, ReadList<&AnalysisStateVertexProxy::GetSwimLanes>(vertex));
        if (!IsShortKind(kind))
            WriteStateModelList(page, vertex);
    }
    // These two stand outside the detail test because they decide for themselves: action pages
    // stop at level 0, while a transition's page can still be needed there when it is on a map.
    PublishActionPages(vertex);
    PublishTransitionPages(vertex);
    // The exact type is tested again because VertexKind::Activity covers any type that is not
    // AnalysisState, and object flows are read through the activity proxy. At level 0 the list is
    // left out, but the publishing call for the flow pages is still made.
    if (Ask<AnalysisStateVertexProxy>(vertex, &AnalysisStateVertexProxy::GetTypeName) ==
        "AnalysisActivityState") {
        const HostList flows = ReadList<&AnalysisActivityStateProxy::GetObjectFlows>(vertex);
        if (detail > 0)
            WriteObjectFlowList(page, flows, LoadResString(IDS_MESSAGES));
        PublishActivityObjectFlowPages(vertex);
    }
}

// Gives one of three texts: the word for none when the vertex has no parent, a link when the
// parent has a state page, and otherwise the parent's plain name, so that no link leads to a page
// that is not there.
CString AnalysisStateMachinePublisher::ParentStateLink(LPDISPATCH vertex) const {
    const HostRef parent(Ask<AnalysisStateVertexProxy>(vertex, &AnalysisStateVertexProxy::GetParentState));
    if (!parent)
        return LoadEscapedString(IDS_NONE);
    return HasStatePage(parent.get()) ? ElementPageLink(parent.get(), PagePath("stv", parent.get()), m_folder)
                                      : NameOrNotNamed(VertexText(parent.get(), &AnalysisStateVertexProxy::GetName));
}

void AnalysisStateMachinePublisher::WriteStateModelList(CPageFile& page, LPDISPATCH vertex) const {
    // A state or an activity is asked as a classifier; decisions and synchronizations have no
    // models. Where the host lacks the member (an older host) or reports an error, the list is left
    // out and the run tells the error.
    ModelElementProxy element;
    // FALSE keeps the proxy from releasing the pointer when it goes out of scope; the caller still
    // owns the reference. The other AttachDispatch calls in these methods borrow in the same way.
    element.AttachDispatch(vertex, FALSE);
    if (!element.IsClass("AnalysisState"))
        return;
    LPDISPATCH answer = nullptr;
    // The helper answers false when the call ended in a host error; the answer is then still null
    // and the list is skipped.
    if (!sections::EndsAtHostError(
            [&] { answer = Ask<ClassifierProxy>(vertex, &ClassifierProxy::GetAnalysisModel); }))
        return;
    const HostRef model(answer);
    if (!model)
        return;
    HostList machines = ReadList<&AnalysisModelProxy::GetStateMachines>(model.get());
    machines.TellAsListOf(vertex);
    CStringList items;
    // The link and the page are built from the same "stm" path, so a change to one has to be made
    // to the other.
    ForEachElement(machines, [&](LPDISPATCH machine) {
        items.AddTail(TargetedLink(
            NameOrNotNamed(Ask<AnalysisStateMachineProxy>(machine, &AnalysisStateMachineProxy::GetName)),
            SiteLink(PagePath("stm", machine), m_folder), sections::kContentsFrame));
        // The state-machine page the link leads to (head and foot alone).
        sections::WritePage(*this, PagePath("stm", machine), [](CPageFile&) {});
    });
    WriteListTable(page, items, LoadResString(IDS_ANALYSIS_STATE_MODELS));
}

// ---- Transitions ----

void AnalysisStateMachinePublisher::PublishTransitionPages(LPDISPATCH vertex) const {
    sections::PublishEachWithStatus(m_run, ReadList<&AnalysisStateVertexProxy::GetTransitions>(vertex),
                                    IDS_ANALYSIS_TRANSITIONS,
                                    [&](LPDISPATCH transition) { PublishTransitionPage(transition); });
}

// Decides whether a transition has a page. Null is tested first because the type name is asked of
// the object next. Both ends must exist at any level. With both ends, level 1 is enough for a
// page, while at level 0 the transition gets one only if its page path is on a map.
BOOL AnalysisStateMachinePublisher::IsAnalysisTransitionPageWritten(LPDISPATCH transition) const {
    if (transition == nullptr ||
        Ask<ModelElementProxy>(transition, &ModelElementProxy::GetTypeName) != "AnalysisStateTransition")
        return FALSE;
    AnalysisStateTransitionProxy proxy;
    proxy.AttachDispatch(transition, FALSE);
    if (!proxy.HasClient() || !proxy.HasSupplier())
        return FALSE;
    return sections::DetailLevel(m_run) > 0 || IsOnAMap(PagePath("trn", transition));
}

void AnalysisStateMachinePublisher::PublishTransitionPage(LPDISPATCH transition) const {
    if (IsAnalysisTransitionPageWritten(transition))
        WriteTransitionPageFile(transition);
}

void AnalysisStateMachinePublisher::WriteTransitionPageFile(LPDISPATCH transition) const {
    AnalysisStateTransitionProxy proxy;
    proxy.AttachDispatch(transition, FALSE);
    // Tests the ends again, but neither the type nor the detail level; those are settled in
    // PublishTransitionPage.
    if (!proxy.HasClient() || !proxy.HasSupplier())
        return;
    sections::WritePage(*this, PagePath("trn", transition),
                        [&](CPageFile& page) { WriteTransitionPage(page, transition); });
}

namespace {
// A missing action reads as empty text, so a transition without a send event leaves its cells
// blank and the table keeps its shape.
CString ActionText(LPDISPATCH action, CString (AnalysisActionProxy::*get)()) {
    return action ? Ask<AnalysisActionProxy>(action, get) : CString();
}
} // namespace

void AnalysisStateMachinePublisher::WriteTransitionPage(CPageFile& page, LPDISPATCH transition) const {
    AnalysisStateTransitionProxy proxy;
    proxy.AttachDispatch(transition, FALSE);
    const HostRef trigger(proxy.GetTrigger());
    const HostRef sendEvent(proxy.GetSendEvent());
    const HostRef action(proxy.GetAction());
    // Stands in for the missing trigger in the same way as ActionText does for a missing action.
    const auto triggerText = [&](CString (AnalysisTriggerProxy::*get)()) {
        return trigger ? Ask<AnalysisTriggerProxy>(trigger.get(), get) : CString();
    };

    // The name is trimmed before the test, so one made of blanks counts as missing. "Open" with
    // the arguments "door" becomes "Open(door)", and without arguments "Open()". With no name, the
    // not-named text is used and the arguments are not shown.
    CString event = TrimmedCopy(triggerText(&AnalysisTriggerProxy::GetEventName));
    event = event.IsEmpty() ? LoadResString(IDS_NOT_NAMED)
                            : event + "(" + triggerText(&AnalysisTriggerProxy::GetEventArguments) + ")";
    WriteLine(page, HeadingParagraph(NameOrNotNamed(LoadResString(IDS_ANALYSIS_TRANSITION) + " " + event)));
    WriteLine(page, DocumentationBlock(proxy.GetDocumentation()));

    const int detail = sections::DetailLevel(m_run);
    if (detail > 1) {
        const auto label = [](UINT id) { return LoadEscapedString(id); };
        WriteLine(
            page,
            WrapTable(FourCellRow(label(IDS_ANALYSIS_CONDITION),
                                  EscapeAndNbsp(triggerText(&AnalysisTriggerProxy::GetGuardCondition)),
                                  label(IDS_ANALYSIS_SEND_EVENT),
                                  EscapeAndNbsp(ActionText(sendEvent.get(), &AnalysisActionProxy::GetName))) +
                      FourCellRow(label(IDS_ANALYSIS_ACTION),
                                  EscapeAndNbsp(ActionText(action.get(), &AnalysisActionProxy::GetName)),
                                  label(IDS_ANALYSIS_SEND_ARGUMENTS),
                                  EscapeAndNbsp(
                                      ActionText(sendEvent.get(), &AnalysisActionProxy::GetSendArguments))) +
                      FourCellRow(
                          CString(), CString(), label(IDS_ANALYSIS_SEND_TARGET),
                          EscapeAndNbsp(ActionText(sendEvent.get(), &AnalysisActionProxy::GetSendTarget)))) +
                "<BR>");
        WriteLine(page, SmallBoldText(LoadEscapedString(IDS_ANALYSIS_BETWEEN_STATES)));
        // Decisions and synchronizations have pages under their own prefixes and are linked
        // without asking HasStatePage. Any other end is linked under "stv" only if it has a state
        // page, and is otherwise shown by name.
        const auto endText = [&](LPDISPATCH end) {
            if (end == nullptr)
                return LoadResString(IDS_NONE);
            AnalysisDecisionProxy node;
            node.AttachDispatch(end, FALSE);
            CString prefix = "stv";
            if (node.IsClass("AnalysisDecision"))
                prefix = "decisions";
            else if (node.IsClass("AnalysisSynchronization"))
                prefix = "synchronizations";
            else if (!HasStatePage(end))
                return NameOrNotNamed(Ask<ModelElementProxy>(end, &ModelElementProxy::GetName));
            return ElementPageLink(end, PagePath(prefix, end), m_folder);
        };
        // The client is the end the transition leaves and the supplier the one it enters, so
        // swapping them would turn the arrow round on the page.
        const HostRef client(Ask<RelationProxy>(transition, &RelationProxy::GetClient));
        const HostRef supplier(Ask<RelationProxy>(transition, &RelationProxy::GetSupplier));
        WriteLine(page, WrapTable(FourCellRow(label(IDS_ANALYSIS_FROM), endText(client.get()),
                                              label(IDS_ANALYSIS_TO), endText(supplier.get()))) +
                            "<BR>");
    }
    if (detail > 0)
        WriteExternalDocumentsSection(page, transition);
}

// ---- Actions ----

void AnalysisStateMachinePublisher::PublishActionPages(LPDISPATCH vertex) const {
    // At level 0 the state page lists no actions either, so nothing would lead to these pages.
    if (sections::DetailLevel(m_run) == 0)
        return;
    // Each entry pairs the reader of one action list with the word shown as status, so a further
    // list needs only a further entry.
    const struct {
        HostList (*read)(LPDISPATCH vertex);
        UINT kindWordId;
    } walks[] = {{ReadList<&AnalysisStateVertexProxy::GetEntryActions>, IDS_ANALYSIS_ENTRY_ACTIONS},
                 {ReadList<&AnalysisStateVertexProxy::GetDoActions>, IDS_ANALYSIS_DO_ACTIONS},
                 {ReadList<&AnalysisStateVertexProxy::GetExitActions>, IDS_ANALYSIS_EXIT_ACTIONS}};
    for (const auto& walk : walks) {
        sections::PublishEachWithStatus(m_run, walk.read(vertex), walk.kindWordId,
                                        [&](LPDISPATCH action) { PublishActionPage(action); });
    }
}

void AnalysisStateMachinePublisher::PublishActionPage(LPDISPATCH action) const {
    sections::WritePage(*this, PagePath("act", action),
                        [&](CPageFile& page) { WriteActionPageBody(page, action); });
}

void AnalysisStateMachinePublisher::WriteActionPageBody(CPageFile& page, LPDISPATCH action) const {
    WriteLine(page, HeadingParagraph(EscapeAndNbsp(ActionText(action, &AnalysisActionProxy::GetName))));
    WriteLine(page, DocumentationBlock(ActionText(action, &AnalysisActionProxy::GetDocumentation)));
    // PublishActionPages has already returned at level 0, so for pages that come from there this
    // test holds.
    if (sections::DetailLevel(m_run) > 0)
        WriteExternalDocumentsSection(page, action);
}
