/*
 * Runs buttons, progress bars and trees without a display, on the window record behind each
 * handle. Messages enter at ControlProc, which passes them on by control kind; a button or tree
 * then changes its state and reports to its parent through WM_COMMAND or WM_NOTIFY. Methods that
 * need the record look it up at each call and give a neutral result when the window is gone. Tree
 * geometry is not stored: hit tests, rectangles and scrolling each rebuild the list of visible
 * rows, so they agree on the row order.
 */
#include "ui/controls.h"

#include "ui/windowrecord.h"

#include <algorithm>

namespace {

bool IsButton(DialogControl kind) {
    return kind == DialogControl::PushButton || kind == DialogControl::DefPushButton ||
           kind == DialogControl::RadioButton || kind == DialogControl::AutoCheckBox;
}

// An automatic radio button: checked, and the others of its group unchecked.
void CheckRadioInGroup(HWND button) {
    std::vector<HWND>& siblings = button->parent->children;
    // The button must be among its parent's children, because the walk back begins by reading the
    // element found here.
    auto self = std::find(siblings.begin(), siblings.end(), button);
    auto first = self;
    // Goes back to the nearest control with WS_GROUP, which may be the button itself, or else to
    // the first child. If the first and fourth of five children carry WS_GROUP, a click on the
    // third covers children one to three.
    while (first != siblings.begin() && !((*first)->style & WS_GROUP)) {
        --first;
    }
    for (auto it = first; it != siblings.end(); ++it) {
        // The first control of the group usually carries WS_GROUP itself, so the flag ends the
        // group only from the second control on.
        if (it != first && ((*it)->style & WS_GROUP)) {
            break;
        }
        // Controls of other kinds may lie within the group and keep their check state.
        if ((*it)->control == DialogControl::RadioButton) {
            (*it)->check = *it == button ? BST_CHECKED : BST_UNCHECKED;
        }
    }
}

// Only BM_CLICK has an effect, and a disabled or hidden button ignores it. The check state changes
// before the parent is told, so a WM_COMMAND handler already reads the new value.
LRESULT ButtonProc(HWND hwnd, UINT message) {
    if (message != BM_CLICK || !hwnd->enabled || !hwnd->visible) {
        return 0;
    }
    if (hwnd->control == DialogControl::AutoCheckBox) {
        hwnd->check = hwnd->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    } else if (hwnd->control == DialogControl::RadioButton) {
        CheckRadioInGroup(hwnd);
    }
    return SendMessage(hwnd->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(hwnd->id), BN_CLICKED),
                       reinterpret_cast<LPARAM>(hwnd));
}

LRESULT Notify(HWND hwnd, UINT code) {
    // The header is a local variable, so the parent must not keep its address once the handler has
    // returned.
    NMHDR header{hwnd, static_cast<UINT_PTR>(hwnd->id), code};
    return SendMessage(hwnd->parent, WM_NOTIFY, static_cast<WPARAM>(hwnd->id),
                       reinterpret_cast<LPARAM>(&header));
}

LRESULT TreeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!hwnd->enabled) {
        return 0;
    }
    CTreeCtrl* tree = static_cast<CTreeCtrl*>(CWnd::FromHandle(hwnd));
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // Both halves of lParam are signed 16-bit values; without the casts a coordinate of -1
        // would arrive as 65535.
        const CPoint point(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        // The notification header has no room for a position, so the cursor is moved first for
        // handlers that ask where the click was.
        SetCursorPos(point.x, point.y);
        UINT flags = 0;
        HTREEITEM item = tree->HitTest(point, &flags);
        // A press acts on the item before it notifies, so an NM_CLICK handler sees the new
        // selection or expansion. Its answer is not used.
        if (message == WM_LBUTTONDOWN) {
            if (item && (flags & TVHT_ONITEMBUTTON)) {
                tree->Expand(item, TVE_TOGGLE);
            } else if (item && (flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON))) {
                tree->SelectItem(item);
            }
            Notify(hwnd, NM_CLICK);
        } else if (!Notify(hwnd, NM_DBLCLK) && item && (flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON))) {
            // For a double click the order is reversed: the parent is asked first, and a non-zero
            // answer to NM_DBLCLK suppresses this toggle.
            tree->Expand(item, TVE_TOGGLE);
        }
        return 0;
    }
    case WM_KEYDOWN: {
        // The key is only reported to the parent; the tree does not move its own selection.
        NMTVKEYDOWN key{{hwnd, static_cast<UINT_PTR>(hwnd->id), TVN_KEYDOWN}, static_cast<WORD>(wParam), 0};
        SendMessage(hwnd->parent, WM_NOTIFY, static_cast<WPARAM>(hwnd->id), reinterpret_cast<LPARAM>(&key));
        return 0;
    }
    default:
        return 0;
    }
}

