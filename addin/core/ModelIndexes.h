// Indexes of the model that a publish run builds on the first question and keeps while it keeps
// the host's answers (KeptAnswersScope: the model does not change meanwhile), so that a question
// costs the same however wide the model is. Outside such a scope each question builds what it needs
// anew. Elements are known by their host objects, which the host keeps one per element while its
// model is open; a host error while an index is built leaves it unbuilt and goes on to the caller.
#pragma once

#include "afx/afx.h"

// Whether the state machine lists the vertex among its states.
bool IsListedState(LPDISPATCH machine, LPDISPATCH vertex);

// The classifier of the model whose state machine is the machine: the first of the model's classes,
// capsules and protocols, then of the use cases of its logical packages (a bounded number of them),
// that holds it. A counted reference, or null.
LPDISPATCH ClassifierOfMachine(LPDISPATCH model, LPDISPATCH machine);

// Lets go of the indexes (ClearModelCaches does, when the main dialog closes).
void ClearModelIndexes();
