// Publisher of a logical package: its record and documentation, its page, its collaborations, its
// analysis state machines, the pages of its package dependencies, and then every use case, class, capsule and protocol it holds,
// each through the publisher of its kind.
#pragma once

#include "hostmodel/HostProxies.h"
#include "publishers/KindPublisher.h"

class CPageFile;

class LogicalPackagePublisher : public KindPublisher<LogicalPackageProxy> {
public:
    explicit LogicalPackagePublisher(LPDISPATCH element);

    // From Intermediate on the external-document records in every state but Unselected; then,
    // unless only sub-packages are chosen, the status, the documentation file, the page, the
    // collaborations, the analysis state machines, the dependency pages and the elements. The first
    // element that stops the run ends the element loops. Last the package's record, which names
    // what of it the run wrote (pageparts::PublishPackageThenRecord). 0 when the run is to stop.
    BOOL Publish() override;
    // One step for the package and the steps of its use cases, classes, capsules and protocols.
    int GetStepCount() override;

    void WritePackagePage();
    // The parent package linked or named; "None" for a root package.
    CString ParentPackageText();
    // The assigned component package linked or named; "Not Defined" without one.
    CString AssignedComponentPackageText();
    // A list table of the package's use cases, each linked to its page when the run writes it.
    void WriteUseCaseList(CPageFile& page, const CString& title);
    // Client, dependency and supplier of every package dependency whose two ends are there.
    void WriteDependencyTable(CPageFile& page, const CString& title);
    // The package's own analysis state machines, their records appended to `contents`; a machine
    // listed here but owned by another package is left to that package. A host error ends the
    // walk quietly.
    void PublishAnalysisModels(CPageFile& contents, LogicalPackageProxy& package);
    // Each dependency's status, then its page; the first status that stops the run ends the walk.
    void PublishDependencyPages(const HostList& dependencies);
    // The page of a dependency in its client package's folder; nothing when an end is missing.
    void WriteDependencyPage(LPDISPATCH dependency);

private:
    // What Publish writes before the package's record.
    BOOL PublishFiles();
};
