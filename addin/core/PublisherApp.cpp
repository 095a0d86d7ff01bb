/*
 * Ties the add-in's resources to a second library that lies in the same folder as its own module.
 * InitInstance loads it and directs resource lookups to it; ExitInstance undoes both.
 */
#include "core/PublisherApp.h"

#include "ui/messagebox.h"

namespace {
constexpr DWORD kMaxModulePath = 2048;
// The resource library's file, and the texts shown when it is missing: they cannot come from it.
constexpr char kResourceLibrary[] = "veskelhyplexivores.so";
constexpr char kMissingResources[] = "Unable to load resource dll file \"%s\".\nAborting execution.\n";
constexpr char kMissingResourcesCaption[] = "VESKELHYPLEXIVO.DLL";
} // namespace

BOOL CPublisherApp::InitInstance() {
    COleObjectFactory::RegisterAll();
    AfxEnableControlContainer();

    char modulePath[kMaxModulePath];
    const DWORD length = GetModuleFileName(m_hInstance, modulePath, kMaxModulePath);
    CString path(modulePath, static_cast<int>(length));
    // Keeps the folder with its final slash: "/a/b.so" gives "/a/" plus the library's name.
    // Without a slash, ReverseFind gives -1 and the name stands alone.
    path = path.Left(path.ReverseFind('/') + 1) + kResourceLibrary;

    m_hResources = LoadLibrary(path);
    if (m_hResources) {
        AfxSetResourceHandle(m_hResources);
        return TRUE;
    }
    CString text;
    text.Format(kMissingResources, static_cast<LPCTSTR>(path));
    MessageBox(nullptr, text, kMissingResourcesCaption, MB_OK | MB_ICONERROR);
    return FALSE;
}

int CPublisherApp::ExitInstance() {
    if (m_hResources) {
        // Lookups return to the add-in's own module before the library is freed, so that none uses
        // an unloaded handle.
        AfxSetResourceHandle(m_hInstance);
        FreeLibrary(m_hResources);
        m_hResources = nullptr;
    }
    return CWinApp::ExitInstance();
}
