// State and transition pages: the page of every vertex a state machine lists, and of every
// transition of its composite states, in the folder of the class, capsule, protocol or use case
// that owns the state machine. Links lead to these pages only where the run writes them.
#include "core/ElementPublisher.h"

#include "core/Helpers.h"
#include "core/HostCollections.h"
#include "core/HostObjects.h"
#include "core/ModelIndexes.h"
#include "core/PageFile.h"
#include "core/PublisherFactory.h"
#include "core/RunContext.h"
#include "core/UniqueNames.h"
#include "hostmodel/HostProxies.h"
#include "resources/ResourceIds.h"
#include "sections/SectionAids.h"

#include <memory>

namespace {

using sections::DetailLevel;

CString TypeNameOf(LPDISPATCH element) {
    return Ask<ModelElementProxy>(element, &ModelElementProxy::GetTypeName);
}

// Whether the vertex is of a kind that has state pages.
bool HasStatePageKind(LPDISPATCH vertex) {
    // ElementPublisher::IsLinkedStateKind in StateDiagrams.cpp tests the same five names, and a
    // diagram region needs both tests to pass. A kind added to one list alone would get pages
    // without regions, or no effect at all.
    const CString type = TypeNameOf(vertex);
    for (const char* kind : {"CompositeState", "JunctionPoint", "ChoicePoint", "InitialPoint", "FinalState"}) {
        if (type == kind)
            return true;
    }
    return false;
}

CString NoneText() {
    return ElementPublisher::EscapeAndNbsp(LoadResString(IDS_NONE));
}

// The code of an action; empty for no action.
CString CodeOf(LPDISPATCH action) {
    // A state or transition without an action thus looks the same as one whose action has no code,
    // and callers leave out the code block for both.
    return action ? Ask<ActionProxy>(action, &ActionProxy::GetCode) : CString();
}

// The entries of a list that names nothing: "None".
void NoneIfEmpty(CStringList& items) {
    if (items.IsEmpty())
        items.AddTail(NoneText());
}

// Whether a reader is led to the state pages of the machine: its state diagram, written with
// pictures, links them, and they link one another. Without pictures, or without a diagram,
// nothing leads to them and they are not written.
BOOL AreStatePagesReached(LPDISPATCH stateMachine) {
    // The run is taken from the main dialog because this is a free function, also used by the
    // static IsStatePageWritten, and has no publisher's m_run at hand.
    const RunContext* run = GetMainDialog();
    if (stateMachine == nullptr || run == nullptr || run->GetDiagramType() == 0)
        return FALSE;
    const HostRef diagram(Ask<StateMachineProxy>(stateMachine, &StateMachineProxy::GetDiagram));
    return diagram ? TRUE : FALSE;
}

} // namespace

// ---- Page paths and links ----

CString ElementPublisher::StatePagePath(LPDISPATCH vertex, BOOL withOwnName) const {
    // The file name is built from the vertex's unique name and, on request, the publisher's own
    // unique name. The folder is the publisher's, so the path is right only for a vertex whose
    // page this publisher writes; callers that link check IsStatePageHere first.
    return SiteStem(m_folder, "sta", UniqueNameOf(vertex), withOwnName ? m_uniqueName : CString(), vertex) +
           sitefile::kPage;
}

CString ElementPublisher::StatePagePath(LPDISPATCH vertex) const {
    // Composite states and choice points carry the publisher's name in their file name; junction,
    // initial and final points do not. WriteStatePage and the links all obtain the path here, so
    // the choice has to stay in this one place or links would miss their pages.
    const CString type = TypeNameOf(vertex);
    return StatePagePath(vertex, type == "CompositeState" || type == "ChoicePoint");
}

CString ElementPublisher::TransitionPagePath(LPDISPATCH transition) const {
    // The name joins the action's unique name, left empty when there is no action, with the
    // transition's own. Page writing and linking both depend on this same rule.
    const HostRef action(Ask<TransitionProxy>(transition, &TransitionProxy::GetAction));
    return SiteStem(m_folder, "trn", action ? UniqueNameOf(action.get()) : CString(),
                    UniqueNameOf(transition), transition) +
           sitefile::kPage;
}

