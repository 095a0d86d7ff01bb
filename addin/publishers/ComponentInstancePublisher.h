// Publisher of a component instance's pages.
#pragma once

#include "hostmodel/HostProxies.h"
#include "publishers/KindPublisher.h"

class ComponentInstancePublisher : public PendingKindPublisher<ComponentInstanceProxy> {
public:
    explicit ComponentInstancePublisher(LPDISPATCH element);
};
