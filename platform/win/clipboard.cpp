/*
 * Holds one process-wide map from format to memory block, which outlives each open and close.
 * Changing or fetching data works only between OpenClipboard and CloseClipboard; blocks that are
 * replaced or emptied out go through FreeData.
 */
#include "win/clipboard.h"

#include "win/gdi.h"

#include <map>

namespace {

struct Clipboard {
    bool open = false;
    HWND owner = nullptr;
    std::map<UINT, HANDLE> data;
};

// Never destroyed: the data stays on the clipboard to the end of the process.
Clipboard& TheClipboard() {
    static auto* const clipboard = new Clipboard;
    return *clipboard;
}

// Frees one data of the clipboard: a metafile picture's metafile with its block.
void FreeData(UINT format, HANDLE data) {
    // The size is checked first because a shorter block has no whole METAFILEPICT to read. The
    // metafile goes before the block, which holds its only handle here.
    if (format == CF_METAFILEPICT && GlobalSize(data) >= sizeof(METAFILEPICT)) {
        if (auto* picture = static_cast<METAFILEPICT*>(GlobalLock(data))) {
            DeleteMetaFile(picture->hMF);
            GlobalUnlock(data);
        }
    }
    GlobalFree(data);
}

} // namespace

BOOL OpenClipboard(HWND owner) {
    Clipboard& clipboard = TheClipboard();
    // Opening does not nest: a second call fails even for the same owner.
    if (clipboard.open)
        return FALSE;
    clipboard.open = true;
    clipboard.owner = owner;
    return TRUE;
}

BOOL CloseClipboard() {
    Clipboard& clipboard = TheClipboard();
    if (!clipboard.open)
        return FALSE;
    clipboard.open = false;
    clipboard.owner = nullptr;
    return TRUE;
}

BOOL EmptyClipboard() {
    Clipboard& clipboard = TheClipboard();
    if (!clipboard.open)
        return FALSE;
    for (const auto& [format, data] : clipboard.data)
        FreeData(format, data);
    clipboard.data.clear();
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    Clipboard& clipboard = TheClipboard();
    // On this failure the block stays the caller's. Refusing null also keeps GetClipboardData's
    // null unambiguous.
    if (!clipboard.open || !data)
        return nullptr;
    // Setting the same handle again must not free it, or the map would keep a dead block.
    if (auto it = clipboard.data.find(format); it != clipboard.data.end() && it->second != data)
        FreeData(format, it->second);
    clipboard.data[format] = data;
    return data;
}

HANDLE GetClipboardData(UINT format) {
    Clipboard& clipboard = TheClipboard();
    if (!clipboard.open)
        return nullptr;
    auto it = clipboard.data.find(format);
    return it == clipboard.data.end() ? nullptr : it->second;
}

// Unlike GetClipboardData, this also answers while the clipboard is closed.
BOOL IsClipboardFormatAvailable(UINT format) {
    return TheClipboard().data.contains(format);
}
