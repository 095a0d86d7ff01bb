/*
 * Keeps the process's windows as records and carries messages between them. A posted message waits
 * in the queue until PeekMessage hands it out; DispatchMessage passes it to SendMessage, which
 * calls WindowProc on the CWnd that FromHandle finds for the record. WindowProc offers
 * notifications to the control and the dialog, and leaves other messages to the window kind's own
 * handling. When no queued message matches, PeekMessage gives the UiDriver a turn and searches
 * again. Records refer to each other by raw handle, so most entry points ask IsWindow before they
 * read one.
 */
#include "ui/window.h"

#include "ui/controlsite.h"
#include "ui/uidriver.h"
#include "ui/useractions.h"
#include "ui/windowrecord.h"

#include <algorithm>
#include <deque>
#include <unordered_set>

namespace {

std::deque<MSG> g_queue;
// The live records. A handle is looked up here by its pointer value alone, so the question can be
// asked even after the record has been deleted.
std::unordered_set<HWND> g_windows;
std::vector<HWND> g_topLevel;
// Used as a stack: UpdateData adds its window and takes it off again, so the same window may be
// listed more than once when calls nest.
std::vector<HWND> g_lockedOut;
HWND g_focus = nullptr;
POINT g_cursor;

bool IsTopLevelDialog(HWND hwnd) {
    return hwnd && hwnd->kind == WindowKind::Dialog;
}

HWND TopLevelOf(HWND hwnd) {
    // Only controls are climbed from. The parent of a dialog is another window, so the walk stops
    // at the first dialog even when that dialog has a parent.
    while (hwnd && hwnd->parent && hwnd->kind == WindowKind::Control) {
        hwnd = hwnd->parent;
    }
    return hwnd;
}

// The class chosen here is what callers get from FromHandle for a control nobody has subclassed;
// the tree actions, for example, cast that object to CTreeCtrl. Dialogs and ActiveX controls get a
// plain CWnd.
std::unique_ptr<CWnd> ObjectOfKind(const HWND__& record) {
    if (record.kind == WindowKind::Control) {
        switch (record.control) {
        case DialogControl::PushButton:
        case DialogControl::DefPushButton:
        case DialogControl::RadioButton:
        case DialogControl::AutoCheckBox:
            return std::make_unique<CButton>();
        case DialogControl::Edit:
            return std::make_unique<CEdit>();
        case DialogControl::TreeView:
            return std::make_unique<CTreeCtrl>();
        case DialogControl::ProgressBar:
            return std::make_unique<CProgressCtrl>();
        case DialogControl::Label:
        case DialogControl::GroupBox:
            return std::make_unique<CStatic>();
        case DialogControl::ActiveX:
            break;
        }
    }
    return std::make_unique<CWnd>();
}

// The record is owned through g_windows and is freed only by DestroyWindowRecord.
HWND NewRecord(HWND parent) {
    HWND hwnd = new HWND__;
    hwnd->parent = parent;
    g_windows.insert(hwnd);
    return hwnd;
}

} // namespace

