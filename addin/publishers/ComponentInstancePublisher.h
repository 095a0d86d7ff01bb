// Publisher of a component instance's pages.
#pragma once

#include "hostmodel/HostProxies.h"
#include "publishers/KindPublisher.h"

class ComponentInstancePublisher : public KindPublisher<ComponentInstanceProxy> {
public:
    explicit ComponentInstancePublisher(LPDISPATCH element);
    ~ComponentInstancePublisher() override;

    BOOL Publish() override;
};
