// Publisher of a class's pages: its page, record and documentation file, its sections and
// sub-pages, and the pages of its nested classes, in its own folder, down to the deepest nesting a run
// follows (RunContext::kMaxModelNesting; deeper classes are left out, told once). A nested class
// stands once: listed again (below itself, or in a second place) it is left out there, told.
#pragma once

#include "publishers/ClassifierPublisher.h"

#include <unordered_set>

class ClassPublisher : public ClassifierPublisher {
public:
    explicit ClassPublisher(LPDISPATCH element);

    // The steps Publish takes: its own status, the class's state machine and, from Intermediate
    // on, the state machines of its nested classes at any depth.
    int GetStepCount() override;
    BOOL WritePageBody(CPageFile& page, LPDISPATCH element) override;

    // "actor.gif" for the stereotype "Actor", "interf.gif" for "Interface", else "class.gif".
    static CString IconOf(LPDISPATCH element);

private:
    int m_nestedDepth = 0; // of the class whose page WritePageBody writes, below the published one
    std::unordered_set<LPDISPATCH> m_written; // the classes whose pages this publisher has written
};
