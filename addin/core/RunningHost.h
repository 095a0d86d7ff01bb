// The host objects of the ShowDialog that is running, for the writers and caches that read the
// whole model or the host's add-ins without knowing the automation object (VHYXOInterface.cpp
// answers them). Borrowed, no reference taken; null while no ShowDialog runs.
#pragma once

#include "afx/afx.h"

LPDISPATCH RunningModel();
LPDISPATCH RunningApplication();

// For tests of writers that read the running model: while it lives, and no ShowDialog runs,
// RunningModel and RunningApplication give these objects (borrowed; they must outlive it). The
// newest one made stands in until it goes.
class StandInRunningHost {
public:
    StandInRunningHost(LPDISPATCH application, LPDISPATCH model);
    ~StandInRunningHost();
    StandInRunningHost(const StandInRunningHost&) = delete;
    StandInRunningHost& operator=(const StandInRunningHost&) = delete;

private:
    friend LPDISPATCH RunningModel();
    friend LPDISPATCH RunningApplication();

    LPDISPATCH m_application;
    LPDISPATCH m_model;
};
