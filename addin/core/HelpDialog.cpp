/*
 * Turns a given path into a ".chm" name once, when it is set, and at each help request derives the
 * main help file's path from the folder of that stored name.
 */
#include "core/HelpDialog.h"

#include "core/VHYXOInterface.h"
#include "htmlhelp/htmlhelp.h"

#include <algorithm>

namespace {

// The add-in's main help file, beside every dialog's help file, and its window type.
constexpr char kMainHelpFile[] = "veskelhy_vhyolhst.chm";
constexpr char kWindowType[] = "Default";

BOOL EndsWith(const CString& text, LPCTSTR ending) {
    const CString tail(ending);
    return text.GetLength() >= tail.GetLength() && text.Right(tail.GetLength()) == tail;
}

} // namespace

CString AddInHelpFile() {
    VHYXOInterface* addIn = GetAddInInterface();
    return addIn ? addIn->GetAddIn()->GetHelpFile() : CString();
}

void CHelpDialog::SetHelpFile(LPCTSTR path) {
    // A null path counts as empty and ends up as ".chm"; "a/b.hlp" is cut to "a/b", then becomes
    // "a/b.chm".
    CString file(path ? path : "");
    if (EndsWith(file, ".hlp")) {
        file = file.Left(file.GetLength() - 4);
    }
    if (!EndsWith(file, ".chm")) {
        file += ".chm";
    }
    m_helpFile = file;
}

BOOL CHelpDialog::OnHelpInfo(HELPINFO*) {
    const int slash = std::max(m_helpFile.ReverseFind('/'), m_helpFile.ReverseFind('\\'));
    // With no separator slash is -1, so the folder is empty and the main help name stays relative.
    const CString folder = m_helpFile.Left(slash + 1);
    const CString mainHelp = folder + kMainHelpFile;

    // Stays null unless the first call fills it in, so the get must come before the set.
    HH_WINTYPE* windowType = nullptr;
    HtmlHelp(m_hWnd, mainHelp + ">" + kWindowType, HH_GET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&windowType));
    HtmlHelp(m_hWnd, m_helpFile, HH_SET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(windowType));
    if (!HtmlHelp(m_hWnd, m_helpFile, HH_DISPLAY_TOPIC, 0)) {
        HtmlHelp(m_hWnd, mainHelp, HH_DISPLAY_TOPIC, 0);
    }
    return TRUE;
}
