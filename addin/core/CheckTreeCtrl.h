// The package tree of the main dialog: a tree whose items carry a check state (SelectionState) as
// their state image, changed by clicks on the image, double clicks on it and the space bar, and
// kept consistent up the tree. An item's data is its package's publisher; an item without one
// can never be selected.
#pragma once

#include "core/SelectionState.h"
#include "ui/ui.h"

#include <unordered_map>

class CCheckTreeCtrl : public CTreeCtrl {
public:
    // Loads the state images (bitmap 130, 16 pixels wide, white mask).
    CCheckTreeCtrl();

    // Gives the tree its state images.
    void SetStateImageList();

    // Inserts an item Selected or Unselected and brings its ancestors up to date.
    HTREEITEM InsertItem(LPTVINSERTSTRUCT insert, BOOL selected);
    SelectionState GetItemSelection(HTREEITEM item) const;
    // Refuses Selected and SelectedPartly for an item without a publisher; always TRUE.
    BOOL SetItemSelection(HTREEITEM item, SelectionState state);
    // For a chain of siblings: 3 none, 0 all Unselected, 1 some Unselected and some not, 2 none
    // Unselected.
    int ChildrenSummary(HTREEITEM first) const;
    // Recomputes the state of the item's parent from its children and its own choice, upwards.
    virtual void UpdateParentState(HTREEITEM item);
    // Every Selected or SelectedPartly item, each one's selected descendants before it.
    void GetSelectedItems(CPtrList& items) const;

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnClick();
    BOOL OnDblClick();
    BOOL OnKeyDown(const NMTVKEYDOWN& key);

private:
    // What a click on the item's state image does.
    void ToggleItem(HTREEITEM item);
    void SetSubtreeSelection(HTREEITEM first, SelectionState state);
    void CollectSelected(HTREEITEM first, CPtrList& items) const;
    HTREEITEM StateIconHit() const;
    // Counts the item as a child of its parent in the state, or takes it out of that count.
    void CountChild(HTREEITEM item, SelectionState state, int change);

    CImageList m_stateImages;
    // The states of each parent's children, kept as they change: a parent's state follows from
    // them without a walk over its children, however many siblings they are.
    struct ChildStates {
        int count = 0;
        int selected = 0;
        int unselected = 0;
    };
    std::unordered_map<HTREEITEM, ChildStates> m_childStates;
};
