#include "publishers/LogicalPackagePublisher.h"

namespace {
const PackageWalk kLogicalWalk = {
    "logpkg",
    [](LPDISPATCH package) -> BOOL { return Ask<PackageProxy>(package, &PackageProxy::IsRootPackage); },
    [](LPDISPATCH package) {
        return Ask<LogicalPackageProxy>(package, &LogicalPackageProxy::GetParentPackage);
    },
};
} // namespace

LogicalPackagePublisher::LogicalPackagePublisher(LPDISPATCH element) : KindPublisher(element) {
    InitPackage(kLogicalWalk);
}

LogicalPackagePublisher::~LogicalPackagePublisher() = default;

// The pages of this kind are not written yet.
BOOL LogicalPackagePublisher::Publish() {
    AfxThrowOleException(E_NOTIMPL);
}
