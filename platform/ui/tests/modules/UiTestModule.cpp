// Resources for the window layer's tests: one dialog with a control of every kind, and dialogs
// that host ActiveX controls.
#include "win/resource.h"

#include <iterator>

namespace {

using enum DialogControl;
// WS_GROUP on 11 opens the radio group and on 14 starts the next, so 11, 12 and 13 are the choices
// 0, 1 and 2. Ids 1 and 2 are IDOK and IDCANCEL, which CDialog::OnCommand handles.
constexpr DialogItemTemplate kItems[] = {
    {10, Edit, "", 10, 10, 100, 13, WS_BORDER | WS_TABSTOP},
    {11, RadioButton, "One", 10, 30, 50, 10, WS_GROUP | WS_TABSTOP},
    {12, RadioButton, "Two", 10, 40, 50, 10, 0},
    {13, RadioButton, "Three", 10, 50, 50, 10, 0},
    {14, AutoCheckBox, "Check", 10, 60, 50, 10, WS_GROUP | WS_TABSTOP},
    {15, PushButton, "Action", 10, 70, 50, 14, WS_TABSTOP},
    {16, TreeView, "", 70, 10, 100, 100, WS_BORDER},
    {17, ProgressBar, "", 10, 90, 100, 10, 0},
    {18, Label, "", 10, 100, 100, 8, 0},
    {1, DefPushButton, "OK", 10, 120, 50, 14, WS_GROUP | WS_TABSTOP},
    {2, PushButton, "Cancel", 70, 120, 50, 14, WS_TABSTOP},
};
// The count is taken from the table, so a new row needs no change here.
constexpr DialogTemplate kDialog{
    "Test Dialog", "MS Sans Serif",  8, 200, 140, WS_POPUP | WS_CAPTION | DS_MODALFRAME,
    kItems,        std::size(kItems)};
// clang-format off
constexpr DialogItemTemplate kControlItems[] = {
    {20, ActiveX, "{0F0F0F0F-1111-2222-3333-444455556666}", 10, 10, 100, 60, 0},
};
// Hosts the class that ControlSiteTests.cpp registers as kClassId, so it can be created only while
// that registration stands.
constexpr DialogTemplate kControlDialog{"Control Host", "MS Sans Serif", 8, 120, 80, WS_POPUP,
                                        kControlItems, std::size(kControlItems)};
// The tests register no factory for this class, so creating template 102 has to fail.
constexpr DialogItemTemplate kUnknownControlItems[] = {
    {20, ActiveX, "{0F0F0F0F-0000-0000-0000-000000000000}", 10, 10, 100, 60, 0},
};
constexpr DialogTemplate kUnknownControlDialog{"Control Host", "MS Sans Serif", 8, 120, 80, WS_POPUP,
                                               kUnknownControlItems, std::size(kUnknownControlItems)};
// clang-format on
constexpr ResourceEntry kEntries[] = {{RT_DIALOG, 100, &kDialog, sizeof kDialog},
                                      {RT_DIALOG, 101, &kControlDialog, sizeof kControlDialog},
                                      {RT_DIALOG, 102, &kUnknownControlDialog, sizeof kUnknownControlDialog}};
constexpr ResourceDirectory kDirectory{kEntries, std::size(kEntries)};

} // namespace

// C linkage and default visibility keep the plain name exported, so it can be looked up in the
// loaded module. The result points into the module and holds only while that stays loaded.
extern "C" __attribute__((visibility("default"))) const ResourceDirectory* VhyResourceDirectory() {
    return &kDirectory;
}
