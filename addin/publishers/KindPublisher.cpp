#include "publishers/KindPublisher.h"

#include "core/RunContext.h"
#include "hostmodel/HostProxies.h"

void KindPublisherBase::InitPackage(const PackageWalk& walk) {
    ReadNames();
    if (const ElementPublisher* mapped = m_run ? m_run->FindPublisher(m_uniqueName) : nullptr) {
        TakePlaceOf(*mapped);
    } else {
        LPDISPATCH current = m_element;
        HostRef parent;
        while (!walk.isTop(current)) {
            const CString uniqueName = current == m_element ? m_uniqueName : UniqueNameOf(current);
            PrependFolder(PathNameOf(walk.prefix + uniqueName));
            parent.Reset(walk.parentOf(current));
            current = parent.get();
            if (current == nullptr)
                break; // a package without parent that is not at the top: no top level to add
        }
        if (current != nullptr)
            PrependFolder(PathNameOf(Ask<ModelElementProxy>(current, &ModelElementProxy::GetName)));
    }
    SetFileBase(walk.prefix);
}

const ElementPublisher* KindPublisherBase::RunPublisherOf(LPDISPATCH package) const {
    return m_run ? m_run->FindPublisher(UniqueNameOf(package)) : nullptr;
}
