#include "publishers/ProcessorPublisher.h"
#include "publishers/DeploymentPackagePublisher.h"

ProcessorPublisher::ProcessorPublisher(LPDISPATCH element) : KindPublisher(element) {
    InitElement<DeploymentPackagePublisher>(
        [](LPDISPATCH e) { return Ask<ProcessorProxy>(e, &ProcessorProxy::GetParentPackage); }, "pror");
}

ProcessorPublisher::~ProcessorPublisher() = default;

// The pages of this kind are not written yet.
BOOL ProcessorPublisher::Publish() {
    AfxThrowOleException(E_NOTIMPL);
}
