// Publisher of a logical package's pages.
#pragma once

#include "hostmodel/HostProxies.h"
#include "publishers/KindPublisher.h"

class LogicalPackagePublisher : public PendingKindPublisher<LogicalPackageProxy> {
public:
    explicit LogicalPackagePublisher(LPDISPATCH element);
};