// Mirrors what PublishStatePages does: the kind must have pages, the machine's pages must be
// reached, and the machine must list the vertex, because only listed states are written. The cheap
// tests come first, and a vertex without a machine fails at the second.
BOOL ElementPublisher::IsStatePageWritten(LPDISPATCH vertex) {
    if (vertex == nullptr || !HasStatePageKind(vertex))
        return FALSE;
    const HostRef machine(Ask<StateVertexProxy>(vertex, &StateVertexProxy::GetStateMachine));
    if (!AreStatePagesReached(machine.get()))
        return FALSE;
    return IsListedState(machine.get(), vertex);
}

// Narrows IsStatePageWritten to the state machine being published. With no machine in hand, every
// written state page counts; with one, a vertex of another machine is refused, so the caller
// prints its name instead of a link.
BOOL ElementPublisher::IsStatePageHere(LPDISPATCH vertex) const {
    if (!IsStatePageWritten(vertex))
        return FALSE;
    if (m_machineInHand == nullptr)
        return TRUE;
    const HostRef machine(Ask<StateVertexProxy>(vertex, &StateVertexProxy::GetStateMachine));
    return machine.get() == m_machineInHand;
}

// Transition pages are written from WriteStateBody while it writes the composite state that owns
// them. This test therefore repeats its condition, detail above 0 or pictures, and asks that the
// owner be a composite state with a page here. A change to either condition must be made in both,
// or links will lead to pages never written.
BOOL ElementPublisher::IsTransitionPageWritten(LPDISPATCH transition) const {
    if (transition == nullptr || m_run == nullptr ||
        (DetailLevel(m_run) == 0 && m_run->GetDiagramType() == 0))
        return FALSE;
    const HostRef owner(Ask<TransitionProxy>(transition, &TransitionProxy::GetOwner));
    return owner && TypeNameOf(owner.get()) == "CompositeState" && IsStatePageHere(owner.get());
}

// There are three outcomes: "None" for no vertex, the bare name when the page is not written here,
// and otherwise a link. Lists can thus add the result for any vertex without testing it first.
CString ElementPublisher::StateLink(LPDISPATCH vertex) const {
    if (vertex == nullptr)
        return NoneText();
    if (!IsStatePageHere(vertex))
        return NameOrNotNamed(Ask<StateVertexProxy>(vertex, &StateVertexProxy::GetName));
    return ElementPageLink(vertex, StatePagePath(vertex), nullptr);
}

CString ElementPublisher::TransitionLink(LPDISPATCH transition) const {
    if (transition == nullptr)
        return NoneText();
    if (!IsTransitionPageWritten(transition))
        return NameOrNotNamed(Ask<TransitionProxy>(transition, &TransitionProxy::GetName));
    return ElementPageLink(transition, TransitionPagePath(transition), nullptr);
}

// ---- State pages ----

void ElementPublisher::PublishStatePages(LPDISPATCH stateMachine) const {
    if (!AreStatePagesReached(stateMachine))
        return;
    // Keeps this machine in hand for the whole loop, so that IsStatePageHere, asked from the page
    // bodies, judges links against it. It has to be declared before the loop and live until the
    // loop ends.
    const MachineInHand inHand(*this, stateMachine);
    // Returning false ends the loop, so once the status call asks to stop, the remaining states
    // get no page; those already written stay.
    ForEachElement(ReadList<&StateMachineProxy::GetStates>(stateMachine), [&](LPDISPATCH state) {
        if (!sections::PostElementStatus(m_run, IDS_STATE,
                                         Ask<StateVertexProxy>(state, &StateVertexProxy::GetName)))
            return false;
        WriteStatePage(state);
        return true;
    });
}

void ElementPublisher::WriteStatePage(LPDISPATCH state) const {
    sections::WritePage(*this, StatePagePath(state), [&](CPageFile& file) { WriteStateBody(file, state); });
}

