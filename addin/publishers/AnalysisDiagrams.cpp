// An analysis machine's activity diagrams and state charts: the lists on the model page, each
// diagram's page with its record, and its image page with the picture and the image map.
#include "publishers/AnalysisStateMachinePublisher.h"

#include "core/DiagramPipeline.h"
#include "core/Helpers.h"
#include "core/PageFile.h"
#include "publishers/PageParts.h"
#include "resources/ResourceIds.h"
#include "sections/SectionAids.h"

#include <algorithm>
#include <vector>

namespace {
CString DiagramName(LPDISPATCH diagram) {
    return Ask<AnalysisDiagramProxy>(diagram, &AnalysisDiagramProxy::GetName);
}
CString DiagramDocumentation(LPDISPATCH diagram) {
    return Ask<AnalysisDiagramProxy>(diagram, &AnalysisDiagramProxy::GetDocumentation);
}
// Whether the element can have a page: a transition only with both ends.
bool HasPage(LPDISPATCH element) {
    // Null counts as having no page, so callers can pass a view's element without checking it
    // first.
    if (element == nullptr)
        return false;
    if (Ask<ModelElementProxy>(element, &ModelElementProxy::GetTypeName) != "AnalysisStateTransition")
        return true;
    AnalysisStateTransitionProxy transition;
    // FALSE borrows the pointer: the reference stays with the caller and is not released here.
    transition.AttachDispatch(element, FALSE);
    return transition.HasClient() && transition.HasSupplier();
}
} // namespace

// The stem carries no extension. The diagram's page, its texts and its image page all build their
// names on it, so links and files agree only while both come from here.
CString AnalysisStateMachinePublisher::DiagramPageStem(LPDISPATCH diagram) const {
    return PagePath(LoadResString(IDS_ANALYSIS_DIAGRAM_PREFIX), diagram, "");
}

void AnalysisStateMachinePublisher::WriteDiagramLists(CPageFile& page, LPDISPATCH machine) const {
    const HostList diagrams = ReadList<&AnalysisStateMachineProxy::GetDiagrams>(machine);
    for (const BOOL activity : {TRUE, FALSE}) {
        CStringList items;
        ForEachElement(diagrams, [&](LPDISPATCH diagram) {
            // The negations bring both flags to a plain true or false before they are compared: a
            // flag of -1 and TRUE, which is 1, both mean yes but differ as numbers.
            if (!Ask<AnalysisDiagramProxy>(diagram, &AnalysisDiagramProxy::IsActivityDiagram) == !activity) {
                items.AddTail(TargetedLink(NameOrNotNamed(DiagramName(diagram)),
                                           SiteLink(DiagramPageStem(diagram) + sitefile::kPage, m_folder),
                                           sections::kContentsFrame));
            }
        });
        WriteListTable(page, items,
                       LoadResString(activity ? IDS_ANALYSIS_ACTIVITY_DIAGRAMS : IDS_ANALYSIS_STATE_CHARTS));
    }
}

void AnalysisStateMachinePublisher::PublishDiagramPages(LPDISPATCH machine) const {
    ForEachElement(ReadList<&AnalysisStateMachineProxy::GetDiagrams>(machine), [this](LPDISPATCH diagram) {
        const CString stem = DiagramPageStem(diagram);
        WriteTextFile(DiagramDocumentation(diagram), stem + sitefile::kText);
        // Either way the diagram gets its record first and then its image page. Above detail 0
        // WriteDiagramPageBody makes those two calls while it fills the page; at 0 no page is
        // written, so they are made here.
        if (sections::DetailLevel(m_run) > 0) {
            sections::WritePage(*this, stem + sitefile::kPage, [&](CPageFile& page) {
                WriteDiagramPageBody(page, DiagramName(diagram), diagram);
            });
        } else {
            WriteDiagramRecord(diagram);
            PublishDiagramImagePage(OwnerPackageName(), diagram);
        }
    });
}

