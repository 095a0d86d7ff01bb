#include "publishers/ComponentInstancePublisher.h"
#include "publishers/DeploymentPackagePublisher.h"

namespace {
// An instance lives in the package of the processor it runs on.
LPDISPATCH PackageOfProcessor(LPDISPATCH instance) {
    const HostRef processor(Ask<ComponentInstanceProxy>(instance, &ComponentInstanceProxy::GetProcessor));
    return processor ? Ask<ProcessorProxy>(processor.get(), &ProcessorProxy::GetParentPackage) : nullptr;
}
} // namespace

ComponentInstancePublisher::ComponentInstancePublisher(LPDISPATCH element) : PendingKindPublisher(element) {
    InitElement<DeploymentPackagePublisher>(PackageOfProcessor, "compi");
}
