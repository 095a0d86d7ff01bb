// Publisher of a use case's pages.
#pragma once

#include "hostmodel/HostProxies.h"
#include "publishers/KindPublisher.h"

class UseCasePublisher : public PendingKindPublisher<UseCaseProxy> {
public:
    explicit UseCasePublisher(LPDISPATCH element);
};
