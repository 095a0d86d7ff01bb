// Publisher of a capsule's pages.
#pragma once

#include "hostmodel/HostProxies.h"
#include "publishers/KindPublisher.h"

class CapsulePublisher : public PendingKindPublisher<CapsuleProxy> {
public:
    explicit CapsulePublisher(LPDISPATCH element);
};
