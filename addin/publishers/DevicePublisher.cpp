#include "publishers/DevicePublisher.h"
#include "publishers/DeploymentPackagePublisher.h"

DevicePublisher::DevicePublisher(LPDISPATCH element) : PendingKindPublisher(element) {
    InitElement<DeploymentPackagePublisher>(
        [](LPDISPATCH e) { return Ask<DeviceProxy>(e, &DeviceProxy::GetParentPackage); }, "dev");
}
