// Names that are unique in the model and stable within a run: the stems of page names and the
// keys of the run's publisher map and model caches.
#pragma once

#include "afx/afx.h"

class AssociationProxy;

// The unique name of an element (null gives the empty text). For a signal, outSignal chooses the
// name of its outgoing use over that of its incoming use. A host automation error while the name
// is composed gives "_g" and the element pointer's value instead. Within a run, a name that another
// element took first, as it stands or as a site path reads it (in another case, or a separator as
// '_'), takes a name of its own (RunContext::ElementDistinctName), and so does each element without
// an id or whose composed name took an empty name (RunContext::UnnamedElementName).
CString MakeUniqueName(LPDISPATCH element, BOOL outSignal);

// Whether the association has both ends; FALSE as well when the host raises an automation error.
BOOL HasBothEnds(AssociationProxy& association);
