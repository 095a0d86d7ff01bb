// Publisher of a deployment package's pages: its record, documentation and page, its deployment
// diagrams with their pictures and maps, then every processor and device of the package.
#pragma once

#include "hostmodel/HostProxies.h"
#include "publishers/KindPublisher.h"

class DeploymentPackagePublisher : public KindPublisher<DeploymentPackageProxy> {
public:
    explicit DeploymentPackagePublisher(LPDISPATCH element);

    // Unless only sub-packages are chosen, after its status the documentation file, the page, the
    // diagrams and every processor and device, whatever each of them gives; then, in every state
    // but Unselected, the package's record, which names what of it the run wrote
    // (pageparts::PublishPackageThenRecord). 0 only when the package's own status says the run is
    // to stop.
    BOOL Publish() override;
    // One step for the package, one per deployment diagram when diagrams are published, one per
    // processor and one per device.
    int GetStepCount() override;

    void WritePackagePage();
    // With pictures, each diagram after its status (the loop stops with the run): its record, its
    // documentation file and its page with regions over processors and devices.
    void PublishDeploymentDiagrams();

private:
    // What Publish writes before the package's record.
    BOOL PublishFiles();
};
