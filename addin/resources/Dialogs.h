// The dialog templates of the resource library, with their controls.
#pragma once

#include "resources/ResourceIds.h"
#include "win/resource.h"

#include <iterator>

namespace resources {

// Tables of data, laid out by hand.
// clang-format off

constexpr int kNoId = -1;
// The values of Win32's IDOK and IDCANCEL, so Enter and Esc reach these buttons by the dialog
// manager's own rules. The main dialog gives kOk to Publish and kCancel to Close.
constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr char kFont[] = "MS Sans Serif";
// Shared by the four templates. Those meant to open centred add DS_CENTER, and the two option
// dialogs also add DS_CONTEXTHELP for the question mark in the title bar.
constexpr std::uint32_t kFrame = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr std::uint32_t kTree = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_BORDER;
using enum DialogControl;

// 129: the main dialog.
inline constexpr DialogItemTemplate kMainDialogItems[] = {
    {kNoId, Label, "Packages:", 7, 7, 35, 8, 0},
    {IDC_PACKAGE_TREE, TreeView, "", 7, 17, 104, 117, kTree | WS_TABSTOP},
    {kNoId, GroupBox, "Level of detail", 118, 14, 203, 50, 0},
    {IDC_DETAIL_BASIC, RadioButton, "&Basic", 126, 26, 37, 10, WS_GROUP | WS_TABSTOP},
    {IDC_DETAIL_INTERMEDIATE, RadioButton, "&Intermediate", 126, 37, 59, 10, 0},
    {IDC_DETAIL_FULL, RadioButton, "&Full", 126, 48, 31, 10, 0},
    {kNoId, GroupBox, "HTML root file name", 118, 68, 203, 50, WS_GROUP},
    {IDC_ROOT_FILE_NAME, Edit, "", 128, 83, 170, 13, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP},
    {IDC_BROWSE, PushButton, "...", 298, 83, 13, 13, WS_TABSTOP},
    {IDC_ELAPSED, Label, "", 129, 101, 153, 8, 0},
    {IDC_PRINT_INHERITED, AutoCheckBox, "I&nclude inherited items", 118, 125, 89, 10, WS_TABSTOP},
    {IDC_DIAGRAM_OPTIONS, PushButton, "&Diagram Options...", 7, 144, 82, 14, WS_TABSTOP},
    {kOk, DefPushButton, "&Publish", 163, 144, 50, 14, WS_TABSTOP},
    {IDC_VIEW, PushButton, "&View", 217, 144, 50, 14, WS_TABSTOP},
    {kCancel, PushButton, "Close", 271, 144, 50, 14, WS_TABSTOP},
};
// After the font come its point size, 8, then width and height in dialog units, which scale with
// that font. The right-hand column ends at 321 (118 + 203, and 271 + 50 for Close), so a wider
// control needs a wider dialog. The item order matters: WS_GROUP on Basic opens the radio group,
// and the next WS_GROUP, on the root file name box, closes it.
inline constexpr DialogTemplate kMainDialog{"Orvane Veskel Halcyne Plexivo", kFont, 8, 329, 165,
                                            kFrame | DS_CENTER | DS_CONTEXTHELP,
                                            kMainDialogItems, std::size(kMainDialogItems)};

// 131: the Diagram Options dialog.
inline constexpr DialogItemTemplate kDiagramOptionsItems[] = {
    {kNoId, GroupBox, "Publish diagrams as", 7, 7, 152, 71, 0},
    {IDC_DIAGRAMS_NONE, RadioButton, "&Don't publish diagrams", 16, 21, 92, 10, WS_GROUP | WS_TABSTOP},
    {IDC_DIAGRAMS_BMP, RadioButton, "&Windows Bitmaps", 16, 34, 77, 10, 0},
    {IDC_DIAGRAMS_PNG, RadioButton, "&Portable Network Graphics (PNG)", 16, 47, 128, 10, 0},
    {IDC_DIAGRAMS_JPEG, RadioButton, "&JPEG", 16, 60, 39, 10, 0},
    {kOk, DefPushButton, "OK", 55, 87, 50, 14, WS_GROUP | WS_TABSTOP},
    {kCancel, PushButton, "Cancel", 109, 87, 50, 14, WS_TABSTOP},
};
// WS_GROUP on OK ends the radio group begun at "Don't publish diagrams", so the arrow keys stay
// among the four choices.
inline constexpr DialogTemplate kDiagramOptions{"Diagram Options", kFont, 8, 167, 109,
                                                kFrame | DS_CENTER | DS_CONTEXTHELP,
                                                kDiagramOptionsItems, std::size(kDiagramOptionsItems)};

// 133: the progress dialog of a publish run.
inline constexpr DialogItemTemplate kProgressItems[] = {
    {IDC_STATUS, Label, "", 11, 6, 175, 33, 0},
    {IDC_ELAPSED, Label, "", 11, 46, 173, 8, 0},
    {IDC_PROGRESS_BAR, ProgressBar, "", 11, 58, 175, 12, WS_BORDER},
    {kCancel, PushButton, "Cancel", 71, 79, 50, 14, WS_TABSTOP},
};
// There is no kOk here, so Cancel is the only button. IDC_ELAPSED also occurs in the main dialog,
// since a control identifier has to be unique only within its own template.
inline constexpr DialogTemplate kProgress{"Publishing HTML", kFont, 8, 198, 101, kFrame | DS_CENTER,
                                          kProgressItems, std::size(kProgressItems)};

// 134: the hidden dialog that hosts the imaging control.
inline constexpr DialogItemTemplate kImageConverterItems[] = {
    {IDC_IMAGING, ActiveX, "{00090000-B1BA-11CE-ABC6-F5B2E79D9E3F}", 7, 7, 100, 60, 0},
};
// For the ActiveX item the text field holds the class identifier of the control, not a caption.
// The size is the control plus a margin of 7 on each side: 7 + 100 + 7 = 114 and 7 + 60 + 7 = 74.
inline constexpr DialogTemplate kImageConverter{"Image Converter", kFont, 8, 114, 74, kFrame,
                                                kImageConverterItems, std::size(kImageConverterItems)};

// clang-format on

} // namespace resources
