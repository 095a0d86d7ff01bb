#include "publishers/ProcessorPublisher.h"
#include "publishers/DeploymentPackagePublisher.h"

ProcessorPublisher::ProcessorPublisher(LPDISPATCH element) : PendingKindPublisher(element) {
    InitElement<DeploymentPackagePublisher>(
        [](LPDISPATCH e) { return Ask<ProcessorProxy>(e, &ProcessorProxy::GetParentPackage); }, "pror");
}
