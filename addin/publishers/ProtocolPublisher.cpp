#include "publishers/ProtocolPublisher.h"
#include "publishers/LogicalPackagePublisher.h"

ProtocolPublisher::ProtocolPublisher(LPDISPATCH element) : KindPublisher(element) {
    InitElement<LogicalPackagePublisher>(
        [](LPDISPATCH e) { return Ask<ClassifierProxy>(e, &ClassifierProxy::GetParentPackage); }, "Protocol");
}

ProtocolPublisher::~ProtocolPublisher() = default;

// The pages of this kind are not written yet.
BOOL ProtocolPublisher::Publish() {
    AfxThrowOleException(E_NOTIMPL);
}
