#include "publishers/ClassPublisher.h"
#include "publishers/LogicalPackagePublisher.h"

ClassPublisher::ClassPublisher(LPDISPATCH element) : PendingKindPublisher(element) {
    InitElement<LogicalPackagePublisher>(
        [](LPDISPATCH e) { return Ask<ClassifierProxy>(e, &ClassifierProxy::GetParentPackage); }, "class");
}
