/*
 * Runs dialogs made from templates over the headless window records, and asks the UiDriver for
 * files. DoModal and Create both go through CreateFromTemplate, which ties the window record to
 * the object and runs OnInitDialog; DoModal then pumps messages and, whenever the queue is empty,
 * lets the driver act. The OK and Cancel buttons and the dialog's keys meet in OnCommand, from
 * where OnOK and OnCancel reach EndDialog. EndDialog destroys nothing: it keeps the result, hides
 * the window and sets m_ended, on which the modal loop stops and DoModal destroys the window.
 */
#include "ui/dialog.h"

#include "ui/uidriver.h"
#include "ui/useractions.h"
#include "ui/windowrecord.h"

#include <cstdio>

// ---- CDialog ----

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_pParentWnd(parent) {}

// The derived part is already gone here, so virtual calls made while the window goes reach
// CDialog's versions and not an override.
CDialog::~CDialog() {
    DestroyWindow();
}

BOOL CDialog::CreateFromTemplate(CWnd* parent) {
    HINSTANCE module = AfxGetResourceHandle();
    const DialogTemplate* dialogTemplate = module ? LoadDialogResource(module, m_templateId) : nullptr;
    // An object that still has a window is refused as well, so a second Create does not replace
    // the first window.
    if (!dialogTemplate || m_hWnd) {
        return FALSE;
    }
    m_hWnd = ui_internal::CreateDialogRecord(*dialogTemplate, parent ? parent->m_hWnd : nullptr);
    if (!m_hWnd) {
        return FALSE;
    }
    m_hWnd->object = this;
    // Cleared before OnInitDialog, so that an EndDialog called from there stays in force: the
    // window is not shown and the modal loop does not start.
    m_ended = FALSE;
    try {
        OnInitDialog();
    } catch (CException* error) { // reported as for any message, and the dialog opens as far as it got
        error->ReportError();
        error->Delete();
    }
    if (IsWindow(m_hWnd) && !m_ended) {
        m_hWnd->visible = true;
    }
    return IsWindow(m_hWnd);
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_templateId = templateId;
    m_pParentWnd = parent;
    m_modal = FALSE;
    return CreateFromTemplate(parent);
}

INT_PTR CDialog::DoModal() {
    m_modal = TRUE;
    CWnd* parent = m_pParentWnd;
    // Remembered so that only a parent found enabled is enabled again; one that was already
    // disabled stays so.
    const BOOL parentWasEnabled = parent && parent->IsWindowEnabled();
    if (parentWasEnabled) {
        parent->EnableWindow(FALSE);
    }
    // Stands when the creation fails or the window is destroyed without EndDialog.
    m_nModalResult = -1;
    if (CreateFromTemplate(parent)) {
        int unanswered = 0;
        while (!m_ended && IsWindow(m_hWnd)) {
            MSG msg;
            if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) {
                    // Posted again, so that the loop outside this one also meets the quit and can
                    // end.
                    PostQuitMessage(static_cast<int>(msg.wParam));
                    EndDialog(-1);
                    break;
                }
                if (!AfxPreTranslateMessage(&msg)) {
                    TranslateMessage(&msg);
                    DispatchMessage(&msg);
                }
                continue;
            }
            // The dialog waits for its user.
            UiDriver* driver = GetUiDriver();
            CWnd* active = ui::ActiveWindow();
            if (driver && driver->OnIdle(active ? *active : *this, true)) {
                continue;
            }
            // The first time nobody acts, the dialog gets IDCANCEL, so an overridden OnCancel has
            // its say. If it is still open the next time, it is ended outright, or the loop would
            // never finish. The count is not set back when the driver acts in between.
            if (unanswered++ == 0) {
                if (!driver) {
                    std::fprintf(stderr, "%s: closed, nobody answers it\n", m_hWnd->text.c_str());
                }
                SendMessage(WM_COMMAND, IDCANCEL, 0); // as Escape would
            } else {
                EndDialog(IDCANCEL);
            }
        }
        DestroyWindow();
    }
    // The parent's window may have gone while messages ran; the CWnd object itself must still
    // exist.
    if (parentWasEnabled && IsWindow(parent->m_hWnd)) {
        parent->EnableWindow(TRUE);
    }
    m_modal = FALSE;
    return m_nModalResult;
}

