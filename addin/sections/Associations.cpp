// Associations and their ends: their pages in "looseends/", which the classifiers at both ends
// write, the cells that name an end in the association tables, and the links to association pages.
#include "core/ElementPublisher.h"

#include "core/Helpers.h"
#include "core/HostObjects.h"
#include "core/UniqueNames.h"
#include "hostmodel/HostProxies.h"
#include "resources/ResourceIds.h"
#include "sections/SectionAids.h"

#include <memory>

namespace {

using sections::PublisherOfKind;

// Whether the classifier at one of the association's two ends is published; FALSE when an end is
// missing.
BOOL HasPublishedEnd(AssociationProxy& association) {
    for (LPDISPATCH (AssociationProxy::*endOf)() : {&AssociationProxy::GetEnd1, &AssociationProxy::GetEnd2}) {
        const HostRef end((association.*endOf)());
        if (!end)
            return FALSE;
        const HostRef classifier(Ask<AssociationEndProxy>(end.get(), &AssociationEndProxy::GetClass));
        const std::unique_ptr<ElementPublisher> publisher =
            PublisherOfKind(classifier.get(), sections::kClassifierKinds);
        if (publisher && publisher->IsPublished())
            return TRUE;
    }
    return FALSE;
}

} // namespace

CString ElementPublisher::AssociationPagePath(LPDISPATCH association) {
    return sections::LooseEndsFolder() + PageNameOf("ass", association);
}

CString ElementPublisher::AssociationEndPagePath(LPDISPATCH end) {
    return sections::LooseEndsFolder() + PageNameOf("assocend", end);
}

BOOL ElementPublisher::IsAssociationPublished(LPDISPATCH association) {
    if (association == nullptr)
        return FALSE;
    AssociationProxy proxy;
    proxy.AttachDispatch(association, FALSE);
    return HasBothEnds(proxy) && HasPublishedEnd(proxy);
}

CString ElementPublisher::BaseAssociationLink(LPDISPATCH association, LPCTSTR /*baseFolder*/) const {
    const CString notDefined = LoadEscapedString(IDS_NOT_DEFINED);
    if (association == nullptr)
        return notDefined;
    AssociationProxy proxy;
    proxy.AttachDispatch(association, FALSE);
    if (!HasBothEnds(proxy))
        return notDefined;
    if (HasPublishedEnd(proxy))
        return ElementPageLink(association, AssociationPagePath(association), nullptr);
    const CString name = proxy.GetName();
    return name.IsEmpty() ? notDefined : EscapeAndNbsp(name);
}
