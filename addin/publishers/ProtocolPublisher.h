// Publisher of a protocol's pages.
#pragma once

#include "hostmodel/HostProxies.h"
#include "publishers/KindPublisher.h"

class ProtocolPublisher : public KindPublisher<ProtocolProxy> {
public:
    explicit ProtocolPublisher(LPDISPATCH element);
    ~ProtocolPublisher() override;

    BOOL Publish() override;
};