namespace ui_internal {

HWND CreateDialogRecord(const DialogTemplate& dialogTemplate, HWND parent) {
    HWND dialog = NewRecord(parent);
    dialog->kind = WindowKind::Dialog;
    dialog->text = dialogTemplate.caption ? dialogTemplate.caption : "";
    dialog->style = dialogTemplate.style;
    dialog->visible = false;
    for (std::size_t i = 0; i < dialogTemplate.itemCount; ++i) {
        const DialogItemTemplate& item = dialogTemplate.items[i];
        HWND control = NewRecord(dialog);
        control->kind = WindowKind::Control;
        control->control = item.kind;
        control->id = item.id;
        control->text = item.text ? item.text : "";
        control->style = item.style;
        if (item.kind == DialogControl::TreeView) {
            control->tree = std::make_unique<TreeRecord>();
        }
        // The control joins its dialog before its ActiveX object is created, so that on failure
        // destroying the dialog also frees this control and those made before it.
        dialog->children.push_back(control);
        if (item.kind == DialogControl::ActiveX) {
            control->activeX = CreateControlInstance(item.text);
            if (!control->activeX) {
                DestroyWindowRecord(dialog);
                return nullptr;
            }
        }
    }
    // Registered last: a dialog whose controls could not all be created never shows up among the
    // top-level windows.
    g_topLevel.push_back(dialog);
    return dialog;
}

void DestroyWindowRecord(HWND hwnd) {
    if (!g_windows.contains(hwnd)) {
        return;
    }
    // The recursive call removes the child from the global lists but leaves this vector alone, so
    // the loop's iterators stay valid.
    for (HWND child : hwnd->children) {
        DestroyWindowRecord(child);
    }
    // Detaches the attached object, which may outlive the window; its destructor then finds no
    // handle and does nothing.
    if (hwnd->object) {
        hwnd->object->m_hWnd = nullptr;
    }
    // The record holds a reference to the ActiveX object and gives it up here.
    if (hwnd->activeX) {
        hwnd->activeX->Release();
    }
    if (g_focus == hwnd) {
        g_focus = nullptr;
    }
    // Messages still waiting for this window must go before the record is deleted, or they would
    // be handed out with a dead handle.
    std::erase_if(g_queue, [hwnd](const MSG& msg) { return msg.hwnd == hwnd; });
    std::erase(g_topLevel, hwnd);
    g_windows.erase(hwnd);
    delete hwnd;
}

HWND FindControl(HWND dialog, int id) {
    if (!IsWindow(dialog)) {
        return nullptr;
    }
    // The search follows template order, so among controls that share an id the first one is
    // found.
    const auto found = std::find_if(dialog->children.begin(), dialog->children.end(),
                                    [id](HWND child) { return child->id == id; });
    return found == dialog->children.end() ? nullptr : *found;
}

bool NotificationsLockedOut(HWND hwnd) {
    return std::find(g_lockedOut.begin(), g_lockedOut.end(), hwnd) != g_lockedOut.end();
}

void LockOutNotifications(HWND hwnd) {
    // Only adds the entry; whoever calls this must also take it off the stack afterwards, as
    // UpdateData does.
    g_lockedOut.push_back(hwnd);
}

const std::vector<HWND>& TopLevelWindows() {
    // This is the live list, not a copy: creating or destroying a dialog while walking it
    // invalidates the iterators.
    return g_topLevel;
}

HWND FocusWindow() {
    return g_focus;
}

void SetFocusWindow(HWND hwnd) {
    g_focus = hwnd;
}

} // namespace ui_internal

// ---- The queue ----

BOOL IsWindow(HWND hwnd) {
    return hwnd && g_windows.contains(hwnd);
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove) {
    const auto matches = [&](const MSG& queued) {
        return (!hwnd || queued.hwnd == hwnd) &&
               ((filterMin == 0 && filterMax == 0) ||
                (queued.message >= filterMin && queued.message <= filterMax));
    };
    // Takes the oldest match and leaves the messages before it in place. Both filter bounds at 0
    // mean no filter; otherwise the range includes both ends.
    auto found = std::find_if(g_queue.begin(), g_queue.end(), matches);
    if (found == g_queue.end()) {
        // Nothing waits: the user may act now.
        if (UiDriver* driver = GetUiDriver()) {
            if (CWnd* active = ui::ActiveWindow()) {
                driver->OnIdle(*active, false);
            }
        }
        // The driver's turn may have posted or removed messages, which invalidates the old
        // iterator, so the search starts afresh. What counts is the queue, not the value OnIdle
        // returned. Messages that fail the filter do not prevent this turn.
        found = std::find_if(g_queue.begin(), g_queue.end(), matches);
        if (found == g_queue.end()) {
            return FALSE;
        }
    }
    *msg = *found;
    // With PM_NOREMOVE the message stays queued, and the next matching call returns it again.
    if (remove & PM_REMOVE) {
        g_queue.erase(found);
    }
    return TRUE;
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null handle is accepted and queued as a message for no window; DispatchMessage drops such
    // a message and gives 0.
    if (hwnd && !IsWindow(hwnd)) {
        return FALSE;
    }
    g_queue.push_back({hwnd, message, wParam, lParam});
    return TRUE;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(hwnd)) {
        return 0;
    }
    // A class-library exception that escapes a handler is reported here, as the class library's
    // window-message handling does, and the message counts as handled.
    try {
        // Runs the handler before returning, without touching the queue, so a handler may destroy
        // windows that the caller still holds handles to.
        return CWnd::FromHandle(hwnd)->WindowProc(message, wParam, lParam);
    } catch (CException* error) {
        error->ReportError();
        error->Delete();
        return 0;
    }
}

