// The check state of a package in the package tree, and the publish state of a publisher.
#pragma once

enum SelectionState {
    Unselected = 0,
    Selected = 1,
    SelectedPartly = 2,
    UnselectedPartly = 3,
};
