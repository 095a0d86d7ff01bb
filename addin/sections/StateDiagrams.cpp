// State diagrams: the diagram of a state machine and, depth first, the diagrams nested in its
// composite states, each with its contents record, documentation file and page, whose image map
// links the vertices and transitions to their pages (sections/StatePages.cpp).
#include "core/DiagramPipeline.h"
#include "core/ElementPublisher.h"
#include "core/Helpers.h"
#include "core/HostCollections.h"
#include "core/HostObjects.h"
#include "core/RunContext.h"
#include "hostmodel/HostProxies.h"
#include "resources/ResourceIds.h"
#include "sections/SectionAids.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

CString TypeNameOf(LPDISPATCH element) {
    return Ask<ModelElementProxy>(element, &ModelElementProxy::GetTypeName);
}

// The names of a composite state and of its enclosing states, outermost first, joined by ":". A
// parent already on the path (a state that is its own parent, a loop of parents) ends it.
CString StatePathOf(LPDISPATCH state) {
    CString text = Ask<StateProxy>(state, &StateProxy::GetName);
    std::unordered_set<LPDISPATCH> path{state};
    std::vector<std::unique_ptr<HostRef>> parents; // the references handed over, released at the end
    // Beyond the deepest nesting the run follows, the outer names are left out.
    for (LPDISPATCH parent = EnclosingState(state); parent; parent = EnclosingState(parent)) {
        parents.push_back(std::make_unique<HostRef>(parent));
        if (static_cast<int>(path.size()) > RunContext::kMaxModelNesting || !path.insert(parent).second)
            break;
        text = Ask<StateProxy>(parent, &StateProxy::GetName) + ":" + text;
    }
    return text;
}

} // namespace

BOOL ElementPublisher::IsLinkedStateKind(LPDISPATCH view) {
    if (view == nullptr)
        return FALSE;
    const HostRef element(Ask<ItemViewProxy>(view, &ItemViewProxy::GetModelElement));
    if (!element)
        return FALSE;
    const CString type = TypeNameOf(element.get());
    for (const char* kind :
         {"CompositeState", "JunctionPoint", "ChoicePoint", "InitialPoint", "FinalState"}) {
        if (type == kind)
            return TRUE;
    }
    return FALSE;
}

void ElementPublisher::PublishStateDiagram(const CString& ownerName, LPDISPATCH diagram) const {
    if (diagram == nullptr || m_run == nullptr || m_run->GetDiagramType() == 0)
        return;
    const int detail = sections::DetailLevel(m_run);
    // Each diagram once: a composite state whose sub-diagram leads back to a diagram already
    // written adds no second page and no second record.
    std::set<std::string> written;
    // Diagrams nested deeper than the run follows are left out, told once.
    int depth = 0;
    std::function<void(const CString&, LPDISPATCH)> publish = [&](const CString& owner, LPDISPATCH shown) {
        if (depth >= RunContext::kMaxModelNesting) {
            m_run->PassOverTooDeep(ownerName, IDS_STATE_DIAGRAM);
            return;
        }
        const CString stem = DiagramStem("std", shown);
        if (!written.insert(std::string(stem)).second)
            return;
        StateDiagramProxy proxy;
        proxy.AttachDispatch(shown, FALSE);
        const CString name = proxy.GetName();
        sections::AppendDiagramRecord(*this, detail, name.IsEmpty() ? owner : name, "stddiag.gif", stem,
                                      shown, TRUE);
        WriteTextFile(proxy.GetDocumentation(), stem + sitefile::kText);
        WriteDiagramPage(
            {.stem = stem,
             .kindLabel = LoadResString(IDS_STATE_DIAGRAM),
             .ownerName = owner,
             .diagramName = name,
             .diagram = shown,
             .collectRegions =
                 [&](CPtrList& regions) {
                     ForEachElement(ReadList<&DiagramProxy::GetItemViews>(shown), [&](LPDISPATCH view) {
                         // A composite state's view leads to the diagram nested in it, whatever
                         // element it shows: the owner's name stands for a state it does not show.
                         const auto publishNested = [&](const auto& nestedOwner) {
                             const HostRef nested(Ask<ItemViewProxy>(view, &ItemViewProxy::GetSubDiagram));
                             if (nested) {
                                 ++depth;
                                 publish(nestedOwner(), nested.get());
                                 --depth;
                             }
                         };
                         const HostRef element(Ask<ItemViewProxy>(view, &ItemViewProxy::GetModelElement));
                         if (!element) {
                             if (Ask<ItemViewProxy>(view, &ItemViewProxy::GetTypeName) == "CompositeStateView")
                                 publishNested([&] { return owner; });
                             return true;
                         }
                         const CString viewType = Ask<ItemViewProxy>(view, &ItemViewProxy::GetTypeName);
                         const BOOL compositeView = viewType == "CompositeStateView";
                         if (IsLinkedStateKind(view) && IsStatePageHere(element.get())) {
                             // The page the state page writer names, by the element's type
                             // whatever view shows it.
                             AddHotRegion(regions, view, StatePagePath(element.get()), FALSE,
                                          Ask<ItemViewProxy>(view, &ItemViewProxy::GetKindCode) > 200);
                         }
                         if (!compositeView && TypeNameOf(element.get()) == "Transition" &&
                             IsTransitionPageWritten(element.get()))
                             AddHotRegion(regions, view, TransitionPagePath(element.get()), TRUE, FALSE);
                         if (compositeView)
                             publishNested([&] { return StatePathOf(element.get()); });
                         return true;
                     });
                 },
             // The nested diagrams use the clipboard themselves.
             .copyAfterRegions = TRUE});
    };
    publish(ownerName, diagram);
}
