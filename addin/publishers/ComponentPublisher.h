// Publisher of a component's page, contents record and documentation file.
#pragma once

#include "hostmodel/HostProxies.h"
#include "publishers/KindPublisher.h"

class CPageFile;
class DependencyPages;

class ComponentPublisher : public KindPublisher<ComponentProxy> {
public:
    explicit ComponentPublisher(LPDISPATCH element);

    // After its status the page (unless the run is to stop), then in any case the record and the
    // documentation file. 0 when the run is to stop.
    BOOL Publish() override;

    // The package's record of the dependency pages written in its run, which the component's
    // table adds to (borrowed; without it the table writes every page it links).
    void ShareDependencyPages(DependencyPages* pages) { m_dependencyPages = pages; }

    void WriteComponentPage();
    // The parent package linked or named.
    CString ParentPackageText();
    void WriteDependencyTable(CPageFile& file, const CString& title);

private:
    DependencyPages* m_dependencyPages = nullptr;
};
