// What a user does with the windows, and what a user sees of them: the means of a UiDriver.
//
// Actions are input: a click or a key is posted to the window's queue and handled when the
// program next takes its messages; typing into a field changes the field at once (and the field
// tells its dialog). Each action gives false, doing nothing, when the control is not there, not
// visible or not enabled, as a user could not reach it either.
#pragma once

#include "ui/controls.h"

#include <optional>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace ui {

// The window the user works in: the newest visible and enabled top-level window, or null.
CWnd* ActiveWindow();

// Types text into an edit control (replacing what it held).
bool SetField(CWnd& dialog, int id, const std::string& text);
// Clicks a button: a push button commands, a check box toggles, a radio button is chosen.
bool Click(CWnd& dialog, int id);
// Presses a key with the focus on a control (or on the dialog with id 0).
bool PressKey(CWnd& dialog, int id, UINT key);

// Where on a tree item the user acts.
enum class TreeAction { ClickStateIcon, ClickLabel, DoubleClickStateIcon, DoubleClickLabel, SpaceKey };
// Acts on the tree item named by its path of texts from the top ("Logical View/Signals"). The
// item is first brought into view (its ancestors expanded); the space key first selects it.
bool ActOnTreeItem(CWnd& dialog, int treeId, const std::string& path, TreeAction action);
// The same on the item itself (a row of TreeRows), whatever the texts of its siblings.
bool ActOnTreeItem(CWnd& dialog, int treeId, HTREEITEM item, TreeAction action);
HTREEITEM FindTreeItem(CTreeCtrl& tree, const std::string& path);

// What the user sees.
std::string Caption(CWnd& window);
std::optional<std::string> Text(CWnd& dialog, int id);
bool IsChecked(CWnd& dialog, int id);
bool IsEnabled(CWnd& dialog, int id);
struct Progress {
    int lower = 0;
    int upper = 0;
    int position = 0;
};
std::optional<Progress> ProgressOf(CWnd& dialog, int id);
// The tree's items, depth first: path and state-image index.
struct TreeRow {
    std::string path;
    UINT stateImage;
    int level = 0;            // 0 for a top-level item
    HTREEITEM item = nullptr; // the item itself: paths of items with the same texts are the same
};
std::vector<TreeRow> TreeRows(CWnd& dialog, int treeId);

} // namespace ui

#pragma GCC visibility pop