void PostQuitMessage(int exitCode) {
    // WM_QUIT takes its turn behind the messages already waiting. Having no window, it is not
    // found by a PeekMessage call that asks for one window.
    g_queue.push_back({nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0});
}

BOOL TranslateMessage(const MSG*) {
    return FALSE;
}

LRESULT DispatchMessage(const MSG* msg) {
    return msg->hwnd ? SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}

BOOL AfxPreTranslateMessage(MSG* msg) {
    if (msg->message != WM_KEYDOWN || !IsWindow(msg->hwnd)) {
        return FALSE;
    }
    HWND top = TopLevelOf(msg->hwnd);
    // A key addressed to the dialog itself is left to normal dispatch. Only keys addressed to one
    // of its controls are redirected below.
    if (!IsTopLevelDialog(top) || top == msg->hwnd) {
        return FALSE;
    }
    // The dialog keys reach the dialog, whichever control has the focus.
    switch (msg->wParam) {
    case VK_ESCAPE:
    case VK_RETURN:
    case VK_F1:
        SendMessage(top, WM_KEYDOWN, msg->wParam, msg->lParam);
        // TRUE tells the message loop not to dispatch the key as well. Enter posted to an edit
        // thus reaches the dialog and not the edit, while Space falls to the default case and goes
        // to the control.
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL AfxIdleProcessing(LONG) {
    return FALSE;
}

BOOL GetCursorPos(POINT* point) {
    *point = g_cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    g_cursor = {x, y};
    return TRUE;
}

HICON LoadIcon(HINSTANCE module, UINT id) {
    return module ? LoadIconResource(module, id) : nullptr;
}

// ---- CWnd ----

CWnd::CWnd() = default;

// Destroying the object attached to a dialog takes the whole window with it. A control's record
// belongs to its dialog, so it is only detached, and FromHandle then falls back to the permanent
// object. A permanent object is not the attached one, so neither branch applies to it.
CWnd::~CWnd() {
    if (m_hWnd && m_hWnd->object == this) {
        if (m_hWnd->kind == WindowKind::Dialog) {
            ui_internal::DestroyWindowRecord(m_hWnd);
        } else {
            m_hWnd->object = nullptr;
        }
    }
}

LPDISPATCH CWnd::GetControlDispatch() const {
    return IsWindow(m_hWnd) ? m_hWnd->activeX : nullptr;
}

void CWnd::GetProperty(DISPID dispId, VARTYPE resultType, void* result) const {
    // FALSE keeps the driver from releasing the dispatch pointer, since the reference belongs to
    // the window record.
    COleDispatchDriver driver(GetControlDispatch(), FALSE);
    driver.GetProperty(dispId, resultType, result);
}

CWnd* CWnd::FromHandle(HWND hwnd) {
    if (!IsWindow(hwnd)) {
        return nullptr;
    }
    // An attached object takes precedence over the permanent one, so messages reach the overrides
    // of the subclassing class. The permanent object is created on first demand and kept by the
    // record, so repeated calls give the same pointer.
    if (hwnd->object) {
        return hwnd->object;
    }
    if (!hwnd->permanent) {
        hwnd->permanent = ObjectOfKind(*hwnd);
        hwnd->permanent->m_hWnd = hwnd;
    }
    return hwnd->permanent.get();
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    HWND control = parent ? ui_internal::FindControl(parent->m_hWnd, static_cast<int>(id)) : nullptr;
    if (!control || m_hWnd) {
        return FALSE;
    }
    control->object = this;
    m_hWnd = control;
    return TRUE;
}

CWnd* CWnd::GetDlgItem(int id) const {
    return FromHandle(ui_internal::FindControl(m_hWnd, id));
}

CWnd* CWnd::GetParent() const {
    return IsWindow(m_hWnd) ? FromHandle(m_hWnd->parent) : nullptr;
}

int CWnd::GetDlgCtrlID() const {
    return IsWindow(m_hWnd) ? m_hWnd->id : 0;
}

DWORD CWnd::GetStyle() const {
    return IsWindow(m_hWnd) ? m_hWnd->style : 0;
}

void CWnd::SetWindowText(LPCTSTR text) {
    if (!IsWindow(m_hWnd)) {
        return;
    }
    const std::string value = text ? text : "";
    // Setting the same text again does nothing, so a change handler that writes back an unchanged
    // value does not trigger itself endlessly.
    if (value == m_hWnd->text) {
        return;
    }
    m_hWnd->text = value;
    // Only edits report a change. The new text is stored before this point, so a handler that
    // reads the field sees the new value.
    if (m_hWnd->kind == WindowKind::Control && m_hWnd->control == DialogControl::Edit) {
        ::SendMessage(m_hWnd->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(m_hWnd->id), EN_CHANGE),
                      reinterpret_cast<LPARAM>(m_hWnd));
    }
}

void CWnd::GetWindowText(CString& text) const {
    text = IsWindow(m_hWnd) ? m_hWnd->text.c_str() : "";
}

CString CWnd::GetWindowTextString() const {
    CString text;
    GetWindowText(text);
    return text;
}

void CWnd::SetDlgItemText(int id, LPCTSTR text) {
    if (CWnd* control = GetDlgItem(id)) {
        control->SetWindowText(text);
    }
}

int CWnd::GetDlgItemText(int id, CString& text) const {
    // Emptied first, so a missing control gives an empty text and length 0 instead of the caller's
    // old value.
    text.Empty();
    if (CWnd* control = GetDlgItem(id)) {
        control->GetWindowText(text);
    }
    return text.GetLength();
}

void CWnd::CheckDlgButton(int id, UINT check) {
    if (HWND control = ui_internal::FindControl(m_hWnd, id)) {
        // Changes this one button without notifying the dialog; the other buttons of a radio group
        // keep their state.
        control->check = check;
    }
}

UINT CWnd::IsDlgButtonChecked(int id) const {
    HWND control = ui_internal::FindControl(m_hWnd, id);
    return control ? control->check : BST_UNCHECKED;
}

BOOL CWnd::EnableWindow(BOOL enable) {
    if (!IsWindow(m_hWnd)) {
        return FALSE;
    }
    const BOOL wasDisabled = !m_hWnd->enabled;
    m_hWnd->enabled = enable != FALSE;
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
    return IsWindow(m_hWnd) && m_hWnd->enabled;
}

BOOL CWnd::ShowWindow(int command) {
    if (!IsWindow(m_hWnd)) {
        return FALSE;
    }
    const BOOL wasVisible = m_hWnd->visible;
    // Every command other than SW_HIDE counts as showing the window.
    m_hWnd->visible = command != SW_HIDE;
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const {
    return IsWindow(m_hWnd) && m_hWnd->visible;
}

CWnd* CWnd::SetFocus() {
    CWnd* previous = GetFocus();
    // A window that is gone leaves the focus where it was.
    if (IsWindow(m_hWnd)) {
        ui_internal::SetFocusWindow(m_hWnd);
    }
    return previous;
}

CWnd* CWnd::GetFocus() {
    return FromHandle(ui_internal::FocusWindow());
}

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon) {
    if (!IsWindow(m_hWnd)) {
        return nullptr;
    }
    HICON& slot = bigIcon ? m_hWnd->bigIcon : m_hWnd->smallIcon;
    HICON previous = slot;
    slot = icon;
    return previous;
}

HICON CWnd::GetIcon(BOOL bigIcon) const {
    return IsWindow(m_hWnd) ? (bigIcon ? m_hWnd->bigIcon : m_hWnd->smallIcon) : nullptr;
}

void CWnd::InvalidateRect(const RECT*, BOOL) {}

void CWnd::CenterWindow(CWnd*) {}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    if (!IsWindow(m_hWnd)) {
        return FALSE;
    }
    // Without this, writing an edit in DoDataExchange would send EN_CHANGE to the dialog's
    // handlers while only some of the fields had been transferred.
    ui_internal::LockOutNotifications(m_hWnd);
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    // Nested UpdateData calls have taken off their own entries by now, so the last entry is the
    // one added above.
    g_lockedOut.pop_back();
    return TRUE;
}

