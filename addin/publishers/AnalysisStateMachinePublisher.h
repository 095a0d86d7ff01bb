// Publisher of an analysis state machine's pages.
#pragma once

#include "hostmodel/HostProxies.h"
#include "publishers/KindPublisher.h"

class AnalysisStateMachinePublisher : public PendingKindPublisher<AnalysisStateMachineProxy> {
public:
    explicit AnalysisStateMachinePublisher(LPDISPATCH element);
};