// Null both for a window that is gone and for one whose record holds no tree, so callers need a
// single test.
TreeRecord* TreeOf(const CWnd* window) {
    return IsWindow(window->m_hWnd) ? window->m_hWnd->tree.get() : nullptr;
}

HWND__* RecordOf(const CWnd* window) {
    return IsWindow(window->m_hWnd) ? window->m_hWnd : nullptr;
}

// Adds rows in display order, each item directly before its children, and goes down only into
// expanded items. The item passed in gets no row, so the children of the hidden root start at
// level 0.
void CollectRows(TreeItemRecord& item, int level, std::vector<std::pair<TreeItemRecord*, int>>& rows) {
    for (auto& child : item.children) {
        rows.emplace_back(child.get(), level);
        if (child->state & TVIS_EXPANDED) {
            CollectRows(*child, level + 1, rows);
        }
    }
}

} // namespace

namespace ui_internal {

LRESULT ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(hwnd) || hwnd->kind != WindowKind::Control) {
        return 0;
    }
    if (IsButton(hwnd->control)) {
        return ButtonProc(hwnd, message);
    }
    if (hwnd->control == DialogControl::TreeView) {
        return TreeProc(hwnd, message, wParam, lParam);
    }
    return 0;
}

std::vector<std::pair<TreeItemRecord*, int>> VisibleRows(const TreeRecord& tree) {
    std::vector<std::pair<TreeItemRecord*, int>> rows;
    // The cast lets the rows hold pointers that can be handed out as HTREEITEM; the walk itself
    // changes nothing.
    CollectRows(const_cast<TreeItemRecord&>(tree.root), 0, rows);
    return rows;
}

} // namespace ui_internal

// ---- CButton ----

void CButton::SetCheck(int check) {
    if (HWND__* record = RecordOf(this)) {
        record->check = static_cast<UINT>(check);
    }
}

int CButton::GetCheck() const {
    const HWND__* record = RecordOf(this);
    return record ? static_cast<int>(record->check) : BST_UNCHECKED;
}

// ---- CProgressCtrl ----

void CProgressCtrl::SetRange(short lower, short upper) {
    SetRange32(lower, upper);
}

void CProgressCtrl::SetRange32(int lower, int upper) {
    if (HWND__* record = RecordOf(this)) {
        record->lower = lower;
        record->upper = upper;
        // A narrower range pulls the position in: 80 becomes 50 when the range changes to 0 to 50.
        // std::clamp needs an upper bound not below the lower one, which the inner max ensures; a
        // reversed range pins the position to lower.
        record->position = std::clamp(record->position, lower, std::max(lower, upper));
    }
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
    const HWND__* record = RecordOf(this);
    lower = record ? record->lower : 0;
    upper = record ? record->upper : 0;
}

int CProgressCtrl::SetPos(int position) {
    HWND__* record = RecordOf(this);
    if (!record) {
        return 0;
    }
    const int previous = record->position;
    // An out-of-range position is limited, not refused: 120 in a range of 0 to 100 is stored as
    // 100.
    record->position = std::clamp(position, record->lower, std::max(record->lower, record->upper));
    return previous;
}

int CProgressCtrl::GetPos() const {
    const HWND__* record = RecordOf(this);
    return record ? record->position : 0;
}

