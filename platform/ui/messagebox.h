// Message boxes. Nobody sees them here: the UiDriver in charge (uidriver.h) answers each one.
#pragma once

#include "afx/afxdefs.h"

struct HWND__;
using HWND = HWND__*;

// Shows text with caption in a box of the given style (MB_ buttons and icon) owned by owner (null:
// no owner window) and gives the button pressed (IDOK, IDCANCEL, IDYES, IDNO).
int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type);
