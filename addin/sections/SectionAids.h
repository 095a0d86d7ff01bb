// What the section writers of this folder share besides ElementPublisher: the run's detail level and
// status line as a writer asks for them, the folders of the site's icons and loose ends, the
// values and texts of the host's enumerations, and the visibility icons.
#pragma once

#include "afx/afx.h"
#include "core/ElementPublisher.h"
#include "core/HostCollections.h"
#include "core/HostObjects.h"
#include "core/PageFile.h"
#include "core/RunContext.h"
#include "hostmodel/HostProxies.h"

#include <initializer_list>
#include <memory>

class RunContext;

namespace sections {

// The folder of the site's icons; paths to them are made relative to the page that shows them.
inline constexpr char kIconFolder[] = "webviewer/";
// The frame of the site's viewer in which element and relation pages open.
inline constexpr char kContentsFrame[] = "contents_frame";

// The run's detail level: 0 Basic, 1 Intermediate, 2 Full; Basic without a run.
int DetailLevel(const RunContext* run);
// Posts "Publishing %s %s" with the kind word and the name, without a progress step. FALSE when
// the run is to stop; TRUE without a run.
BOOL PostElementStatus(RunContext* run, UINT kindWordId, const CString& name);

// The host type names of the classifiers that have pages of their own.
inline constexpr std::initializer_list<const char*> kClassifierKinds = {"Class", "Capsule", "Protocol",
                                                                        "UseCase"};
// A publisher of the element's kind when its host type name is one of the kinds, to learn whether
// and where its pages are written; null for no element or another kind.
std::unique_ptr<ElementPublisher> PublisherOfKind(LPDISPATCH element,
                                                  std::initializer_list<const char*> kinds);

// The site path of a port's page, in the folder of the capsule whose structure holds it, when the run
// writes it: the capsule is published, and the run is beyond Basic (the capsule's port list leads to
// the page) or, at Basic with pictures, the structure diagram draws the port (its map does); empty
// otherwise.
CString PortPagePath(LPDISPATCH port);

// Publishes the elements of a list one by one (ForEachElement): posts each one's status (the kind
// word and its name), then write(element). The first status that stops the run ends the loop.
template <class Write>
void PublishEachWithStatus(RunContext* run, const HostList& list, UINT kindWordId, Write write) {
    ForEachElement(list, [&](LPDISPATCH element) {
        if (!PostElementStatus(run, kindWordId, Ask<ModelElementProxy>(element, &ModelElementProxy::GetName)))
            return false;
        write(element);
        return true;
    });
}

// Writes a whole page at the site path: head, body(file), foot.
template <class Body>
void WritePage(const ElementPublisher& publisher, const CString& path, Body body) {
    CPageFile file;
    publisher.OpenPageFile(file, path, FALSE);
    ElementPublisher::WritePageHead(file);
    body(file);
    ElementPublisher::WritePageFoot(file);
    file.Close();
}

// Appends the record of an element whose page lies in the folder to the folder's contents file:
// the record of the page prefix + unique name with its documentation file, from Intermediate on
// followed by a block of its external documents ("(" and ")" also when it has none). inOwnBlock
// encloses the whole in one more block, so that it follows its owner's record as a child.
void AppendElementRecord(const ElementPublisher& publisher, int detailLevel, const CString& folder,
                         LPDISPATCH element, LPCTSTR prefix, const CString& label, const CString& iconFile,
                         BOOL inOwnBlock);

// The record of a member (an attribute, an operation), in a block of its own that follows its
// owner's record.
inline void AppendMemberRecord(const ElementPublisher& publisher, int detailLevel, const CString& folder,
                               LPDISPATCH member, LPCTSTR prefix, const CString& label,
                               const CString& iconFile) {
    AppendElementRecord(publisher, detailLevel, folder, member, prefix, label, iconFile, TRUE);
}

// The folder of association and association-end pages, "looseends/".
CString LooseEndsFolder();

// The numeric value of a host enumeration object; `missing` when there is none.
short EnumValue(LPDISPATCH value, short missing);
// Its text; empty when there is none.
CString EnumText(LPDISPATCH value);

// "Yes" or "No", escaped with hard blanks, for a table cell.
CString EscapedYesNo(BOOL flag);

// Icons of a visibility (export control) value: public, protected, private, and implementation
// for every other value.
struct VisibilityIcons {
    const char* icon[4];
};
inline constexpr VisibilityIcons kRoleIcons = {{"pub.gif", "prot.gif", "priv.gif", "impl.gif"}};
inline constexpr VisibilityIcons kAttributeIcons = {
    {"attrpub.gif", "attrprot.gif", "attrpriv.gif", "attrimpl.gif"}};
inline constexpr VisibilityIcons kOperationIcons = {
    {"operpub.gif", "operprot.gif", "operpriv.gif", "operimpl.gif"}};
// The icon file name (no folder) of an export-control object; a missing one counts as
// implementation.
CString VisibilityIcon(LPDISPATCH exportControl, const VisibilityIcons& icons);

// The contents record of a diagram page, without children: the label as the host gives it, the
// icon file of the site's icons, the page stem + ".htm" and, when the diagram is documented,
// stem + ".txt", all relative to the publisher's folder, whose contents file holds the record.
// The record's links lead from `base` (a site folder) when one is given, else from the publisher's
// folder.
CString DiagramContentsRecord(const ElementPublisher& publisher, const CString& label, LPCTSTR iconFile,
                              const CString& stem, LPDISPATCH diagram, const CString& base = CString());

// Appends a diagram's record (DiagramContentsRecord) to the publisher's contents file, from
// Intermediate on followed by a block of its external documents ("(" and ")" also when it has
// none). inOwnBlock encloses the whole in one more block, so that it follows the record before it
// as a child.
void AppendDiagramRecord(const ElementPublisher& publisher, int detailLevel, const CString& label,
                         LPCTSTR iconFile, const CString& stem, LPDISPATCH diagram, BOOL inOwnBlock);

// The region rule of a view without element: a note view that refers to a diagram whose page is
// linked (at Full, core/ModelCaches.h GetLinkedDiagram) gets its rectangle linking that page, unless
// the diagram belongs to an element with pages of its own that the run does not write. FALSE, and
// no region, for every other view.
BOOL AddLinkedDiagramRegion(CPtrList& regions, LPDISPATCH view);

// Runs the action; a host automation error (a missing member, an error the host reports) ends it
// and is passed over: the run tells it (RunContext::PassOverHostError). FALSE after such an error.
template <class Action>
BOOL EndsAtHostError(Action action) {
    try {
        action();
        return TRUE;
    } catch (COleDispatchException* e) {
        PassOverHostError(e);
    } catch (COleException* e) {
        PassOverHostError(e);
    }
    return FALSE;
}

} // namespace sections
