#include "publishers/CapsulePublisher.h"
#include "publishers/LogicalPackagePublisher.h"

CapsulePublisher::CapsulePublisher(LPDISPATCH element) : PendingKindPublisher(element) {
    InitElement<LogicalPackagePublisher>(
        [](LPDISPATCH e) { return Ask<ClassifierProxy>(e, &ClassifierProxy::GetParentPackage); }, "Capsule");
}
