#include "publishers/ComponentPublisher.h"
#include "publishers/ComponentPackagePublisher.h"

ComponentPublisher::ComponentPublisher(LPDISPATCH element) : PendingKindPublisher(element) {
    InitElement<ComponentPackagePublisher>(
        [](LPDISPATCH e) { return Ask<ComponentProxy>(e, &ComponentProxy::GetParentPackage); }, "comp");
}
