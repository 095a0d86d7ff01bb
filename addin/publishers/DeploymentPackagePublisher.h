// Publisher of a deployment package's pages.
#pragma once

#include "hostmodel/HostProxies.h"
#include "publishers/KindPublisher.h"

class DeploymentPackagePublisher : public PendingKindPublisher<DeploymentPackageProxy> {
public:
    explicit DeploymentPackagePublisher(LPDISPATCH element);
};
