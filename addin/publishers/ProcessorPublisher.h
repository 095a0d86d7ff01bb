// Publisher of a processor's page, contents record and documentation file, and of its component
// instances.
#pragma once

#include "hostmodel/HostProxies.h"
#include "publishers/KindPublisher.h"

class CPageFile;

class ProcessorPublisher : public KindPublisher<ProcessorProxy> {
public:
    explicit ProcessorPublisher(LPDISPATCH element);

    // The documentation file, then after its status the page. 0 when the run is to stop.
    BOOL Publish() override;

    // The status and, unless the run is to stop, the page; gives the status's result.
    BOOL WriteProcessorPage();
    // The record, then the body, in which the component instances are published.
    void WriteProcessorBody(CPageFile& file);
};
