#include "publishers/ComponentPackagePublisher.h"

namespace {
const PackageWalk kComponentWalk = {
    "cpkg",
    [](LPDISPATCH package) -> BOOL {
        return Ask<ComponentPackageProxy>(package, &ComponentPackageProxy::IsRootPackage);
    },
    [](LPDISPATCH package) {
        return Ask<ComponentPackageProxy>(package, &ComponentPackageProxy::GetParentPackage);
    },
};
} // namespace

ComponentPackagePublisher::ComponentPackagePublisher(LPDISPATCH element) : PendingKindPublisher(element) {
    InitPackage(kComponentWalk);
}
