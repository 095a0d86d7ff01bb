// Publisher of a component package's pages.
#pragma once

#include "hostmodel/HostProxies.h"
#include "publishers/KindPublisher.h"

class ComponentPackagePublisher : public PendingKindPublisher<ComponentPackageProxy> {
public:
    explicit ComponentPackagePublisher(LPDISPATCH element);
};
