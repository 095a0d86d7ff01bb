// Free functions the whole add-in uses: texts of the resource library, number conversion, the
// warning box, attaching optional host objects, path normalisation and trimming.
#pragma once

#include "afx/afx.h"

// The text of a string-table entry of the resource library (the module's resource handle); empty
// when there is no such entry.
CString LoadResString(UINT id);

// The number in decimal, as "%d" gives it.
CString IntToString(int value);
// Leading white space, an optional sign, then decimal digits up to the first other character; 0
// when there are none. Values beyond the range of int are held at its ends.
int StringToInt(LPCTSTR text);

// A message box with no owner window, the two string-table texts, the warning icon and OK.
void ShowWarning(UINT captionId, UINT textId);

// FALSE, leaving the proxy as it is, when object is null; otherwise attaches the proxy to it
// (releasing it with the proxy when autoRelease is set, else only borrowing it) and gives TRUE.
BOOL AttachIfNotNull(LPDISPATCH object, COleDispatchDriver& proxy, BOOL autoRelease);

// Turns every '\' into '/'; with dropBlanks, also removes every blank.
void NormalizePath(CString& path, BOOL dropBlanks);

// A copy without leading and trailing white space.
CString TrimmedCopy(LPCTSTR text);
