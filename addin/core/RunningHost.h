// The host objects of the ShowDialog that is running, for the writers and caches that read the
// whole model or the host's add-ins without knowing the automation object (VHYXOInterface.cpp
// answers them). Borrowed, no reference taken; null while no ShowDialog runs.
#pragma once

#include "afx/afx.h"

LPDISPATCH RunningModel();
LPDISPATCH RunningApplication();
