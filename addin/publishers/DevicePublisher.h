// Publisher of a device's page, contents record and documentation file.
#pragma once

#include "hostmodel/HostProxies.h"
#include "publishers/KindPublisher.h"

class CPageFile;

class DevicePublisher : public KindPublisher<DeviceProxy> {
public:
    explicit DevicePublisher(LPDISPATCH element);

    // The documentation file, then after its status the page. 0 when the run is to stop.
    BOOL Publish() override;

    // The status and, unless the run is to stop, the page; gives the status's result.
    BOOL WriteDevicePage();
    // The record, then the body.
    void WriteDeviceBody(CPageFile& file);
};
