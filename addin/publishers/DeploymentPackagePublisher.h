// Publisher of a deployment package's pages.
#pragma once

#include "hostmodel/HostProxies.h"
#include "publishers/KindPublisher.h"

class DeploymentPackagePublisher : public KindPublisher<DeploymentPackageProxy> {
public:
    explicit DeploymentPackagePublisher(LPDISPATCH element);
    ~DeploymentPackagePublisher() override;

    BOOL Publish() override;
};
