// Publisher of the model's root page.
#pragma once

#include "hostmodel/HostProxies.h"
#include "publishers/KindPublisher.h"

class ModelPublisher : public KindPublisher<ModelProxy> {
public:
    explicit ModelPublisher(LPDISPATCH element);
    ~ModelPublisher() override;

    BOOL Publish() override;
};
