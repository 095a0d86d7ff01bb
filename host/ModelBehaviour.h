// What the simulated host computes for the model beyond the values of the model file: links that
// follow from nesting or from a relation's ends, qualified names, the paths of file documents,
// diagram and view defaults, GetViewOf, GetRelationsOf, and the record of CopyToClipboard. The
// operations are registered with RegisterComputedOperation when the host library is loaded; a value
// the model file gives always wins, except that a relative document path or model file name
// (GetFileName) lies in the model's folder.
#pragma once

#include "SimHost.h"

#pragma GCC visibility push(default)

namespace simhost {

// The DISPID of a row of the operations table; throws HostTableError when there is no such row.
DISPID OperationDispid(std::string_view proxy, std::string_view operation);

// How often the add-in asked the host to put the diagram's picture on the clipboard.
int ClipboardCopies(const HostObject& diagram);

// The value of an object's operation as the host answers it without a call: the model's value,
// else what the host derives (a parent or owner from nesting, a typed end of a relation ...),
// else null. For object operations without arguments.
HostObject* LinkOf(Host& host, HostObject& object, DISPID dispid);

} // namespace simhost

#pragma GCC visibility pop