BOOL CWnd::DestroyWindow() {
    if (!IsWindow(m_hWnd)) {
        return FALSE;
    }
    ui_internal::DestroyWindowRecord(m_hWnd);
    m_hWnd = nullptr;
    return TRUE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND: {
        HWND control = reinterpret_cast<HWND>(lParam);
        LRESULT result = 0;
        // A control notification carries the control's handle in lParam. A command without one,
        // such as lParam 0, skips both the lockout and the reflection and goes straight to
        // OnCommand.
        if (IsWindow(control) && control != m_hWnd) {
            if (ui_internal::NotificationsLockedOut(m_hWnd)) {
                return 0;
            }
            // The control sees its own notification first; if it handles it, the dialog's
            // OnCommand is not called.
            if (FromHandle(control)->OnChildNotify(message, wParam, lParam, &result)) {
                return result;
            }
        }
        if (OnCommand(wParam, lParam)) {
            return 0;
        }
        break;
    }
    case WM_NOTIFY: {
        LRESULT result = 0;
        if (ui_internal::NotificationsLockedOut(m_hWnd)) {
            return 0;
        }
        // For WM_NOTIFY the reflection happens inside CWnd::OnNotify, so an override must call the
        // base class for the control to get its turn.
        if (OnNotify(wParam, lParam, &result)) {
            return result;
        }
        return 0;
    }
    case WM_HELP:
        return OnHelpInfo(reinterpret_cast<HELPINFO*>(lParam));
    default:
        break;
    }
    return DefWindowProc(message, wParam, lParam);
}

