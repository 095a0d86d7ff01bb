// ActiveX controls in dialogs. A template's control of the kind ActiveX names its class by its
// class identifier; the control is created with its dialog, reached through the CWnd attached to
// its window (InvokeHelper, GetProperty), and released when the window goes. A dialog with a
// control whose class is not known here is not created.
//
// The classes known from the start: the imaging control (platform/imaging).
#pragma once

#include "com/oleauto.h"

#pragma GCC visibility push(default)

// Makes a new control with one reference, or null.
using ControlFactory = IDispatch* (*)();

// Makes the class known (null: unknown again); gives the factory it replaces.
ControlFactory RegisterControlClass(const char* classId, ControlFactory create);

// A new control of the class, or null when the class is not known or its factory fails.
IDispatch* CreateControlInstance(const char* classId);

#pragma GCC visibility pop
