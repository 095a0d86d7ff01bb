// Publisher of a use case: its record with its external documents, its documentation file, its
// collaborations, the pages of its associations, generalizations and class dependencies, and its
// page.
#pragma once

#include "core/HostObjects.h"
#include "hostmodel/HostProxies.h"
#include "publishers/KindPublisher.h"

#include <deque>

class CPageFile;

class UseCasePublisher : public KindPublisher<UseCaseProxy> {
public:
    explicit UseCasePublisher(LPDISPATCH element);

    // Everything above, the page last; 0 when the run is to stop (the page is then not written).
    BOOL Publish() override;
    // The step of the page.
    int GetStepCount() override;

    // The status and, unless the run is to stop, the page; gives the status's result.
    BOOL WriteUseCasePage();
    // The page between head and foot.
    void WriteUseCasePageBody(CPageFile& page);
    // Each relation's status ("Generalizations", "Class Dependency"), then its page; the first
    // status that stops the run ends the walk.
    void PublishGeneralizationPages();
    void PublishDependencyPages();
    // Client, relation and supplier of each relation; nothing without relations.
    void WriteGeneralizationTable(CPageFile& page);
    void WriteDependencyTable(CPageFile& page);
    // The relations of each kind, read once.
    void CollectGeneralizations(std::deque<HostRef>& relations);
    void CollectDependencies(std::deque<HostRef>& relations);

private:
    // The title of the page: kind word or stereotype, the name, the language in braces and the
    // superclasses, each linked to its page when the run writes it.
    CString TitleLine();
    void WriteRelationTable(CPageFile& page, const std::deque<HostRef>& relations, UINT titleId,
                            CString (ElementPublisher::*relationLink)(LPDISPATCH) const);
};
