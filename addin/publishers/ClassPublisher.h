// Publisher of a class's pages.
#pragma once

#include "hostmodel/HostProxies.h"
#include "publishers/KindPublisher.h"

class ClassPublisher : public PendingKindPublisher<ClassProxy> {
public:
    explicit ClassPublisher(LPDISPATCH element);
};