// Writes the body between head and foot and, for a composite state, also starts the pages of its
// transitions. The heading, kind, parent and documentation appear at every detail level; external
// documents, action code, lists and a choice point's condition need a level above 0.
void ElementPublisher::WriteStateBody(CPageFile& file, LPDISPATCH state) const {
    StateVertexProxy vertex;
    // FALSE leaves the reference with the caller: the proxy only borrows it and does not release
    // it when it goes out of scope.
    vertex.AttachDispatch(state, FALSE);
    const CString type = vertex.GetTypeName();
    const int detail = DetailLevel(m_run);
    WriteLine(file, HeadingParagraph(EscapeAndNbsp(vertex.GetName())));
    WriteLine(file, WrapTable(FourCellRow(LoadEscapedString(IDS_STATE_KIND), EscapeAndNbsp(type),
                                          LoadEscapedString(IDS_PARENT_STATE), ParentStateLink(state))));
    WriteLine(file, DocumentationBlock(vertex.GetDocumentation()));
    // Stands before the return at level 0 because the state diagram links transitions at that
    // level too. At level 0 with pictures the transition pages are written, though this state page
    // lists none of them. Each one opens a file of its own while this page's file is still open.
    if (type == "CompositeState" && (detail > 0 || (m_run && m_run->GetDiagramType() != 0)))
        PublishTransitionPages(state);
    if (detail == 0)
        return;
    WriteExternalDocumentsSection(file, state);
    if (type == "CompositeState") {
        WriteStateEntryCode(file, state);
        WriteStateExitCode(file, state);
        WriteSubstateList(file, state, LoadResString(IDS_SUBSTATES));
        WriteStateTransitionList(file, state, LoadResString(IDS_TRANSITIONS));
    } else if (type == "ChoicePoint") {
        const CString condition = Ask<ChoicePointProxy>(state, &ChoicePointProxy::GetCondition);
        if (!condition.IsEmpty())
            WriteLine(file, LabelledTextBlock(LoadResString(IDS_CONDITION), condition));
    }
}

CString ElementPublisher::ParentStateLink(LPDISPATCH state) const {
    const HostRef parent(EnclosingState(state));
    // A state reported as its own parent is treated as having none, so the page does not name
    // itself as its parent.
    if (!parent || parent.get() == state)
        return NoneText();
    return StateLink(parent.get());
}

void ElementPublisher::WriteStateEntryCode(CPageFile& file, LPDISPATCH state) const {
    const HostRef action(Ask<StateProxy>(state, &StateProxy::GetEntryAction));
    const CString code = CodeOf(action.get());
    if (!code.IsEmpty())
        WriteLine(file, LabelledTextBlock(LoadResString(IDS_STATE_ENTRY_CODE), code));
}

void ElementPublisher::WriteStateExitCode(CPageFile& file, LPDISPATCH state) const {
    const HostRef action(Ask<StateProxy>(state, &StateProxy::GetExitAction));
    const CString code = CodeOf(action.get());
    if (!code.IsEmpty())
        WriteLine(file, LabelledTextBlock(LoadResString(IDS_STATE_EXIT_CODE), code));
}

void ElementPublisher::WriteSubstateList(CPageFile& file, LPDISPATCH state, const CString& title) const {
    CStringList items;
    // Substates go through StateLink, so one without a page here still appears by name. No "None"
    // entry is added for an empty list, unlike the signal and port lists of a transition page.
    ForEachElement(ReadList<&StateProxy::GetSubstates>(state),
                   [&](LPDISPATCH substate) { items.AddTail(StateLink(substate)); });
    WriteListTable(file, items, title);
}

