// Automation's wide text, which is UTF-8 here, and the class library's strings, which are in the
// system's code page (win/locale.h), each made from the other.
#pragma once

#include "afx/afxstr.h"
#include "com/oleauto.h"

// Null reads as the empty string.
CString AfxStringFromWide(BSTR text);
// A new string for the caller to free; null for null.
BSTR AfxWideFromString(LPCTSTR text);
