#include "publishers/DeploymentPackagePublisher.h"

namespace {
LPDISPATCH ParentOf(LPDISPATCH package) {
    return Ask<DeploymentPackageProxy>(package, &DeploymentPackageProxy::GetParentPackage);
}

// The top package is the one without a parent.
const PackageWalk kDeploymentWalk = {
    "deppkg",
    [](LPDISPATCH package) -> BOOL { return !HostRef(ParentOf(package)); },
    ParentOf,
};
} // namespace

DeploymentPackagePublisher::DeploymentPackagePublisher(LPDISPATCH element) : PendingKindPublisher(element) {
    InitPackage(kDeploymentWalk);
}
