// The page of a diagram: every diagram writer hands its page to ElementPublisher::WriteDiagramPage,
// which writes the head and the heading, has the host copy the diagram to the clipboard, collects
// the writer's hot regions, loads and saves the picture beside the page, writes the image map (or
// the picture applet for bitmaps) and the foot. A writer only names its page, its heading and its
// region rule:
//
//   WriteDiagramPage({.stem = DiagramStem("cld", diagram),
//                     .kindLabel = LoadResString(IDS_CLASS_DIAGRAM),
//                     .ownerName = m_name,
//                     .diagramName = ClassDiagramProxy(diagram, FALSE).GetName(),
//                     .diagram = diagram,
//                     .collectRegions = [&](CPtrList& regions) {
//                         ForEachElement(ReadList<&DiagramProxy::GetItemViews>(diagram), [&](LPDISPATCH view) {
//                             if (... the view's element has a page ...)
//                                 AddHotRegion(regions, view, pageStem + ".htm", FALSE, FALSE);
//                         });
//                     }});
//
// What the page holds:
// - head, heading "<kind label>: <owner name>[ / <diagram name>]" (escaped, hard blanks) and foot,
//   always, so the page is complete whatever happens to the picture;
// - with a diagram type of 0 (no pictures) nothing more: the diagram is not copied and no regions
//   are collected (only the component and analysis diagram writers call at type 0);
// - otherwise the picture "<output folder><stem><suffix>" and the image map under it when the
//   clipboard's picture was loaded and saved. A picture that cannot be loaded brings up the
//   failed-diagram question (Yes goes on, No stops the run at its next continue check); a picture
//   that cannot be saved (its file not written, or the diagram too large for a picture) is left
//   out and told, with its path and the reason, as an error of the run, which goes on.
//
// The clipboard is the host's and the converter's only: the copy is the last use of the clipboard
// before the picture is loaded. A rule that publishes nested diagrams while it collects (they use
// the clipboard themselves) sets copyAfterRegions.
//
// A host error in the rule or the copy reaches the writer; the regions are freed and the page,
// unfinished, is not written.
#pragma once

#include "afx/afx.h"

#include <functional>

struct DiagramPage {
    // Site path of the page without ".htm": the writer's folder, its page prefix and the diagram's
    // unique name, lower case (ElementPublisher::DiagramStem). The picture takes the same name.
    CString stem;
    // The heading's parts: the writer's kind label ("Class Diagram") and its two names; an empty
    // diagram name leaves out " / ".
    CString kindLabel;
    CString ownerName;
    CString diagramName;
    // The diagram (borrowed); its qualified name names it in the failed-diagram question, its zoom
    // scales the regions.
    LPDISPATCH diagram = nullptr;
    // The region rule: adds one region per linkable view with ElementPublisher::AddHotRegion, each
    // linking the site path of its target page. Empty: a picture without regions.
    std::function<void(CPtrList& regions)> collectRegions;
    // Copy the diagram to the clipboard after collecting the regions, not before.
    BOOL copyAfterRegions = FALSE;
};
