// Windows, headless: every window is a record that holds its state (text, style, enabled, check,
// children, and the state of its control kind). A CWnd is the class library's object attached to
// one. Messages go through one queue per process; the UiDriver in charge (uidriver.h) is the user
// who puts input into it.
#pragma once

#include "afx/afx.h"
#include "ui/messagebox.h"
#include "win/resource.h"
#include "win/windef.h"

#include <cstdint>

#pragma GCC visibility push(default)

using WPARAM = std::uintptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;
using HICON = const IconResource*;

constexpr WORD LOWORD(std::uintptr_t value) {
    return static_cast<WORD>(value & 0xFFFF);
}
constexpr WORD HIWORD(std::uintptr_t value) {
    return static_cast<WORD>((value >> 16) & 0xFFFF);
}
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
    return static_cast<WPARAM>(low) | (static_cast<WPARAM>(high) << 16);
}
constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
    return static_cast<LPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}

class CPoint : public POINT {
public:
    CPoint() = default;
    CPoint(LONG x0, LONG y0) : POINT{x0, y0} {}
};
class CRect : public RECT {
public:
    CRect() = default;
    CRect(LONG l, LONG t, LONG r, LONG b) : RECT{l, t, r, b} {}
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    BOOL PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
};

// Messages.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_HELP = 0x0053;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT BM_CLICK = 0x00F5;
constexpr UINT WM_USER = 0x0400;

// Control notifications (WM_COMMAND high word, NMHDR code).
constexpr WORD BN_CLICKED = 0;
constexpr WORD EN_CHANGE = 0x0300;
constexpr UINT NM_CLICK = static_cast<UINT>(-2);
constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);
constexpr UINT TVN_KEYDOWN = static_cast<UINT>(-412);

// Keys.
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_F1 = 0x70;

// Button states.
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;

// ShowWindow.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;

// SetIcon.
constexpr BOOL ICON_SMALL = FALSE;
constexpr BOOL ICON_BIG = TRUE;

struct MSG {
    HWND hwnd = nullptr;
    UINT message = WM_NULL;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};
using LPMSG = MSG*;

struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
struct NMTVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
};

constexpr int HELPINFO_WINDOW = 1;
struct HELPINFO {
    UINT cbSize;
    int iContextType;
    int iCtrlId;
    HWND hItemHandle;
    DWORD_PTR dwContextId;
    POINT MousePos;
};

// The message queue of the process. PeekMessage with an empty queue first lets the user (the
// UiDriver in charge) act on the windows.
constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove);
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
BOOL IsWindow(HWND hwnd);
// The application's pre-translation of a message: the dialog keys (Escape, Enter, F1) of the top
// window the message is for. TRUE when the message was taken.
BOOL AfxPreTranslateMessage(MSG* msg);
// The application's idle processing: nothing to do here; gives FALSE (no more idle time wanted).
BOOL AfxIdleProcessing(LONG count);

// The mouse position, in the coordinates of every window (windows all sit at the origin).
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);

// Icons of a module's resources; null when the module has none of that id.
HICON LoadIcon(HINSTANCE module, UINT id);

class CDataExchange;

class CWnd : public CCmdTarget {
public:
    CWnd();
    // Destroys the window when it is still there.
    ~CWnd() override;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The object attached to a window; a window without one gets a permanent object of its kind
    // (CButton, CEdit, CTreeCtrl, CProgressCtrl, CWnd).
    static CWnd* FromHandle(HWND hwnd);
    // Attaches this object to the dialog's control id. FALSE when there is no such control or this
    // object already has a window.
    BOOL SubclassDlgItem(UINT id, CWnd* parent);

    CWnd* GetDlgItem(int id) const;
    CWnd* GetParent() const;
    int GetDlgCtrlID() const;
    DWORD GetStyle() const;

    void SetWindowText(LPCTSTR text);
    void GetWindowText(CString& text) const;
    CString GetWindowTextString() const; // GetWindowText as a value
    void SetDlgItemText(int id, LPCTSTR text);
    int GetDlgItemText(int id, CString& text) const;
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;

    BOOL EnableWindow(BOOL enable = TRUE); // gives whether it was disabled before
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    CWnd* SetFocus();
    static CWnd* GetFocus();
    HICON SetIcon(HICON icon, BOOL bigIcon);
    HICON GetIcon(BOOL bigIcon) const;
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
    void CenterWindow(CWnd* alternateOwner = nullptr);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Moves the dialog data between the controls and the fields (DoDataExchange); control
    // notifications are ignored meanwhile.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    virtual BOOL DestroyWindow();

    // ---- The window of an ActiveX control (controlsite.h) ----
    // The control's object (borrowed), or null when the window holds no control.
    LPDISPATCH GetControlDispatch() const;
    // Late-bound calls on the control, as COleDispatchDriver makes them; a window that holds no
    // control makes no call.
    template <class... Args>
    void InvokeHelper(DISPID dispId, WORD wFlags, VARTYPE resultType, void* result,
                      DispatchParamTypes paramTypes, const Args&... args) {
        COleDispatchDriver driver(GetControlDispatch(), FALSE);
        driver.InvokeHelper(dispId, wFlags, resultType, result, paramTypes, args...);
    }
    void GetProperty(DISPID dispId, VARTYPE resultType, void* result) const;

    // Called for every message of the window.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    virtual void DoDataExchange(CDataExchange*) {}
    // A command or control notification; TRUE when handled.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // A WM_NOTIFY from a control; TRUE when handled. First offered to the control itself.
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A control's own notification sent back to it by its parent (reflection); TRUE when handled.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL OnHelpInfo(HELPINFO*) { return FALSE; }
    // The window kind's own handling of a message.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    friend class CDataExchange;
};

// Dialog data exchange: the transfer of one UpdateData.
class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    // The control of the dialog; null (and an ASSERT) when there is none.
    HWND PrepareCtrl(int id);
};

void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
void DDX_Text(CDataExchange* pDX, int id, CString& value);
void DDX_Check(CDataExchange* pDX, int id, BOOL& value);
// The radio group that starts at id (up to the next control that starts a group): the index of
// the checked one, -1 when none is; setting an index outside the group unchecks them all.
void DDX_Radio(CDataExchange* pDX, int id, int& value);

// The wait cursor: nothing to show here.
class CWaitCursor {
public:
    CWaitCursor() = default;
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

#pragma GCC visibility pop
