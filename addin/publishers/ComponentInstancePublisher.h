// Publisher of the page, contents record and documentation file of a component instance, which its
// processor publishes while it writes its own page.
#pragma once

#include "hostmodel/HostProxies.h"
#include "publishers/KindPublisher.h"

class CPageFile;

class ComponentInstancePublisher : public KindPublisher<ComponentInstanceProxy> {
public:
    explicit ComponentInstancePublisher(LPDISPATCH element);

    // The documentation file and the page, with no status of its own. Always 1.
    BOOL Publish() override;

    void WriteInstancePage();
    // The record, in a block that follows its processor's record, then the body.
    void WriteInstanceBody(CPageFile& file);
};
