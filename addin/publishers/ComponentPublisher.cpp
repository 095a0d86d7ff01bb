#include "publishers/ComponentPublisher.h"
#include "publishers/ComponentPackagePublisher.h"

ComponentPublisher::ComponentPublisher(LPDISPATCH element) : KindPublisher(element) {
    InitElement<ComponentPackagePublisher>(
        [](LPDISPATCH e) { return Ask<ComponentProxy>(e, &ComponentProxy::GetParentPackage); }, "comp");
}

ComponentPublisher::~ComponentPublisher() = default;

// The pages of this kind are not written yet.
BOOL ComponentPublisher::Publish() {
    AfxThrowOleException(E_NOTIMPL);
}