void CDialog::EndDialog(int result) {
    m_nModalResult = result;
    m_ended = TRUE;
    if (IsWindow(m_hWnd)) {
        m_hWnd->visible = false;
    }
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // When UpdateData fails, the dialog stays open and its result is untouched.
    if (UpdateData(TRUE)) {
        EndDialog(IDOK);
    }
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM) {
    // BN_CLICKED is zero, so the bare IDOK or IDCANCEL sent by WindowProc and DoModal counts as a
    // click.
    if (HIWORD(wParam) != BN_CLICKED) {
        return FALSE;
    }
    switch (LOWORD(wParam)) {
    case IDOK:
        OnOK();
        return TRUE;
    case IDCANCEL:
        OnCancel();
        return TRUE;
    default:
        return FALSE;
    }
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The dialog's own keys; everything else as any window.
    if (message == WM_CLOSE) {
        return SendMessage(WM_COMMAND, IDCANCEL, 0);
    }
    if (message == WM_KEYDOWN) {
        switch (wParam) {
        case VK_ESCAPE:
            return SendMessage(WM_COMMAND, IDCANCEL, 0);
        case VK_RETURN:
            return SendMessage(WM_COMMAND, IDOK, 0);
        case VK_F1: {
            CWnd* focus = GetFocus();
            // Names the control with the focus, or the dialog with id 0 when there is none. The
            // structure lives on this stack frame, so the message has to be sent and not posted.
            HELPINFO info{sizeof(HELPINFO),
                          HELPINFO_WINDOW,
                          focus ? focus->GetDlgCtrlID() : 0,
                          focus ? focus->m_hWnd : m_hWnd,
                          0,
                          {}};
            return SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        }
        default:
            break;
        }
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- CFileDialog ----

CFileDialog::CFileDialog(BOOL openFileDialog, LPCTSTR defaultExtension, LPCTSTR fileName, DWORD flags,
                         LPCTSTR filter, CWnd* parent)
    : m_open(openFileDialog), m_defaultExtension(defaultExtension ? defaultExtension : ""),
      m_fileName(fileName ? fileName : ""), m_filter(filter ? filter : ""), m_parent(parent) {
    m_ofn.Flags = flags;
    // Borrows the buffer of the member string, as the filter below does, so the pointer holds only
    // while that string is unchanged.
    m_ofn.lpstrDefExt = m_defaultExtension;
    m_ofn.lpstrFilter = m_filter;
}

INT_PTR CFileDialog::DoModal() {
    FileDialogEvent event{m_parent ? m_parent->m_hWnd : nullptr,
                          m_open != FALSE,
                          m_ofn.lpstrTitle ? m_ofn.lpstrTitle : "",
                          static_cast<LPCTSTR>(m_defaultExtension),
                          static_cast<LPCTSTR>(m_filter),
                          static_cast<LPCTSTR>(m_fileName),
                          m_ofn.Flags,
                          IDCANCEL,
                          {}};
    UiDriver* driver = GetUiDriver();
    const int answer = driver ? driver->OnFileDialog(event) : IDCANCEL;
    if (answer != IDOK) {
        return IDCANCEL;
    }
    std::string path = event.path;
    // Searching after the last slash leaves dots in directory names out of account: for
    // "/site.v2/index" the name starts at 9, has no dot and gets the extension. Without a slash,
    // npos + 1 wraps to 0 and the whole path is searched.
    const std::size_t name = path.find_last_of('/') + 1;
    if (!m_defaultExtension.IsEmpty() && !path.empty() && path.find('.', name) == std::string::npos) {
        path += "." + std::string(static_cast<LPCTSTR>(m_defaultExtension));
    }
    m_pathName = path.c_str();
    return IDOK;
}
