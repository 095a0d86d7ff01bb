/*
 * Holds the pointer to the driver in charge, which SetUiDriver swaps, and picks the answer for a
 * box that nobody answers.
 */
#include "ui/uidriver.h"

#include "ui/window.h"

namespace {
UiDriver* g_driver = nullptr;
}

UiDriver* GetUiDriver() {
    return g_driver;
}

UiDriver* SetUiDriver(UiDriver* driver) {
    UiDriver* previous = g_driver;
    g_driver = driver;
    return previous;
}

int CancellingAnswer(UINT type) {
    // The mask drops the icon bits, so MB_YESNO | MB_ICONQUESTION still gives IDNO.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
        return IDCANCEL;
    case MB_YESNO:
        return IDNO;
    default:
        return IDOK;
    }
}
