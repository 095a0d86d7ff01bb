/*
 * Acts on the windows as a user would and reads back what they show. Actions on a control first
 * ask Reachable for it; clicks and keys then go into the message queue and take effect only when
 * the program dispatches them, while SetField changes the text at once. The reading functions look
 * the control up without that check, so they also report on hidden and disabled controls. TreeRows
 * and FindTreeItem share one path format, so a path from the one can be given to the other.
 */
#include "ui/useractions.h"

#include "ui/windowrecord.h"

#include <string_view>

namespace ui {
namespace {

// The control a user can reach, or null.
HWND Reachable(CWnd& dialog, int id) {
    // A disabled dialog puts all its controls out of reach, even those whose own enabled flag is
    // still set.
    HWND control = ui_internal::FindControl(dialog.m_hWnd, id);
    return control && control->enabled && control->visible && dialog.IsWindowEnabled() ? control : nullptr;
}

// Adds each item before its children, so the rows come out depth first. The state-image index sits
// in bits 12 to 15 of the item state: 0x2000 shifted right by 12 gives 2.
void CollectRows(CTreeCtrl& tree, HTREEITEM first, const std::string& prefix, int level,
                 std::vector<TreeRow>& rows) {
    for (HTREEITEM item = first; item; item = tree.GetNextSiblingItem(item)) {
        const std::string path = prefix + static_cast<LPCTSTR>(tree.GetItemText(item));
        rows.push_back({path, tree.GetItemState(item, TVIS_STATEIMAGEMASK) >> 12, level, item});
        CollectRows(tree, tree.GetChildItem(item), path + "/", level + 1, rows);
    }
}

} // namespace

CWnd* ActiveWindow() {
    const auto& windows = ui_internal::TopLevelWindows();
    // New dialogs are appended to the list, so the newest is found by searching from the back.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if ((*it)->visible && (*it)->enabled) {
            return CWnd::FromHandle(*it);
        }
    }
    return nullptr;
}

bool SetField(CWnd& dialog, int id, const std::string& text) {
    HWND control = Reachable(dialog, id);
    if (!control || control->control != DialogControl::Edit) {
        return false;
    }
    // The edit notifies its dialog within this call, not through the queue. Text equal to the old
    // one sends no notification but still counts as success.
    CWnd::FromHandle(control)->SetWindowText(text.c_str());
    return true;
}

bool Click(CWnd& dialog, int id) {
    HWND control = Reachable(dialog, id);
    // True means that the click is queued, not that the button has acted on it.
    return control && PostMessage(control, BM_CLICK, 0, 0);
}

bool PressKey(CWnd& dialog, int id, UINT key) {
    // Id 0 does not go through Reachable, so the dialog's enabled state is tested separately
    // below.
    HWND target = id == 0 ? dialog.m_hWnd : Reachable(dialog, id);
    if (!target || !dialog.IsWindowEnabled()) {
        return false;
    }
    CWnd::FromHandle(target)->SetFocus();
    return PostMessage(target, WM_KEYDOWN, key, 0);
}

// The item whose path (the texts from the top joined by '/') is the given one; names may hold '/'
// themselves, so each level takes the item whose text begins the rest of the path.
HTREEITEM FindTreeItem(CTreeCtrl& tree, HTREEITEM first, std::string_view path) {
    for (HTREEITEM item = first; item; item = tree.GetNextSiblingItem(item)) {
        const CString itemText = tree.GetItemText(item);
        const std::string_view text = itemText.View();
        if (!path.starts_with(text))
            continue;
        if (path.size() == text.size())
            return item;
        if (path[text.size()] != '/')
            continue;
        // A failed search below one item does not end the loop. With the siblings "A" and "A/B",
        // the path "A/B" first looks for "B" under "A"; if it is not there, the loop goes on and
        // matches the second sibling as a whole.
        if (HTREEITEM found = FindTreeItem(tree, tree.GetChildItem(item), path.substr(text.size() + 1)))
            return found;
    }
    return nullptr;
}

HTREEITEM FindTreeItem(CTreeCtrl& tree, const std::string& path) {
    return FindTreeItem(tree, tree.GetRootItem(), path);
}

bool ActOnTreeItem(CWnd& dialog, int treeId, const std::string& path, TreeAction action) {
    HWND control = Reachable(dialog, treeId);
    CTreeCtrl* tree = control ? dynamic_cast<CTreeCtrl*>(CWnd::FromHandle(control)) : nullptr;
    HTREEITEM item = tree ? FindTreeItem(*tree, path) : nullptr;
    return item && ActOnTreeItem(dialog, treeId, item, action);
}

bool ActOnTreeItem(CWnd& dialog, int treeId, HTREEITEM item, TreeAction action) {
    HWND control = Reachable(dialog, treeId);
    CTreeCtrl* tree = control ? dynamic_cast<CTreeCtrl*>(CWnd::FromHandle(control)) : nullptr;
    if (!tree || !item) {
        return false;
    }
    // An item under a collapsed ancestor has no place on screen to click on, so this comes before
    // GetItemRect.
    tree->EnsureVisible(item);
    if (action == TreeAction::SpaceKey) {
        tree->SelectItem(item);
        return PressKey(dialog, treeId, VK_SPACE);
    }
    RECT label;
    tree->GetItemRect(item, &label, TRUE);
    const bool onIcon = action == TreeAction::ClickStateIcon || action == TreeAction::DoubleClickStateIcon;
    // The state icon lies left of the label. If the label began at 40 and the icon were 16 wide, x
    // would be 32 for the middle of the icon and 41 for the label.
    const LONG x = onIcon ? label.left - CTreeCtrl::kStateImageWidth / 2 : label.left + 1;
    const LONG y = label.top + CTreeCtrl::kItemHeight / 2;
    const bool twice = action == TreeAction::DoubleClickStateIcon || action == TreeAction::DoubleClickLabel;
    const LPARAM point = MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
    return PostMessage(control, twice ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, 0, point);
}

std::string Caption(CWnd& window) {
    return static_cast<LPCTSTR>(window.GetWindowTextString());
}

std::optional<std::string> Text(CWnd& dialog, int id) {
    HWND control = ui_internal::FindControl(dialog.m_hWnd, id);
    // No value means that there is no such control; an empty field gives an empty string.
    return control ? std::optional<std::string>(control->text) : std::nullopt;
}

bool IsChecked(CWnd& dialog, int id) {
    return dialog.IsDlgButtonChecked(id) == BST_CHECKED;
}

bool IsEnabled(CWnd& dialog, int id) {
    HWND control = ui_internal::FindControl(dialog.m_hWnd, id);
    // Looks at the control's own flag only, so a control in a disabled dialog can still be
    // reported as enabled.
    return control && control->enabled;
}

std::optional<Progress> ProgressOf(CWnd& dialog, int id) {
    HWND control = ui_internal::FindControl(dialog.m_hWnd, id);
    if (!control || control->control != DialogControl::ProgressBar) {
        return std::nullopt;
    }
    return Progress{control->lower, control->upper, control->position};
}

std::vector<TreeRow> TreeRows(CWnd& dialog, int treeId) {
    std::vector<TreeRow> rows;
    HWND control = ui_internal::FindControl(dialog.m_hWnd, treeId);
    if (CTreeCtrl* tree = control ? dynamic_cast<CTreeCtrl*>(CWnd::FromHandle(control)) : nullptr) {
        CollectRows(*tree, tree->GetRootItem(), "", 0, rows);
    }
    return rows;
}

} // namespace ui