void AnalysisStateMachinePublisher::WriteDiagramPageBody(CPageFile& page, const CString& name,
                                                         LPDISPATCH diagram) const {
    WriteDiagramRecord(diagram);
    WriteLine(page, HeadingParagraph(EscapeAndNbsp(HeadingLabelText(LoadResString(IDS_ANALYSIS_STATE_DIAGRAM),
                                                                    name, DiagramName(diagram)))));
    WriteLine(page, DocumentationBlock(DiagramDocumentation(diagram)));
    if (sections::DetailLevel(m_run) > 0)
        WriteExternalDocumentsSection(page, diagram);

    PublishDiagramImagePage(OwnerPackageName(), diagram);
}

void AnalysisStateMachinePublisher::WriteDiagramRecord(LPDISPATCH diagram) const {
    const int detail = sections::DetailLevel(m_run);
    const CString stem = DiagramPageStem(diagram);
    const CString imageBase = stem + sitefile::kText; // the image page's files are named after it
    const CString documentation = DiagramDocumentation(diagram);

    CPageFile contents;
    OpenPageFile(contents, m_recordFolder + LoadResString(IDS_CONTENTS_FILE), TRUE);
    WriteChildrenOpen(contents);
    WriteLine(contents, sections::DiagramContentsRecord(*this, DiagramName(diagram), "activitydiagram.gif",
                                                        imageBase, diagram, m_recordFolder));
    WriteChildrenClose(contents);
    WriteTextFile(documentation, stem + sitefile::kText);
    if (detail > 0) {
        WriteChildrenOpen(contents);
        WriteExternalDocumentEntries(contents, diagram, m_recordFolder);
        WriteChildrenClose(contents);
    }
    // Closed here so that the contents file is no longer open when the callers go on to the image
    // page.
    contents.Close();
}

void AnalysisStateMachinePublisher::PublishDiagramImagePage(const CString& packageName,
                                                            LPDISPATCH diagram) const {
    const CString imageBase = DiagramPageStem(diagram) + sitefile::kText;
    // imageBase already ends in kText, so this name carries it twice and differs from the text
    // file that WriteDiagramRecord writes under the stem with one kText.
    WriteTextFile(DiagramDocumentation(diagram), imageBase + sitefile::kText);
    // Page prefix by element type. The two state types are missing because AddStateViewRegions
    // handles them; a type found in neither place adds no area.
    const struct {
        const char* typeName;
        CString prefix;
    } boxes[] = {
        {"AnalysisDecision", LoadResString(IDS_DECISIONS)},
        {"AnalysisSynchronization", LoadResString(IDS_SYNCHRONIZATIONS)},
        {"AnalysisObject", LoadResString(IDS_OBJECTS)},
        {"AnalysisObjectFlow", LoadResString(IDS_MESSAGES)},
        {"AnalysisStateTransition", "trn"},
        {"AnalysisSwimLane", "prt"},
    };
    // The callback uses boxes and other locals by reference, so it must not be kept or run after
    // this function returns.
    WriteDiagramPage(
        {.stem = imageBase,
         .kindLabel = LoadResString(IDS_ANALYSIS_STATE_DIAGRAM),
         .ownerName = packageName,
         .diagramName = DiagramName(diagram),
         .diagram = diagram,
         .collectRegions = [&](CPtrList& regions) {
             // A swim lane's area goes after those of the shapes drawn in it, which the host lists
             // among the diagram's views too: a browser takes the first area that holds the point.
             std::vector<POSITION> lanes;
             pageparts::ForEachElementView(diagram, [&](LPDISPATCH view, LPDISPATCH element,
                                                        const CString& typeName) {
                 // States go before the page check because AddStateViewRegionsIn makes its own,
                 // and has to look into a state's sub-views even when the state itself has no
                 // page.
                 if (typeName == "AnalysisActivityState" || typeName == "AnalysisState") {
                     AddStateViewRegions(regions, view, diagram);
                     return;
                 }
                 if (!HasPage(element) || (typeName == "AnalysisObject" && sections::DetailLevel(m_run) == 0))
                     return; // no page to lead to: objects have pages from Intermediate on
                 for (const auto& box : boxes) {
                     if (typeName == box.typeName) {
                         const POSITION at =
                             AddHotRegion(regions, view, PagePath(box.prefix, element), FALSE, FALSE);
                         if (typeName == "AnalysisSwimLane")
                             lanes.push_back(at);
                         // Remembers the path for IsOnAMap, in exactly the form PagePath gives it.
                         m_pagesOnMaps.insert(std::string(PagePath(box.prefix, element)));
                         return;
                     }
                 }
             });
             // The pointer is read before RemoveAt, which ends the life of that POSITION; those of
             // the other lanes stay valid in a linked list. Lanes keep their order: L1, S1, L2, S2
             // becomes S1, L2, S2, L1 and then S1, S2, L1, L2.
             for (const POSITION lane : lanes) {
                 void* region = regions.GetAt(lane);
                 regions.RemoveAt(lane);
                 regions.AddTail(region);
             }
         }});
}

