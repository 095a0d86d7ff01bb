// Free functions the whole add-in uses: texts of the resource library, number conversion, the
// warning box, attaching optional host objects, path normalisation and trimming.
#pragma once

#include "afx/afx.h"

#include <cstdint>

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
// The same with a text of its own.
void ShowWarningText(UINT captionId, const CString& text);
// The text of a failure's reason (an errno code, or the file layer's kNotRegularFile).
CString ReasonText(int reason);
// The text of a file that could not be written: its path and the reason (ReasonText).
CString FileNotWrittenText(const CString& path, int reason);
// The warning box of a file of the site that could not be written, with that text.
void ReportFileNotWritten(const CString& path, int reason);

// FALSE, leaving the proxy as it is, when object is null; otherwise attaches the proxy to it
// (releasing it with the proxy when autoRelease is set, else only borrowing it) and gives TRUE.
BOOL AttachIfNotNull(LPDISPATCH object, COleDispatchDriver& proxy, BOOL autoRelease);

// Turns every '\' into '/'; with dropBlanks, also removes every blank.
void NormalizePath(CString& path, BOOL dropBlanks);

// A copy without leading and trailing white space.
CString TrimmedCopy(LPCTSTR text);

// A 32-bit hash of the text's bytes (FNV-1a): the same text gives the same hash in every run.
std::uint32_t TextHash(const CString& text);
// A 64-bit hash of the text's bytes, wide enough that texts the run meets do not share one by
// chance; the same text gives the same hash in every run.
std::uint64_t WideTextHash(const CString& text);

// Runs work; an exception of the class library that it raises is reported with the class library's
// standard error box and deleted. FALSE when one was raised.
template <class Work>
BOOL ReportExceptions(Work&& work) {
    try {
        work();
        return TRUE;
    } catch (CException* error) {
        error->ReportError();
        error->Delete();
        return FALSE;
    }
}
