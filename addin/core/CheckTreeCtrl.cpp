/*
 * Keeps a check state in the state image bits of tree items and carries the user's changes up to
 * the ancestors. Clicks, double clicks and the space bar arrive through OnChildNotify and end in
 * SetItemSelection, the one place that writes a state after insertion and moves the item between
 * its parent's counts. UpdateParentState reads those counts, so they must be right before it runs.
 * A state joins two facts: the item's own choice and whether its children agree with it.
 */
#include "core/CheckTreeCtrl.h"

#include "resources/ResourceIds.h"

namespace {

constexpr int kStateImageWidth = 16;
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Tells the item's own choice apart from its children: UnselectedPartly is not chosen itself,
// though something below it differs.
bool IsSelectedState(SelectionState state) {
    return state == Selected || state == SelectedPartly;
}

} // namespace

CCheckTreeCtrl::CCheckTreeCtrl() {
    m_stateImages.Create(IDB_CHECK_STATES, kStateImageWidth, 1, kWhite);
}

void CCheckTreeCtrl::SetStateImageList() {
    SetImageList(&m_stateImages, TVSIL_STATE);
}

HTREEITEM CCheckTreeCtrl::InsertItem(LPTVINSERTSTRUCT insert, BOOL selected) {
    // Without this flag the control would ignore the state set below. The caller's structure is
    // changed, and state bits it held are replaced.
    insert->item.mask |= TVIF_STATE;
    insert->item.state = INDEXTOSTATEIMAGEMASK((selected ? Selected : Unselected) + 1);
    insert->item.stateMask = TVIS_STATEIMAGEMASK;
    HTREEITEM item = CTreeCtrl::InsertItem(insert);
    if (item) {
        m_childStates.erase(item); // a new item has no children, whoever had its handle before
        CountChild(item, selected ? Selected : Unselected, 1);
    }
    if (item && item != GetRootItem()) {
        UpdateParentState(item);
    }
    return item;
}

void CCheckTreeCtrl::CountChild(HTREEITEM item, SelectionState state, int change) {
    HTREEITEM parent = GetParentItem(item);
    if (!parent) {
        return;
    }
    ChildStates& children = m_childStates[parent];
    children.count += change;
    // A partly chosen child is in count alone. Going from Selected to SelectedPartly thus leaves
    // count as it was and lowers selected by one, which is enough to make a Selected parent partly
    // chosen.
    children.selected += state == Selected ? change : 0;
    children.unselected += state == Unselected ? change : 0;
}

SelectionState CCheckTreeCtrl::GetItemSelection(HTREEITEM item) const {
    const UINT image = GetItemState(item, TVIS_STATEIMAGEMASK) >> 12;
    // Image 0 means no state image, so states are stored one higher, and an item without an image
    // reads as Unselected.
    return image == 0 ? Unselected : static_cast<SelectionState>(image - 1);
}

BOOL CCheckTreeCtrl::SetItemSelection(HTREEITEM item, SelectionState state) {
    if (GetItemData(item) == 0 && IsSelectedState(state)) {
        return TRUE; // a package the host has not loaded is never published
    }
    // The old state is read from the item itself, so the counts must move before SetItemState
    // overwrites it; an unchanged state leaves them alone.
    if (const SelectionState before = GetItemSelection(item); before != state) {
        CountChild(item, before, -1);
        CountChild(item, state, 1);
    }
    SetItemState(item, INDEXTOSTATEIMAGEMASK(state + 1), TVIS_STATEIMAGEMASK);
    RECT rect;
    if (GetItemRect(item, &rect, FALSE)) {
        InvalidateRect(&rect);
    }
    return TRUE;
}

int CCheckTreeCtrl::ChildrenSummary(HTREEITEM first) const {
    if (!first) {
        return 3;
    }
    bool someUnselected = false;
    bool someNot = false;
    for (HTREEITEM item = first; item; item = GetNextSiblingItem(item)) {
        (GetItemSelection(item) == Unselected ? someUnselected : someNot) = true;
    }
    return !someNot ? 0 : someUnselected ? 1 : 2;
}

