// Publisher of a processor's pages.
#pragma once

#include "hostmodel/HostProxies.h"
#include "publishers/KindPublisher.h"

class ProcessorPublisher : public KindPublisher<ProcessorProxy> {
public:
    explicit ProcessorPublisher(LPDISPATCH element);
    ~ProcessorPublisher() override;

    BOOL Publish() override;
};
