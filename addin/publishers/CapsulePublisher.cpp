#include "publishers/CapsulePublisher.h"
#include "publishers/LogicalPackagePublisher.h"

CapsulePublisher::CapsulePublisher(LPDISPATCH element) : KindPublisher(element) {
    InitElement<LogicalPackagePublisher>(
        [](LPDISPATCH e) { return Ask<ClassifierProxy>(e, &ClassifierProxy::GetParentPackage); }, "Capsule");
}

CapsulePublisher::~CapsulePublisher() = default;

// The pages of this kind are not written yet.
BOOL CapsulePublisher::Publish() {
    AfxThrowOleException(E_NOTIMPL);
}
