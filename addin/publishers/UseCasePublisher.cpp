#include "publishers/UseCasePublisher.h"
#include "publishers/LogicalPackagePublisher.h"

UseCasePublisher::UseCasePublisher(LPDISPATCH element) : PendingKindPublisher(element) {
    InitElement<LogicalPackagePublisher>(
        [](LPDISPATCH e) { return Ask<ClassifierProxy>(e, &ClassifierProxy::GetParentPackage); }, "uc");
}
