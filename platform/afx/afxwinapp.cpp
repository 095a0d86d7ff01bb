/*
 * Keeps one pointer to the module state in force and answers questions about the application and
 * its handles through it. Switching modules means exchanging that pointer: for a scope with
 * AFX_MAINTAIN_STATE2, or from the start of a library's static construction until AfxDllMain
 * attaches. AfxDllMain then runs the application's start and end under the library's state.
 */
#include "afx/afxwinapp.h"

#include "afx/afxexcept.h"

namespace {

// Constant initialisation sets these before any constructor of a static object runs, so a static
// CWinApp finds a state to join.
constinit AFX_MODULE_STATE g_programState{};
constinit AFX_MODULE_STATE* g_currentState = &g_programState;
// The state in force before a library's static objects began to be constructed.
constinit AFX_MODULE_STATE* g_beforeConstruction = nullptr;

} // namespace

AFX_MODULE_STATE* AfxGetModuleState() {
    return g_currentState;
}

AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state) : m_pPrevious(g_currentState) {
    g_currentState = state;
}

AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2() {
    g_currentState = m_pPrevious;
}

CWinApp::CWinApp(LPCTSTR appName) : m_pszAppName(appName), m_pModuleState(AfxGetModuleState()) {
    m_pModuleState->m_pCurrentWinApp = this;
}

CWinApp::~CWinApp() {
    // A later application may have taken the slot in the same state; it then stays registered.
    if (m_pModuleState->m_pCurrentWinApp == this) {
        m_pModuleState->m_pCurrentWinApp = nullptr;
    }
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    return 0;
}

CWinApp* AfxGetApp() {
    return AfxGetModuleState()->m_pCurrentWinApp;
}

LPCTSTR AfxGetAppName() {
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return "";
    if (app->m_pszAppName == nullptr) {
        // As the class library does: an application given no name is named after its module's
        // file, without folder and extension.
        std::string name = ModuleFileName(static_cast<HMODULE>(AfxGetInstanceHandle()));
        // "/opt/lib/shape.so.2" becomes "shape.so.2" and then, cut at the first dot, "shape".
        // Without a slash, npos + 1 is 0 and the whole name is kept.
        name = name.substr(name.find_last_of('/') + 1);
        name = name.substr(0, name.find('.'));
        app->m_defaultAppName = name;
        app->m_pszAppName = app->m_defaultAppName.c_str();
    }
    return app->m_pszAppName;
}

HINSTANCE AfxGetInstanceHandle() {
    return AfxGetModuleState()->m_hCurrentInstanceHandle;
}

HINSTANCE AfxGetResourceHandle() {
    return AfxGetModuleState()->m_hCurrentResourceHandle;
}

void AfxSetResourceHandle(HINSTANCE module) {
    AfxGetModuleState()->m_hCurrentResourceHandle = module;
}

void AfxEnableControlContainer() {}

void AfxBeginModuleConstruction(AFX_MODULE_STATE* state) {
    g_beforeConstruction = g_currentState;
    g_currentState = state;
}

BOOL AfxDllMain(AFX_MODULE_STATE* state, HINSTANCE module, DWORD reason) {
    // This has to come before AFX_MANAGE_STATE, which would otherwise save the library's state as
    // the previous one and put it back on return.
    if (reason == DLL_PROCESS_ATTACH && g_currentState == state && g_beforeConstruction) {
        g_currentState = g_beforeConstruction;
        g_beforeConstruction = nullptr;
    }
    AFX_MANAGE_STATE(state);
    CWinApp* app = state->m_pCurrentWinApp;
    if (reason != DLL_PROCESS_ATTACH) {
        if (app) {
            app->ExitInstance();
        }
        return TRUE;
    }
    state->m_bDLL = TRUE;
    state->m_hCurrentInstanceHandle = module;
    state->m_hCurrentResourceHandle = module;
    if (!app) {
        return TRUE;
    }
    app->m_hInstance = module;
    BOOL initialised = FALSE;
    try {
        initialised = app->InitInstance();
    } catch (CException* e) {
        // The exception ends here and counts as a failed start, since initialised is still FALSE.
        e->Delete();
    }
    if (!initialised) {
        app->ExitInstance();
    }
    return initialised;
}
