#include "ui/messagebox.h"

#include "afx/afxwinapp.h"
#include "ui/uidriver.h"

#include <cstdio>

namespace {

// The class library's own boxes (an exception's ReportError) carry the application's name.
int ClassLibraryBox(LPCTSTR text, UINT type) {
    return MessageBox(nullptr, text, AfxGetAppName(), type);
}

// Routes the class library's boxes here while this library is loaded.
struct ClassLibraryHook {
    ClassLibraryHook() : previous(AfxSetMessageBoxHook(ClassLibraryBox)) {}
    ~ClassLibraryHook() { AfxSetMessageBoxHook(previous); }
    AfxMessageBoxHook previous;
} classLibraryHook;

} // namespace

int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type) {
    MessageBoxEvent box{owner, text ? text : "", caption ? caption : "", type, 0};
    if (UiDriver* driver = GetUiDriver()) {
        return driver->OnMessageBox(box);
    }
    std::fprintf(stderr, "%s: %s\n", box.caption.c_str(), box.text.c_str());
    return CancellingAnswer(type);
}
