// Publisher of a protocol's pages: its page, record and documentation file, its sections with the
// tables of its in and out signals, one page and record per signal, the pages of its members and
// relations, its state machine and the pages of its interactions.
#pragma once

#include "publishers/ClassifierPublisher.h"

class ProtocolPublisher : public ClassifierPublisher {
public:
    explicit ProtocolPublisher(LPDISPATCH element);

    // The steps Publish takes: its own status and the state machine.
    int GetStepCount() override;
    BOOL WritePageBody(CPageFile& page, LPDISPATCH element) override;

    void WriteInSignalsSection(CPageFile& page, LPDISPATCH protocol) const;
    void WriteOutSignalsSection(CPageFile& page, LPDISPATCH protocol) const;
    // One page, documentation file and record per signal, each after its status.
    void PublishSignalPages(const HostList& signals, BOOL out) const;
    void WriteSignalPage(CPageFile& page, LPDISPATCH signal, BOOL out) const;
    // The site path of a signal's file in the folder: "sig" and its unique name for the direction.
    static CString SignalPagePath(const CString& folder, LPDISPATCH signal, BOOL out, LPCTSTR extension = sitefile::kPage);

private:
    void WriteSignalsSection(CPageFile& page, const HostList& signals, UINT titleId, BOOL out) const;
};
