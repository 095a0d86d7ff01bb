// Dialogs, headless: their templates come from the resource library (the resource handle), modal
// ones run the message loop until they end, and the UiDriver in charge is the user who acts on
// them. The common file dialog asks the UiDriver for the file.
#pragma once

#include "ui/controls.h"

#include <string>

#pragma GCC visibility push(default)

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Runs the dialog: creates it from its template, initialises it (OnInitDialog) and pumps
    // messages until EndDialog. A dialog nobody acts on is closed as Escape would close it. Gives
    // the value passed to EndDialog, or -1 when the template is missing. The parent is disabled
    // meanwhile.
    virtual INT_PTR DoModal();
    // A modeless dialog: created from its template (or the one given), initialised, shown.
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    void EndDialog(int result);

    UINT GetTemplateId() const { return m_templateId; }

protected:
    // Moves the fields into the controls (UpdateData(FALSE)); TRUE: the focus is not set here.
    virtual BOOL OnInitDialog();
    virtual void OnOK();     // UpdateData(TRUE), then EndDialog(IDOK)
    virtual void OnCancel(); // EndDialog(IDCANCEL)
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    BOOL CreateFromTemplate(CWnd* parent);

    UINT m_templateId;
    CWnd* m_pParentWnd;
    BOOL m_modal = FALSE;
    BOOL m_ended = FALSE;
    int m_nModalResult = 0;
};

// Common file dialog options.
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

struct OPENFILENAME {
    DWORD Flags = 0;
    LPCTSTR lpstrTitle = nullptr;
    LPCTSTR lpstrDefExt = nullptr;
    LPCTSTR lpstrFilter = nullptr;
};

// A save or open file dialog. The user's choice (from the UiDriver) is taken as confirmed; a name
// without an extension gets the default extension.
class CFileDialog {
public:
    CFileDialog(BOOL openFileDialog, LPCTSTR defaultExtension = nullptr, LPCTSTR fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR filter = nullptr,
                CWnd* parent = nullptr);
    virtual ~CFileDialog() = default;
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // IDOK with the chosen path, or IDCANCEL.
    virtual INT_PTR DoModal();
    CString GetPathName() const { return m_pathName; }

    OPENFILENAME m_ofn;

private:
    BOOL m_open;
    CString m_defaultExtension;
    CString m_fileName;
    CString m_filter;
    CWnd* m_parent;
    CString m_pathName;
};

#pragma GCC visibility pop
