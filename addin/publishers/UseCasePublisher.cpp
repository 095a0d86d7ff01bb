#include "publishers/UseCasePublisher.h"
#include "publishers/LogicalPackagePublisher.h"

UseCasePublisher::UseCasePublisher(LPDISPATCH element) : KindPublisher(element) {
    InitElement<LogicalPackagePublisher>(
        [](LPDISPATCH e) { return Ask<ClassifierProxy>(e, &ClassifierProxy::GetParentPackage); }, "uc");
}

UseCasePublisher::~UseCasePublisher() = default;

// The pages of this kind are not written yet.
BOOL UseCasePublisher::Publish() {
    AfxThrowOleException(E_NOTIMPL);
}