int CProgressCtrl::SetStep(int step) {
    HWND__* record = RecordOf(this);
    if (!record) {
        return 0;
    }
    const int previous = record->step;
    record->step = step;
    return previous;
}

int CProgressCtrl::StepIt() {
    const HWND__* record = RecordOf(this);
    // SetPos does the limiting, so from 95 a step of 10 in a range of 0 to 100 ends at 100 and
    // returns 95.
    return record ? SetPos(record->position + record->step) : 0;
}

// ---- CImageList ----

BOOL CImageList::Create(UINT bitmapId, int cx, int, COLORREF mask) {
    HINSTANCE module = AfxGetResourceHandle();
    const BitmapResource* bitmap = module ? LoadBitmapResource(module, bitmapId) : nullptr;
    // A width of zero or less is refused before the division below. A failed call leaves the
    // earlier bitmap and count in place.
    if (!bitmap || cx <= 0) {
        return FALSE;
    }
    m_bitmap = bitmap;
    // Integer division drops a partial image at the right edge: a bitmap 70 wide with cx 16 counts
    // 4 images.
    m_count = bitmap->width / cx;
    m_mask = mask;
    return TRUE;
}

// ---- CTreeCtrl ----

HTREEITEM CTreeCtrl::InsertItem(LPTVINSERTSTRUCT insert) {
    TreeRecord* tree = TreeOf(this);
    if (!tree || !insert) {
        return nullptr;
    }
    // TVI_ROOT is a marker value and must not be dereferenced. Top-level items get the hidden root
    // as parent, so an inserted item's parent is never null.
    TreeItemRecord* parent =
        insert->hParent == nullptr || insert->hParent == TVI_ROOT ? &tree->root : insert->hParent;
    auto item = std::make_unique<TreeItemRecord>();
    item->parent = parent;
    const TVITEM& description = insert->item;
    if (description.mask & TVIF_TEXT) {
        item->text = description.pszText ? description.pszText : "";
    }
    if (description.mask & TVIF_STATE) {
        item->state = description.state & description.stateMask;
    }
    if (description.mask & TVIF_PARAM) {
        item->data = static_cast<DWORD_PTR>(description.lParam);
    }
    // Taken before the pointer is moved into the sibling list. The record keeps its address when
    // that list grows or shifts, so the handle stays valid.
    HTREEITEM result = item.get();
    // Each item knows its place among its siblings, so that sibling steps take constant time; only
    // an insertion before the last sibling renumbers the siblings after it.
    auto& siblings = parent->children;
    // The markers are ruled out before after->parent is read. An item that belongs to another
    // parent counts as TVI_LAST. With three siblings and after at index 0, the new item gets index
    // 1 and the two behind it become 2 and 3.
    const HTREEITEM after = insert->hInsertAfter;
    std::size_t place = siblings.size();
    if (after == TVI_FIRST)
        place = 0;
    else if (after != TVI_LAST && after != nullptr && after->parent == parent)
        place = after->index + 1;
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(place), std::move(item));
    for (std::size_t index = place; index < siblings.size(); ++index)
        siblings[index]->index = index;
    return result;
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR text, HTREEITEM parent, HTREEITEM after) {
    TVINSERTSTRUCT insert;
    insert.hParent = parent;
    insert.hInsertAfter = after;
    // Only the text is marked as present, so state and data keep their defaults.
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<LPSTR>(text);
    return InsertItem(&insert);
}

BOOL CTreeCtrl::DeleteAllItems() {
    TreeRecord* tree = TreeOf(this);
    if (!tree) {
        return FALSE;
    }
    // This destroys the records at every level, so handles held by callers become invalid. The
    // caret is reset for the same reason.
    tree->root.children.clear();
    tree->caret = nullptr;
    return TRUE;
}

