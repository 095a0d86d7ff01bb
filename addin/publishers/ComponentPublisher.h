// Publisher of a component's pages.
#pragma once

#include "hostmodel/HostProxies.h"
#include "publishers/KindPublisher.h"

class ComponentPublisher : public PendingKindPublisher<ComponentProxy> {
public:
    explicit ComponentPublisher(LPDISPATCH element);
};
