// Answers that are expensive to get from the host one element at a time: the components each class
// is assigned to and the tool names of the host's add-ins, each kept for one publish run (the map's
// keys are the run's unique names, and a run tells what it could not read of them). Both caches are
// filled on the first question of a run and emptied by ClearModelCaches when the main dialog closes.
// Names are compared exactly.
#pragma once

#include "afx/afx.h"

#include <memory>

class DiagramProxy;
class ElementPublisher;

// The components (LPDISPATCH, in the host's order) to which the class of this unique name is
// assigned, or null for none; the list stays owned by the cache. Builds the map when it is empty.
const CPtrList* GetAssignedComponents(const CString& classUniqueName);
// Fills the class-to-components map from the running model's components unless it holds the
// current run's entries; a run that is stopped before or while it is built leaves the map empty.
void BuildComponentMap();
// The same from the components of the given model.
void BuildComponentMapOf(LPDISPATCH model);

// The tool when an add-in that is not a language add-in lists it, else empty.
CString FilterCommonTool(const CString& tool);
// The tool when the language add-in of that name lists it, else empty.
CString FilterLanguageTool(const CString& addInName, const CString& tool);
// The name through the add-ins' name map, which maps every add-in's name to itself: the name unchanged.
CString MapToolName(const CString& name);
// Fills the tool-name lists from the running host's add-ins unless the current run has read them.
void BuildToolNameLists();
// The same from the add-ins of the given application.
void BuildToolNameListsOf(LPDISPATCH application);

// Releases and empties both caches, and lets go of the run's indexes of the model (ModelIndexes.h).
void ClearModelCaches();

// A model publisher on the owner of the diagram that the note view refers to when that diagram's
// page is linked, which is at detail level Full; null otherwise. The diagram proxy is attached to
// the referred diagram whenever there is one.
std::unique_ptr<ElementPublisher> GetLinkedDiagram(LPDISPATCH noteView, DiagramProxy& diagram);
