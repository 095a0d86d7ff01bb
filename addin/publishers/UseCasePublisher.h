// Publisher of a use case: its record with its external documents, its documentation file, its
// collaborations, its activity models, the pages of its associations, generalizations and class
// dependencies, its page, and its state machine. What it shares with the classes, capsules and
// protocols comes from their family (publishers/ClassifierPublisher.h).
#pragma once

#include "core/HostObjects.h"
#include "hostmodel/HostProxies.h"
#include "publishers/ClassifierPublisher.h"

#include <deque>

class CPageFile;

class UseCasePublisher : public ClassifierPublisher {
public:
    explicit UseCasePublisher(LPDISPATCH element);

    // Everything above, the state machine after the page; 0 when the run is to stop (the page is
    // then not written).
    BOOL Publish() override;
    // The step of the page and that of the state machine.
    int GetStepCount() override;
    // The page body; 1.
    BOOL WritePageBody(CPageFile& page, LPDISPATCH element) override;

    // The status and, unless the run is to stop, the page; gives the status's result.
    BOOL WriteUseCasePage();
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

    // "usecase.gif".
    static CString IconOf(LPDISPATCH element);

private:
    void WriteRelationTable(CPageFile& page, const std::deque<HostRef>& relations, UINT titleId,
                            CString (ElementPublisher::*relationLink)(LPDISPATCH) const);
};
