// Publisher of a device's pages.
#pragma once

#include "hostmodel/HostProxies.h"
#include "publishers/KindPublisher.h"

class DevicePublisher : public PendingKindPublisher<DeviceProxy> {
public:
    explicit DevicePublisher(LPDISPATCH element);
};
