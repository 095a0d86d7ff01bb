// Publisher of a class's pages.
#pragma once

#include "hostmodel/HostProxies.h"
#include "publishers/KindPublisher.h"

class ClassPublisher : public KindPublisher<ClassProxy> {
public:
    explicit ClassPublisher(LPDISPATCH element);
    ~ClassPublisher() override;

    BOOL Publish() override;
};