void CCheckTreeCtrl::UpdateParentState(HTREEITEM item) {
    HTREEITEM parent = GetParentItem(item);
    if (!parent) {
        return;
    }
    // A scan of the children in tree order keeps their common state until a partly chosen child or
    // a child that differs ends it: it ends in Selected only when every child is Selected, in
    // Unselected only when every child is Unselected. The parent keeps its own choice and is marked
    // partly chosen unless the scan ends in that same choice, so the counts of the children tell
    // the outcome without the scan.
    const ChildStates& children = m_childStates[parent];
    SelectionState result;
    if (IsSelectedState(GetItemSelection(parent))) {
        result = children.selected == children.count ? Selected : SelectedPartly;
    } else {
        result = children.unselected == children.count ? Unselected : UnselectedPartly;
    }
    SetItemSelection(parent, result);
    if (parent != GetRootItem()) {
        UpdateParentState(parent);
    }
}

void CCheckTreeCtrl::GetSelectedItems(CPtrList& items) const {
    if (GetRootItem()) {
        items.RemoveAll();
    }
    CollectSelected(GetRootItem(), items);
}

void CCheckTreeCtrl::CollectSelected(HTREEITEM first, CPtrList& items) const {
    for (HTREEITEM item = first; item; item = GetNextSiblingItem(item)) {
        const SelectionState state = GetItemSelection(item);
        // An UnselectedPartly item is entered for what is chosen below it but is not added itself.
        // SelectedPartly A with children B Selected and C Unselected gives B, then A.
        if (state != Unselected && ItemHasChildren(item)) {
            CollectSelected(GetChildItem(item), items);
        }
        if (IsSelectedState(state)) {
            items.AddTail(item);
        }
    }
}

BOOL CCheckTreeCtrl::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
    if (message != WM_NOTIFY) {
        return FALSE;
    }
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    *result = 0;
    switch (header->code) {
    case NM_CLICK:
        return OnClick();
    case NM_DBLCLK:
        *result = 1; // never expands or collapses
        return OnDblClick();
    case TVN_KEYDOWN:
        return OnKeyDown(*reinterpret_cast<const NMTVKEYDOWN*>(lParam));
    default:
        return FALSE;
    }
}

HTREEITEM CCheckTreeCtrl::StateIconHit() const {
    CPoint point;
    GetCursorPos(&point);
    UINT flags = 0;
    HTREEITEM item = HitTest(point, &flags);
    return flags & TVHT_ONITEMSTATEICON ? item : nullptr;
}

BOOL CCheckTreeCtrl::OnClick() {
    if (HTREEITEM item = StateIconHit()) {
        ToggleItem(item);
    }
    return FALSE; // the tree's own handling goes on
}

BOOL CCheckTreeCtrl::OnKeyDown(const NMTVKEYDOWN& key) {
    if (key.wVKey == VK_SPACE) {
        if (HTREEITEM item = GetSelectedItem()) {
            ToggleItem(item);
        }
    }
    return FALSE;
}

BOOL CCheckTreeCtrl::OnDblClick() {
    if (HTREEITEM item = StateIconHit()) {
        // Windows sends NM_CLICK for the first click, so OnClick has already toggled the item; the
        // choice read here is the new one, and it is spread over the whole branch.
        const SelectionState choice = IsSelectedState(GetItemSelection(item)) ? Selected : Unselected;
        SetSubtreeSelection(GetChildItem(item), choice);
        SetItemSelection(item, choice);
        UpdateParentState(item);
    }
    return TRUE;
}

// Only the item's own choice turns, its children keep theirs: an Unselected item over Unselected
// children gets the summary 0 and becomes SelectedPartly, a leaf gets 3 and becomes Selected.
void CCheckTreeCtrl::ToggleItem(HTREEITEM item) {
    const int children = ChildrenSummary(GetChildItem(item));
    SelectionState state;
    if (IsSelectedState(GetItemSelection(item))) {
        state = children == 1 || children == 2 ? UnselectedPartly : Unselected;
    } else {
        state = children == 2 || children == 3 ? Selected : SelectedPartly;
    }
    SetItemSelection(item, state);
    if (item != GetRootItem()) {
        UpdateParentState(item);
    }
}

// A leaf passes null and ends the recursion. Items without data stay as they are when the state is
// Selected, since SetItemSelection ignores the request.
void CCheckTreeCtrl::SetSubtreeSelection(HTREEITEM first, SelectionState state) {
    for (HTREEITEM item = first; item; item = GetNextSiblingItem(item)) {
        SetSubtreeSelection(GetChildItem(item), state);
        SetItemSelection(item, state);
    }
}