void ElementPublisher::WriteStateTransitionList(CPageFile& file, LPDISPATCH state,
                                                const CString& title) const {
    CStringList items;
    // The state's own transitions are listed without a filter; the second pass then adds related
    // ones, such as those that enter or leave across a parent's border.
    ForEachElement(ReadList<&StateVertexProxy::GetTransitions>(state),
                   [&](LPDISPATCH transition) { items.AddTail(TransitionLink(transition)); });
    // The related transitions that cross from one parent state into another.
    auto parentName = [](LPDISPATCH vertex) {
        // A missing vertex and a vertex without an enclosing state both give an empty name. Two
        // top-level ends therefore count as having the same parent.
        if (vertex == nullptr)
            return CString();
        const HostRef parent(EnclosingState(vertex));
        return parent ? UniqueNameOf(parent.get()) : CString();
    };
    ForEachElement(ReadList<&StateVertexProxy::GetRelatedTransitions>(state), [&](LPDISPATCH transition) {
        const HostRef source(Ask<TransitionProxy>(transition, &TransitionProxy::GetSource));
        const HostRef target(Ask<TransitionProxy>(transition, &TransitionProxy::GetTarget));
        // Parents are compared by unique name. A transition from a substate of A to a substate of
        // B is added, as is one from a substate of A to a top-level state, where the second name
        // is empty; one between two substates of A is not.
        if (parentName(source.get()) != parentName(target.get()))
            items.AddTail(TransitionLink(transition));
    });
    WriteListTable(file, items, title);
}

// ---- Transition pages ----

void ElementPublisher::PublishTransitionPages(LPDISPATCH compositeState) const {
    ForEachElement(ReadList<&StateProxy::GetTransitions>(compositeState), [&](LPDISPATCH transition) {
        // A stop ends only this loop, and nothing is returned to tell the caller. WriteStateBody
        // still completes the state page in progress, and the loop over states learns of the stop
        // from its own next status call.
        if (!sections::PostElementStatus(m_run, IDS_TRANSITIONS,
                                         Ask<TransitionProxy>(transition, &TransitionProxy::GetName)))
            return false;
        WriteTransitionPage(transition);
        return true;
    });
}

void ElementPublisher::WriteTransitionPage(LPDISPATCH transition) const {
    sections::WritePage(*this, TransitionPagePath(transition),
                        [&](CPageFile& file) { WriteTransitionBody(file, transition); });
}

