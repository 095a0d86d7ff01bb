// The add-in's dialog base: F1 (or the caption's help button) opens the dialog's help file in
// HTML Help, under the window type of the add-in's main help file.
#pragma once

#include "afx/afx.h"
#include "ui/ui.h"

class CHelpDialog : public CDialog {
public:
    explicit CHelpDialog(UINT templateId, CWnd* parent = nullptr) : CDialog(templateId, parent) {}

    // The host's help file of the add-in: a ".hlp" name stands for the ".chm" of the same name,
    // and ".chm" is added where missing.
    void SetHelpFile(LPCTSTR path);
    CString GetHelpFile() const { return m_helpFile; }

protected:
    // Opens the help file (or, when it cannot be opened, the main help file beside it); always
    // handled.
    BOOL OnHelpInfo(HELPINFO* info) override;

    CString m_helpFile;
};

// The help file of the add-in's entry in the host, as the dialogs take it (empty without one).
CString AddInHelpFile();
