// Publisher of a device's pages.
#pragma once

#include "hostmodel/HostProxies.h"
#include "publishers/KindPublisher.h"

class DevicePublisher : public KindPublisher<DeviceProxy> {
public:
    explicit DevicePublisher(LPDISPATCH element);
    ~DevicePublisher() override;

    BOOL Publish() override;
};
