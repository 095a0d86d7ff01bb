// Publisher of a capsule's pages: its page, record and documentation file, its sections and
// sub-pages, its structure (capsule-role and port pages, the structure diagram and the structure's
// interactions), and the diagrams and pages of its collaborations.
#pragma once

#include "publishers/ClassifierPublisher.h"

class CapsulePublisher : public ClassifierPublisher {
public:
    explicit CapsulePublisher(LPDISPATCH element);

    // The steps Publish takes: its own status, the state machine, and the collaborations' status
    // when the capsule has a collaboration collection.
    int GetStepCount() override;
    BOOL WritePageBody(CPageFile& page, LPDISPATCH element) override;

    void WritePortsSection(CPageFile& page, LPDISPATCH capsule) const;
    // The role and port pages, the connectors' statuses and, with pictures, the structure diagram
    // with the pages of the structure's interactions.
    void PublishStructureDiagram(LPDISPATCH structure) const;
    void WriteStructureDiagramPage(const CString& packageName, LPDISPATCH diagram) const;
    void WritePortPage(LPDISPATCH port) const;
    // The site path of a port's page: the folder of the published capsule that owns it, "port" and
    // its unique name; empty when no page is written for it: the capsule is not published, or
    // nothing leads to the page (at Basic only the structure diagram, with pictures, where it draws
    // the port).
    static CString PortPagePath(LPDISPATCH port);
    // The continue flag.
    BOOL PublishCollaborationDiagrams(LPDISPATCH capsule) const;
};
