#include "publishers/KindPublisher.h"

#include "core/RunContext.h"
#include "hostmodel/HostProxies.h"

#include <memory>
#include <vector>

void KindPublisherBase::InitPackage(const PackageWalk& walk) {
    ReadNames();
    if (const ElementPublisher* mapped = m_run ? m_run->FindPublisher(m_uniqueName) : nullptr) {
        TakePlaceOf(*mapped);
    } else {
        // The unique names of the levels from this package up to the one below the top, then the
        // top package (whose name is the first level), each held while the walk goes on.
        std::vector<CString> levels;
        std::vector<std::unique_ptr<HostRef>> walked;
        LPDISPATCH current = m_element;
        while (!walk.isTop(current)) {
            levels.push_back(current == m_element ? m_uniqueName : UniqueNameOf(current));
            walked.push_back(std::make_unique<HostRef>(walk.parentOf(current)));
            current = walked.back()->get();
            if (current == nullptr || static_cast<int>(levels.size()) > RunContext::kMaxModelNesting)
                break; // no top level to add: a package without parent, or a loop of parents
        }
        CString folder;
        if (current != nullptr && static_cast<int>(levels.size()) <= RunContext::kMaxModelNesting)
            folder = SiteFolder(CString(), CString(), Ask<ModelElementProxy>(current, &ModelElementProxy::GetName),
                                CString(walk.prefix) + UniqueNameOf(current));
        for (auto level = levels.rbegin(); level != levels.rend(); ++level)
            folder = SiteFolder(folder, walk.prefix, *level);
        m_folder = folder + m_folder;
    }
    SetFileBase(walk.prefix);
}

const ElementPublisher* KindPublisherBase::RunPublisherOf(LPDISPATCH package) const {
    return m_run ? m_run->FindPublisher(UniqueNameOf(package)) : nullptr;
}
