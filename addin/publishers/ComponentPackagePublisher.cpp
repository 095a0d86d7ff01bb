#include "publishers/ComponentPackagePublisher.h"

namespace {
const PackageWalk kComponentWalk = {
    "cpkg",
    [](LPDISPATCH package) -> BOOL {
        return Ask<ComponentPackageProxy>(package, &ComponentPackageProxy::IsRootPackage);
    },
    [](LPDISPATCH package) {
        return Ask<ComponentPackageProxy>(package, &ComponentPackageProxy::GetParentPackage);
    },
};
} // namespace

ComponentPackagePublisher::ComponentPackagePublisher(LPDISPATCH element) : KindPublisher(element) {
    InitPackage(kComponentWalk);
}

ComponentPackagePublisher::~ComponentPackagePublisher() = default;

// The pages of this kind are not written yet.
BOOL ComponentPackagePublisher::Publish() {
    AfxThrowOleException(E_NOTIMPL);
}
