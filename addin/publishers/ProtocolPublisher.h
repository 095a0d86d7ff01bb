// Publisher of a protocol's pages.
#pragma once

#include "hostmodel/HostProxies.h"
#include "publishers/KindPublisher.h"

class ProtocolPublisher : public PendingKindPublisher<ProtocolProxy> {
public:
    explicit ProtocolPublisher(LPDISPATCH element);
};
