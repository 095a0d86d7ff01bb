// Inside the window layer: the record behind every HWND and the tree items of tree controls.
#pragma once

#include "ui/controls.h"

#include <memory>
#include <string>
#include <vector>

struct TreeItemRecord {
    std::string text;
    UINT state = 0;
    DWORD_PTR data = 0;
    TreeItemRecord* parent = nullptr;
    std::size_t index = 0; // the item's place among its parent's children
    std::vector<std::unique_ptr<TreeItemRecord>> children;
};

struct TreeRecord {
    TreeItemRecord root; // its children are the top-level items
    TreeItemRecord* caret = nullptr;
    CImageList* stateImages = nullptr;
    CImageList* normalImages = nullptr;
    std::size_t firstShown = 0; // the visible row at the top of the control (it scrolls)
};

// The kind of a top-level window; controls take their kind from the template.
enum class WindowKind { Dialog, Control };

struct HWND__ {
    WindowKind kind = WindowKind::Dialog;
    DialogControl control = DialogControl::Label;
    HWND parent = nullptr;
    int id = -1;
    std::string text;
    DWORD style = 0;
    bool enabled = true;
    bool visible = true;
    UINT check = BST_UNCHECKED;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    // Progress bars.
    int lower = 0, upper = 100, position = 0, step = 10;
    std::unique_ptr<TreeRecord> tree;
    IDispatch* activeX = nullptr; // an ActiveX control's own object, one reference held
    std::vector<HWND> children;
    CWnd* object = nullptr;          // the attached object
    std::unique_ptr<CWnd> permanent; // the object made for a window nobody attached to
};

namespace ui_internal {

// A new window record: a dialog from a template (with its controls), owned by the layer until
// DestroyWindowRecord; null when an ActiveX control of the template cannot be created.
HWND CreateDialogRecord(const DialogTemplate& dialogTemplate, HWND parent);
void DestroyWindowRecord(HWND hwnd);
// The control kind's own handling of a message (buttons, edits, trees, dialogs).
LRESULT ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The control of a dialog by id, or null.
HWND FindControl(HWND dialog, int id);
// Notifications to a window are ignored while it moves its dialog data.
bool NotificationsLockedOut(HWND hwnd);
void LockOutNotifications(HWND hwnd);
// The top-level windows in the order they were created.
const std::vector<HWND>& TopLevelWindows();
HWND FocusWindow();
void SetFocusWindow(HWND hwnd);
// The visible items of a tree in row order, with their levels.
std::vector<std::pair<TreeItemRecord*, int>> VisibleRows(const TreeRecord& tree);

} // namespace ui_internal
