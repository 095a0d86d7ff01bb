#include "publishers/ProtocolPublisher.h"
#include "publishers/LogicalPackagePublisher.h"

ProtocolPublisher::ProtocolPublisher(LPDISPATCH element) : PendingKindPublisher(element) {
    InitElement<LogicalPackagePublisher>(
        [](LPDISPATCH e) { return Ask<ClassifierProxy>(e, &ClassifierProxy::GetParentPackage); }, "Protocol");
}