BOOL CWnd::OnCommand(WPARAM, LPARAM) {
    return FALSE;
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && IsWindow(header->hwndFrom) && header->hwndFrom != m_hWnd) {
        return FromHandle(header->hwndFrom)->OnChildNotify(WM_NOTIFY, 0, lParam, result);
    }
    return FALSE;
}

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) {
    return FALSE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return ui_internal::ControlProc(m_hWnd, message, wParam, lParam);
}

// ---- Dialog data exchange ----

HWND CDataExchange::PrepareCtrl(int id) {
    HWND control = ui_internal::FindControl(m_pDlgWnd->m_hWnd, id);
    ASSERT(control != nullptr);
    return control;
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    // Attaches on the first exchange only; later ones find the handle set. The direction of the
    // transfer does not matter here.
    if (!control.m_hWnd) {
        pDX->PrepareCtrl(id);
        control.SubclassDlgItem(static_cast<UINT>(id), pDX->m_pDlgWnd);
    }
}

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
    HWND control = pDX->PrepareCtrl(id);
    if (!control) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        value = control->text.c_str();
    } else {
        // Goes through the object rather than the record, so an edit whose text changes sends
        // EN_CHANGE, which the lockout in UpdateData swallows.
        CWnd::FromHandle(control)->SetWindowText(value);
    }
}

void DDX_Check(CDataExchange* pDX, int id, BOOL& value) {
    HWND control = pDX->PrepareCtrl(id);
    if (!control) {
        return;
    }
    if (pDX->m_bSaveAndValidate) {
        value = control->check == BST_CHECKED;
    } else {
        // Written straight into the record, so no notification arises.
        control->check = value ? BST_CHECKED : BST_UNCHECKED;
    }
}

void DDX_Radio(CDataExchange* pDX, int id, int& value) {
    HWND first = pDX->PrepareCtrl(id);
    if (!first) {
        return;
    }
    const std::vector<HWND>& siblings = first->parent->children;
    auto it = std::find(siblings.begin(), siblings.end(), first);
    // Stays -1 unless a checked button is found below; if several are checked, the last one gives
    // the index.
    if (pDX->m_bSaveAndValidate) {
        value = -1;
    }
    int index = 0;
    for (; it != siblings.end(); ++it) {
        HWND button = *it;
        // The first button normally carries WS_GROUP itself and must not end its own group, so it
        // is exempt from this test.
        if (button != first && (button->style & WS_GROUP)) {
            break;
        }
        // Other controls between the buttons are passed over without using up an index. For radio,
        // label, radio, then a control with WS_GROUP, the two radios are 0 and 1, and writing 1
        // unchecks the first and checks the second.
        if (button->control != DialogControl::RadioButton) {
            continue;
        }
        if (pDX->m_bSaveAndValidate) {
            if (button->check == BST_CHECKED) {
                value = index;
            }
        } else {
            button->check = index == value ? BST_CHECKED : BST_UNCHECKED;
        }
        ++index;
    }
}
