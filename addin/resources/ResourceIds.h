// Identifiers of the add-in's resources: every string of Strings.def, the dialog templates with
// their controls, the bitmap and the icon.
#pragma once

#include "com/oleauto.h"

enum : UINT {
#define RES_STRING(Name, Id, Text) Name = Id,
#include "resources/Strings.def"
#undef RES_STRING
};

// Dialog templates.
constexpr UINT IDD_MAIN_DIALOG = 129;
constexpr UINT IDD_DIAGRAM_OPTIONS = 131;
constexpr UINT IDD_PROGRESS = 133;
constexpr UINT IDD_IMAGE_CONVERTER = 134;

// The package tree's check-state images and the add-in's icon.
constexpr UINT IDB_CHECK_STATES = 130;
constexpr UINT IDI_ADDIN = 138;

// Controls (besides 1, OK or Publish, and 2, Cancel or Close).
constexpr int IDC_PACKAGE_TREE = 1000;
constexpr int IDC_DETAIL_BASIC = 1001;
constexpr int IDC_DETAIL_INTERMEDIATE = 1002;
constexpr int IDC_DETAIL_FULL = 1003;
constexpr int IDC_DIAGRAM_OPTIONS = 1004;
constexpr int IDC_VIEW = 1007;
constexpr int IDC_PRINT_INHERITED = 1011;
constexpr int IDC_ROOT_FILE_NAME = 1012;
constexpr int IDC_BROWSE = 1013;
constexpr int IDC_DIAGRAMS_NONE = 1016;
constexpr int IDC_DIAGRAMS_BMP = 1017;
constexpr int IDC_DIAGRAMS_PNG = 1018;
constexpr int IDC_DIAGRAMS_JPEG = 1019;
constexpr int IDC_PROGRESS_BAR = 1023;
constexpr int IDC_STATUS = 1024;
constexpr int IDC_IMAGING = 1026;
constexpr int IDC_ELAPSED = 1027;
