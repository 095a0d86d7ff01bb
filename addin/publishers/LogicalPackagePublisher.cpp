#include "publishers/LogicalPackagePublisher.h"

namespace {
const PackageWalk kLogicalWalk = {
    "logpkg",
    [](LPDISPATCH package) -> BOOL { return Ask<PackageProxy>(package, &PackageProxy::IsRootPackage); },
    [](LPDISPATCH package) {
        return Ask<LogicalPackageProxy>(package, &LogicalPackageProxy::GetParentPackage);
    },
};
} // namespace

LogicalPackagePublisher::LogicalPackagePublisher(LPDISPATCH element) : PendingKindPublisher(element) {
    InitPackage(kLogicalWalk);
}
