// Everything one publish run keeps for itself: made whole when the run starts and let go when the
// next one starts, so that nothing of one run reaches the next. A run starts from the names the
// package tree's publishers took when the main dialog filled its tree (they live as long as the
// dialog), and from nothing else.
#pragma once

#include "afx/afx.h"
#include "core/DocumentCopies.h"
#include "core/PageFile.h"
#include "core/SiteMap.h"
#include "core/TakenNames.h"
#include "core/WrittenFiles.h"

#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

// The names taken for the site's paths (RunContext::ElementDistinctName and UnnamedElementName, and
// the site map).
struct RunNames {
    TakenNames taken;                                               // case folded, and by whom
    std::map<std::pair<LPDISPATCH, CString>, CString> elementTwins; // element, composed -> its name
    std::map<std::pair<LPDISPATCH, CString>, CString> unnamed;      // element, composed -> its name
    std::unordered_map<CString, int> unnamedCount;                  // composed, case folded -> counts given
    SiteMap site;
};

// Where an element stands in a host list: the list's owner, the operation that gives the list and
// the element (core/HostCollections.h).
struct HostListing {
    LPDISPATCH owner;
    const char* list;
    LPDISPATCH element;
    auto operator<=>(const HostListing&) const = default;
};

struct RunState {
    explicit RunState(const RunNames& startNames = RunNames());

    // Tells this run from every other run of the process (never 0): what a longer-lived object
    // keeps for one run is kept with the run's number.
    const unsigned long number;
    RunNames names;
    std::unordered_set<CString> realFolders; // folders made sure of in this run
    int hostErrorsPassedOver = 0;
    bool tooDeepTold = false;
    bool oldHostWarned = false; // the old-host warning shown
    // The element whose status the run posted last (RunContext::SetStatusForElement): its kind word
    // and name.
    UINT kindAtWork = 0;
    CString nameAtWork;
    std::set<HostListing> wrongKindsTold; // elements of the wrong kinds told, where they were listed
    DocumentCopies documents;
    WrittenFiles files;
    PageFilesOfRun pageFiles;
};