BOOL AnalysisStateMachinePublisher::IsOnAMap(const CString& pagePath) const {
    // Knows just what has been collected so far, so a diagram's image page must be published
    // before the question is asked about its elements. The state areas added by
    // AddStateViewRegionsIn are not entered in the set.
    return m_pagesOnMaps.count(std::string(pagePath)) > 0;
}

void AnalysisStateMachinePublisher::AddStateViewRegions(CPtrList& regions, LPDISPATCH view,
                                                        LPDISPATCH diagram) const {
    std::vector<LPDISPATCH> enclosing;
    AddStateViewRegionsIn(regions, view, diagram, enclosing);
}

// Walks a state view depth first. enclosing is the chain of views from the outermost down to the
// parent of this one; it stops cycles and measures depth, and each call leaves it as it found it.
void AnalysisStateMachinePublisher::AddStateViewRegionsIn(CPtrList& regions, LPDISPATCH view,
                                                          LPDISPATCH diagram,
                                                          std::vector<LPDISPATCH>& enclosing) const {
    // A view inside itself (or inside one of its own sub-views) has its regions already.
    if (std::find(enclosing.begin(), enclosing.end(), view) != enclosing.end())
        return;
    // Owns the element until the function returns; vertex below merely borrows it.
    const HostRef element(Ask<ItemViewProxy>(view, &ItemViewProxy::GetModelElement));
    if (!element)
        return;
    ModelElementProxy vertex;
    vertex.AttachDispatch(element.get(), FALSE);
    if (!vertex.IsClass("AnalysisStateVertex"))
        return;
    const CString viewType = Ask<ItemViewProxy>(view, &ItemViewProxy::GetTypeName);
    // The outermost view meets an empty chain, so a view with kMaxModelNesting views around it is
    // the first to be passed over, its own area included.
    if (viewType == "AnalysisStateView" || viewType == "AnalysisActivityStateView") {
        // Views nested deeper than the run follows add no regions, told once.
        if (static_cast<int>(enclosing.size()) >= RunContext::kMaxModelNesting) {
            if (m_run)
                m_run->PassOverTooDeep(DiagramName(diagram), IDS_ANALYSIS_STATE);
            return;
        }
        enclosing.push_back(view);
        // A view answers no name: the run tells its sub-views as those of the diagram.
        HostList subViews = ReadList<&ItemViewProxy::GetSubViews>(view);
        subViews.TellAsListOf(diagram);
        // Sub-views run while this view is on the chain, and their areas enter the list before its
        // own. The pop afterwards lets the same view be met again elsewhere, as that is no cycle.
        ForEachElement(subViews,
                       [&](LPDISPATCH subView) { AddStateViewRegionsIn(regions, subView, diagram, enclosing); });
        enclosing.pop_back();
    }
    // A vertex without a state page of this machine has no areas of its own; its transitions'
    // pages are written with its page.
    if (!HasStatePage(element.get()))
        return;
    AnalysisDiagramProxy shown;
    shown.AttachDispatch(diagram, FALSE);
    ForEachElement(ReadList<&AnalysisStateVertexProxy::GetTransitions>(element.get()), [&](LPDISPATCH transition) {
        if (!HasPage(transition))
            return;
        // A transition that this diagram does not show has no view, and so gets no area.
        const HostRef transitionView(shown.GetViewOf(transition));
        if (transitionView) {
            AddHotRegion(regions, transitionView.get(), PagePath("trn", transition), TRUE, FALSE);
            m_pagesOnMaps.insert(std::string(PagePath("trn", transition)));
        }
    });
    // Added last because the first matching area wins: for a state B drawn inside A the list holds
    // B and then A, so a click on B leads to B's page and not to A's.
    AddHotRegion(regions, view, PagePath("stv", element.get()), FALSE, FALSE);
}
