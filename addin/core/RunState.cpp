/*
 * Numbers runs from 1 and copies the names they start with.
 */
#include "core/RunState.h"

namespace {
unsigned long g_runsStarted = 0;
}

RunState::RunState(const RunNames& startNames) : number(++g_runsStarted), names(startNames) {}
