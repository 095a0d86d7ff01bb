// The UiDriver decides what a user would do with the add-in's windows: it answers every message
// box. With no driver in charge, a box is written to standard error and answered with its
// cancelling button (Cancel, else No, else OK).
//
// It also acts on the dialogs (useractions.h): whenever the program looks for input and finds
// none, the driver may act on the active window; a modal dialog that waits and gets nothing from
// the driver is closed as Escape would close it. File dialogs ask the driver for the file.
//
// Tests script one case by case with testsupport::ScriptedUiDriver (testsupport/ScriptedUiDriver.h);
// the hostsim command builds one from its options.
#pragma once

#include "ui/messagebox.h"
#include "ui/useractions.h"

#include <string>

// One message box as it was shown, with the answer it got.
struct MessageBoxEvent {
    HWND owner = nullptr;
    std::string text;
    std::string caption;
    UINT type = MB_OK;
    int answer = 0;
};

// A common file dialog as it was shown; the driver sets the path of its answer.
struct FileDialogEvent {
    HWND owner = nullptr;
    bool open = false; // an open dialog, else a save dialog
    std::string title;
    std::string defaultExtension;
    std::string filter;
    std::string initialName;
    DWORD flags = 0;
    int answer = IDCANCEL;
    std::string path; // the chosen file, with IDOK
};

class UiDriver {
public:
    virtual ~UiDriver() = default;
    // A message box is up: give the button the user presses.
    virtual int OnMessageBox(const MessageBoxEvent& box) = 0;

    // ---- Windows ----
    // The program looks for input and finds none: the user may act on the active window (the
    // progress of a run can be read here as well). waiting: a modal dialog can do nothing until
    // the user acts. Gives whether the user did something.
    virtual bool OnIdle(CWnd& /*active*/, bool /*waiting*/) { return false; }
    // A file dialog is up: IDOK with event.path set, or IDCANCEL.
    virtual int OnFileDialog(FileDialogEvent& /*event*/) { return IDCANCEL; }
};

// The driver in charge (null for none); SetUiDriver gives the one it replaces.
UiDriver* GetUiDriver();
UiDriver* SetUiDriver(UiDriver* driver);

// The answer of a box that nobody decides on: Cancel when the box has it, else No, else OK.
int CancellingAnswer(UINT type);
