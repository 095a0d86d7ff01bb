// Common controls, headless: each works on the state its window record holds.
#pragma once

#include "ui/window.h"

#pragma GCC visibility push(default)

class CButton : public CWnd {
public:
    void SetCheck(int check);
    int GetCheck() const;
};

class CEdit : public CWnd {};
class CStatic : public CWnd {};

// A progress bar: a range, a position within it and a step. The position never leaves the range:
// StepIt holds at the upper end.
class CProgressCtrl : public CWnd {
public:
    void SetRange(short lower, short upper);
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    int SetPos(int position); // gives the previous position
    int GetPos() const;
    int SetStep(int step);
    int StepIt(); // gives the previous position
};

// A list of equally wide images cut from one bitmap of the resource library.
class CImageList {
public:
    CImageList() = default;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    // The bitmap of the resource handle cut into images cx pixels wide; FALSE when there is no
    // such bitmap.
    BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
    int GetImageCount() const { return m_count; }
    COLORREF GetMaskColor() const { return m_mask; }
    const BitmapResource* GetBitmap() const { return m_bitmap; }

private:
    const BitmapResource* m_bitmap = nullptr;
    int m_count = 0;
    COLORREF m_mask = 0;
};

// Tree items and their descriptions.
struct TreeItemRecord;
using HTREEITEM = TreeItemRecord*;
inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000));
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFF));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFE));

constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIS_SELECTED = 0x0002;
constexpr UINT TVIS_EXPANDED = 0x0020;
constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT index) {
    return index << 12;
}

// Hit-test results.
constexpr UINT TVHT_NOWHERE = 0x0001;
constexpr UINT TVHT_ONITEMICON = 0x0002;
constexpr UINT TVHT_ONITEMLABEL = 0x0004;
constexpr UINT TVHT_ONITEMINDENT = 0x0008;
constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
constexpr UINT TVHT_ONITEMSTATEICON = 0x0040;
constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;

constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;
constexpr UINT TVE_TOGGLE = 0x0003;

constexpr int TVSIL_NORMAL = 0;
constexpr int TVSIL_STATE = 2;

struct TVITEM {
    UINT mask = 0;
    HTREEITEM hItem = nullptr;
    UINT state = 0;
    UINT stateMask = 0;
    LPSTR pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    int iSelectedImage = 0;
    int cChildren = 0;
    LPARAM lParam = 0;
};

struct TVINSERTSTRUCT {
    HTREEITEM hParent = nullptr;
    HTREEITEM hInsertAfter = nullptr;
    TVITEM item;
};
using LPTVINSERTSTRUCT = TVINSERTSTRUCT*;

// A tree of items, each with a text, a state (selection, expansion, state image) and data. Items
// lie in rows of kItemHeight, one per visible item, indented by kIndent per level: the button, then
// the state image (when the tree has a state image list), then the label. The control shows
// kRowsShown rows from its first shown one; EnsureVisible scrolls an item into them, and positions
// are those in the control as it is scrolled.
class CTreeCtrl : public CWnd {
public:
    static constexpr int kItemHeight = 16;
    static constexpr int kIndent = 19;
    static constexpr int kStateImageWidth = 16;
    static constexpr int kCharWidth = 6;
    static constexpr int kRowsShown = 11; // the rows the control shows at once; the rest scroll

    HTREEITEM InsertItem(LPTVINSERTSTRUCT insert);
    HTREEITEM InsertItem(LPCTSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    BOOL DeleteAllItems();
    UINT GetCount() const;

    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    BOOL ItemHasChildren(HTREEITEM item) const;
    // The caret item (the tree's current item), or null.
    HTREEITEM GetSelectedItem() const;
    BOOL SelectItem(HTREEITEM item);

    CString GetItemText(HTREEITEM item) const;
    DWORD_PTR GetItemData(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    UINT GetItemState(HTREEITEM item, UINT mask) const;
    BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);

    BOOL Expand(HTREEITEM item, UINT code);
    BOOL EnsureVisible(HTREEITEM item);
    // The item at a point of the tree, with where on it the point lies.
    HTREEITEM HitTest(CPoint point, UINT* flags = nullptr) const;
    // The row of a visible item, or only its label; FALSE for an item that is not visible.
    BOOL GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const;

    CImageList* SetImageList(CImageList* list, int which);
    CImageList* GetImageList(int which) const;
};

#pragma GCC visibility pop
