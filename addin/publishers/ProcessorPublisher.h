// Publisher of a processor's pages.
#pragma once

#include "hostmodel/HostProxies.h"
#include "publishers/KindPublisher.h"

class ProcessorPublisher : public PendingKindPublisher<ProcessorProxy> {
public:
    explicit ProcessorPublisher(LPDISPATCH element);
};