UINT CTreeCtrl::GetCount() const {
    const TreeRecord* tree = TreeOf(this);
    if (!tree) {
        return 0;
    }
    UINT count = 0;
    // A lambda cannot name itself, so it is passed to itself for the recursion. Items under
    // collapsed parents count too, unlike in VisibleRows.
    const auto countBelow = [&count](const TreeItemRecord& item, const auto& self) -> void {
        for (const auto& child : item.children) {
            ++count;
            self(*child, self);
        }
    };
    countBelow(tree->root, countBelow);
    return count;
}

HTREEITEM CTreeCtrl::GetRootItem() const {
    const TreeRecord* tree = TreeOf(this);
    return tree && !tree->root.children.empty() ? tree->root.children.front().get() : nullptr;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const {
    if (!item || item == TVI_ROOT) {
        return GetRootItem();
    }
    return item->children.empty() ? nullptr : item->children.front().get();
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
    if (!item || !item->parent) {
        return nullptr;
    }
    const auto& siblings = item->parent->children;
    return item->index + 1 < siblings.size() ? siblings[item->index + 1].get() : nullptr;
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const {
    const TreeRecord* tree = TreeOf(this);
    // The parent of a top-level item is the hidden root, which is not handed out; the caller gets
    // null instead.
    if (!tree || !item || item->parent == &tree->root) {
        return nullptr;
    }
    return item->parent;
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
    return item && !item->children.empty();
}

HTREEITEM CTreeCtrl::GetSelectedItem() const {
    const TreeRecord* tree = TreeOf(this);
    return tree ? tree->caret : nullptr;
}

BOOL CTreeCtrl::SelectItem(HTREEITEM item) {
    TreeRecord* tree = TreeOf(this);
    if (!tree) {
        return FALSE;
    }
    // The old caret loses its flag before the new one gets it, so selecting the same item again
    // leaves it selected. A null item clears the selection. The parent window is not notified
    // here.
    if (tree->caret) {
        tree->caret->state &= ~TVIS_SELECTED;
    }
    tree->caret = item;
    if (item) {
        item->state |= TVIS_SELECTED;
    }
    return TRUE;
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const {
    return item ? CString(item->text.c_str()) : CString();
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
    return item ? item->data : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
    if (!item) {
        return FALSE;
    }
    item->data = data;
    return TRUE;
}

UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const {
    return item ? item->state & mask : 0;
}

BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask) {
    if (!item) {
        return FALSE;
    }
    // Bits outside mask survive: state 0x1020 with mask 0xF000 and new state 0x2000 becomes
    // 0x2020, still expanded.
    item->state = (item->state & ~mask) | (state & mask);
    return TRUE;
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code) {
    if (!item || item->children.empty()) {
        return FALSE;
    }
    // Every other case collapses the item, including a toggle of an expanded one. The states of
    // its descendants stay as they are and show again on the next expansion.
    if (code == TVE_EXPAND || (code == TVE_TOGGLE && !(item->state & TVIS_EXPANDED))) {
        item->state |= TVIS_EXPANDED;
    } else {
        item->state &= ~TVIS_EXPANDED;
    }
    return TRUE;
}

namespace {

// The row at the top of the control: the first shown, or the last row when fewer are left.
std::size_t FirstShown(const TreeRecord& tree, std::size_t rows) {
    // The stored value is not adjusted when items collapse or are deleted, so it is limited on
    // reading: 12 with 5 rows left gives 4. Zero is handled apart because rows - 1 would wrap
    // around.
    return rows == 0 ? 0 : std::min(tree.firstShown, rows - 1);
}

} // namespace

BOOL CTreeCtrl::EnsureVisible(HTREEITEM item) {
    const TreeRecord* tree = TreeOf(this);
    if (!tree || !item) {
        return FALSE;
    }
    // An item below a collapsed ancestor has no row, so its ancestors are opened before the rows
    // are built. The item itself is not expanded.
    for (TreeItemRecord* parent = item->parent; parent && parent != &tree->root; parent = parent->parent) {
        parent->state |= TVIS_EXPANDED;
    }
    const auto rows = ui_internal::VisibleRows(*tree);
    const auto found =
        std::find_if(rows.begin(), rows.end(), [item](const auto& row) { return row.first == item; });
    if (found != rows.end()) {
        const auto row = static_cast<std::size_t>(found - rows.begin());
        TreeRecord& scrolled = *TreeOf(this);
        // Scrolls no further than needed. With rows 0 to 10 shown, row 15 gives 15 + 1 - 11 = 5
        // and lands on the bottom line; a row above the first shown one becomes the top line.
        if (row < scrolled.firstShown) {
            scrolled.firstShown = row;
        } else if (row >= scrolled.firstShown + kRowsShown) {
            scrolled.firstShown = row + 1 - kRowsShown;
        }
    }
    return TRUE;
}

HTREEITEM CTreeCtrl::HitTest(CPoint point, UINT* flags) const {
    UINT where = TVHT_NOWHERE;
    HTREEITEM hit = nullptr;
    // Negative y is excluded first, since integer division would turn -5 into row 0.
    if (const TreeRecord* tree = TreeOf(this); tree && point.y >= 0) {
        const auto rows = ui_internal::VisibleRows(*tree);
        const std::size_t row =
            FirstShown(*tree, rows.size()) + static_cast<std::size_t>(point.y / kItemHeight);
        if (row < rows.size()) {
            hit = rows[row].first;
            RECT label;
            GetItemRect(hit, &label, TRUE);
            // For level 1 with state images, indent is 38 and the label starts at 54: x below 19
            // is indent, 19 to 37 the button, 38 to 53 the state icon. Without state images the
            // label starts at 38 and the icon range is empty.
            const LONG indent = (rows[row].second + 1) * kIndent;
            if (point.x < indent - kIndent) {
                where = TVHT_ONITEMINDENT;
            } else if (point.x < indent) {
                where = TVHT_ONITEMBUTTON;
            } else if (point.x < label.left) {
                where = TVHT_ONITEMSTATEICON;
            } else if (point.x < label.right) {
                where = TVHT_ONITEMLABEL;
            } else {
                where = TVHT_ONITEMRIGHT;
            }
        }
    }
    if (flags) {
        *flags = where;
    }
    return hit;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const {
    const TreeRecord* tree = TreeOf(this);
    if (!tree || !item || !rect) {
        return FALSE;
    }
    const auto rows = ui_internal::VisibleRows(*tree);
    const auto found =
        std::find_if(rows.begin(), rows.end(), [item](const auto& row) { return row.first == item; });
    if (found == rows.end()) {
        return FALSE;
    }
    // Measured from the top row shown, in signed arithmetic: row 2 with row 5 at the top gives
    // -48. An item that is scrolled out of view still gets a rectangle and TRUE.
    const LONG top =
        (static_cast<LONG>(found - rows.begin()) - static_cast<LONG>(FirstShown(*tree, rows.size()))) *
        kItemHeight;
    const LONG left = (found->second + 1) * kIndent + (tree->stateImages ? kStateImageWidth : 0);
    // The width comes from a fixed character width, not from a font: five characters give 5 * 6 +
    // 4 = 34.
    const LONG width = static_cast<LONG>(item->text.size()) * kCharWidth + 4;
    *rect = textOnly ? RECT{left, top, left + width, top + kItemHeight}
                     : RECT{0, top, left + width, top + kItemHeight};
    return TRUE;
}

CImageList* CTreeCtrl::SetImageList(CImageList* list, int which) {
    TreeRecord* tree = TreeOf(this);
    if (!tree) {
        return nullptr;
    }
    // Any value other than TVSIL_STATE means the normal list. The tree stores just the pointer, so
    // the list must outlive its use here. Setting a state list also moves the labels 16 to the
    // right in GetItemRect and HitTest.
    CImageList*& slot = which == TVSIL_STATE ? tree->stateImages : tree->normalImages;
    CImageList* previous = slot;
    slot = list;
    return previous;
}

CImageList* CTreeCtrl::GetImageList(int which) const {
    const TreeRecord* tree = TreeOf(this);
    return tree ? (which == TVSIL_STATE ? tree->stateImages : tree->normalImages) : nullptr;
}
