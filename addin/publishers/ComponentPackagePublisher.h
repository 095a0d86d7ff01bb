// Publisher of a component package's pages: its record and documentation, its page, its component
// diagrams with the pages of the dependencies and realize relations drawn on them, and its
// components.
#pragma once

#include "core/HostObjects.h"
#include "hostmodel/HostProxies.h"
#include "publishers/ComponentDependencyTable.h"
#include "publishers/KindPublisher.h"

#include <deque>

class CPageFile;

class ComponentPackagePublisher : public KindPublisher<ComponentPackageProxy> {
public:
    explicit ComponentPackagePublisher(LPDISPATCH element);

    // The documentation file and the external-document records in every state but Unselected;
    // then, unless only sub-packages are chosen, the page, each component diagram and each
    // component, each after its status. Last the package's record, which names what of it the run
    // wrote (pageparts::PublishPackageThenRecord). 0 when the run is to stop.
    BOOL Publish() override;
    // One step for the package, one per component diagram (at every diagram type) and one per
    // component.
    int GetStepCount() override;

    void WritePackagePage();
    // The parent package linked or named; "None" for the root package.
    CString ParentPackageText();
    // The component dependencies among the relations of this package and its components whose two
    // ends are there.
    void CollectPackageDependencies(std::deque<HostRef>& dependencies);
    // The diagram's page, picture and map, and the pages of the dependencies and realize relations
    // drawn on it, also without pictures.
    void PublishComponentDiagram(LPDISPATCH diagram);
    // The page of a realize relation lies in the folder of its realizing component, where the
    // diagram's region and every other link look for it; a relation without one gets no page.
    CString RealizePagePath(LPDISPATCH relation) const;
    void WriteRealizePage(LPDISPATCH relation) const;
    void WriteRealizeBody(CPageFile& file, LPDISPATCH relation) const;

private:
    // What Publish writes before the package's record.
    BOOL PublishFiles();

    // The pages of the component dependencies this run of the package has written.
    DependencyPages m_dependencyPages;
};
