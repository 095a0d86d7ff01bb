#include "publishers/ClassPublisher.h"
#include "publishers/LogicalPackagePublisher.h"

ClassPublisher::ClassPublisher(LPDISPATCH element) : KindPublisher(element) {
    InitElement<LogicalPackagePublisher>(
        [](LPDISPATCH e) { return Ask<ClassifierProxy>(e, &ClassifierProxy::GetParentPackage); }, "class");
}

ClassPublisher::~ClassPublisher() = default;

// The pages of this kind are not written yet.
BOOL ClassPublisher::Publish() {
    AfxThrowOleException(E_NOTIMPL);
}
