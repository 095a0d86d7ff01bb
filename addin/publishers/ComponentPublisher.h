// Publisher of a component's pages.
#pragma once

#include "hostmodel/HostProxies.h"
#include "publishers/KindPublisher.h"

class ComponentPublisher : public KindPublisher<ComponentProxy> {
public:
    explicit ComponentPublisher(LPDISPATCH element);
    ~ComponentPublisher() override;

    BOOL Publish() override;
};
