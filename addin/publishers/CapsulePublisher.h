// Publisher of a capsule's pages.
#pragma once

#include "hostmodel/HostProxies.h"
#include "publishers/KindPublisher.h"

class CapsulePublisher : public KindPublisher<CapsuleProxy> {
public:
    explicit CapsulePublisher(LPDISPATCH element);
    ~CapsulePublisher() override;

    BOOL Publish() override;
};