// The parts follow a fixed order: name, documentation, external documents, ends, action code and
// triggers. The trigger part comes last because its early return ends the body when there are
// none.
void ElementPublisher::WriteTransitionBody(CPageFile& file, LPDISPATCH transition) const {
    TransitionProxy proxy;
    proxy.AttachDispatch(transition, FALSE);
    // Trimming makes a name of nothing but blanks count as unnamed, so the heading shows the "not
    // named" text rather than an empty line.
    const CString name = TrimmedCopy(proxy.GetName());
    WriteLine(file,
              HeadingParagraph(name.IsEmpty() ? LoadEscapedString(IDS_NOT_NAMED) : EscapeAndNbsp(name)));
    WriteLine(file, DocumentationBlock(proxy.GetDocumentation()));
    if (DetailLevel(m_run) > 0)
        WriteExternalDocumentsSection(file, transition);
    WriteLine(file, SmallBoldText(LoadEscapedString(IDS_TRANSITION_BETWEEN_STATES)));
    const HostRef source(proxy.GetSource());
    const HostRef target(proxy.GetTarget());
    // An end that is absent shows as "None", and an end whose page is not written here shows as
    // its name; StateLink settles both.
    WriteLine(file, WrapTable(FourCellRow(LoadEscapedString(IDS_FROM), StateLink(source.get()),
                                          LoadEscapedString(IDS_TO), StateLink(target.get()))));
    const HostRef action(proxy.GetAction());
    const CString code = CodeOf(action.get());
    if (!code.IsEmpty())
        WriteLine(file, LabelledTextBlock(LoadResString(IDS_TRANSITION_CODE), code));

    const HostList triggers = ReadList<&TransitionProxy::GetTriggers>(transition);
    // Returns before the heading is written, so a transition without triggers shows no empty
    // trigger section.
    if (CountHeld(triggers) < 1)
        return;
    WriteLine(file, SmallBoldText(LoadEscapedString(IDS_TRIGGERS)));
    // Escaping has to be innermost: the hard blanks and the small-text markup are added afterwards
    // and would be shown as literal text if they were escaped too.
    auto smallText = [](const CString& text) { return SmallText(HardNbsp(EscapeWithBreaks(text))); };
    // A signal linked to its page when its protocol is published, else named.
    auto signalEntries = [&](const HostList& signals) {
        CStringList items;
        ForEachElement(signals, [&](LPDISPATCH signal) {
            const HostRef protocol(Ask<SignalProxy>(signal, &SignalProxy::GetProtocol));
            // This publisher is made only to ask whether the protocol is published and which
            // folder holds its pages. A signal without a protocol leaves it null and falls through
            // to the plain name.
            const std::unique_ptr<ElementPublisher> owner =
                protocol ? MakePublisher(PublisherKind::Protocol, protocol.get()) : nullptr;
            if (owner && owner->IsPublished()) {
                BOOL out = FALSE;
                // Whether the signal is outgoing is part of its page name, so it must be known
                // before the link is built. The search stops at the first match: if the third of
                // five out signals matches, the callback returns true, true, false. A signal not
                // found keeps FALSE.
                ForEachElement(ReadList<&ProtocolProxy::GetOutSignals>(protocol.get()), [&](LPDISPATCH each) {
                    out = each == signal;
                    return !out;
                });
                items.AddTail(ElementPageLink(
                    signal,
                    SiteStem(owner->GetFolder(), "sig", MakeUniqueName(signal, out), CString(), signal) +
                        sitefile::kPage,
                    nullptr));
            } else {
                items.AddTail(NameOrNotNamed(Ask<SignalProxy>(signal, &SignalProxy::GetName)));
            }
        });
        NoneIfEmpty(items);
        WriteListTable(file, items, LoadResString(IDS_SIGNALS));
    };
    // A port linked to its page when the run writes it, else named.
    auto portEntries = [&](const HostList& ports) {
        CStringList items;
        ForEachElement(ports, [&](LPDISPATCH port) {
            const CString path = sections::PortPagePath(port);
            if (!path.IsEmpty())
                items.AddTail(ElementPageLink(port, path, nullptr));
            else
                items.AddTail(NameOrNotNamed(Ask<PortProxy>(port, &PortProxy::GetName)));
        });
        NoneIfEmpty(items);
        WriteListTable(file, items, LoadResString(IDS_PORTS));
    };
    ForEachElement(triggers, [&](LPDISPATCH trigger) {
        const CString text = Ask<TriggerProxy>(trigger, &TriggerProxy::GetText);
        const HostRef event(Ask<TriggerProxy>(trigger, &TriggerProxy::GetEvent));
        // A trigger without an event gets an empty kind, matches no branch and writes nothing, as
        // does an event of another kind; the loop still goes on to the next trigger.
        const CString kind = event ? Ask<EventProxy>(event.get(), &EventProxy::GetTypeName) : CString();
        if (kind == "Event") {
            WriteLine(file, "<BR><BR>");
            // For a plain event the event's name serves as the label of the trigger's text; the
            // other two kinds show their text unlabelled below the tables.
            WriteLine(file, LabelledTextBlock(Ask<EventProxy>(event.get(), &EventProxy::GetName), text));
        } else if (kind == "ProtocolRoleEvent") {
            WriteLine(file, "<BR><BR>");
            signalEntries(ReadList<&ProtocolRoleEventProxy::GetSignals>(event.get()));
            WriteLine(file, smallText(text));
        } else if (kind == "PortEvent") {
            WriteLine(file, "<BR><BR>");
            // A port event names both signals and the ports they arrive at, so it gets two tables
            // where a protocol role event gets one.
            signalEntries(ReadList<&PortEventProxy::GetSignals>(event.get()));
            portEntries(ReadList<&PortEventProxy::GetPorts>(event.get()));
            WriteLine(file, smallText(text));
        }
    });
}
