// The clipboard, private to the process: one set of data by format, taken over from the caller
// by SetClipboardData and freed when the clipboard is emptied (a metafile picture's metafile with
// it). It is opened by one window (or by none) at a time.
#pragma once

#include "win/globalmem.h"

#pragma GCC visibility push(default)

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_METAFILEPICT = 3;

// FALSE while the clipboard is open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Frees every data of the clipboard; it must be open.
BOOL EmptyClipboard();
// The clipboard takes over the block (a CF_METAFILEPICT block holds a METAFILEPICT) and frees the
// data it held in that format; it must be open. Gives the block, or null.
HANDLE SetClipboardData(UINT format, HANDLE data);
// The data in that format, still owned by the clipboard, or null; it must be open.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);

#pragma GCC visibility pop
