#include "publishers/DevicePublisher.h"
#include "publishers/DeploymentPackagePublisher.h"

DevicePublisher::DevicePublisher(LPDISPATCH element) : KindPublisher(element) {
    InitElement<DeploymentPackagePublisher>(
        [](LPDISPATCH e) { return Ask<DeviceProxy>(e, &DeviceProxy::GetParentPackage); }, "dev");
}

DevicePublisher::~DevicePublisher() = default;

// The pages of this kind are not written yet.
BOOL DevicePublisher::Publish() {
    AfxThrowOleException(E_NOTIMPL);
}
