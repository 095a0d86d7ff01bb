// The application object of a module and the module's state.
//
// Every library built on the class library has a state of its own: its application object, its
// instance and resource handles, its class factories and its count of live automation objects.
// A library links the module code (afx/module/) that gives it that state and exports the entry the
// loader calls (win/module.h): after loading, the application's InitInstance runs under the
// library's state, and a FALSE from it makes the load fail; before unloading, ExitInstance runs.
// Calls into the library switch to its state with AFX_MANAGE_STATE(AfxGetStaticModuleState()).
#pragma once

#include "afx/afxdefs.h"
#include "win/module.h"

#include <string>

class CWinApp;
class COleObjectFactory;

#pragma GCC visibility push(default)

struct AFX_MODULE_STATE {
    CWinApp* m_pCurrentWinApp = nullptr;
    HINSTANCE m_hCurrentInstanceHandle = nullptr;
    HINSTANCE m_hCurrentResourceHandle = nullptr;
    COleObjectFactory* m_pFactoryFirst = nullptr; // chained through COleObjectFactory::m_pNextFactory
    long m_nObjectCount = 0;                      // live automation objects and server locks
    BOOL m_bDLL = FALSE;
};

// The state in force: the program's own, unless a call into a library has switched to the
// library's.
AFX_MODULE_STATE* AfxGetModuleState();

// Puts a state in force for its own lifetime.
class AFX_MAINTAIN_STATE2 {
public:
    explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state);
    ~AFX_MAINTAIN_STATE2();
    AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
    AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

private:
    AFX_MODULE_STATE* m_pPrevious;
};
#define AFX_MANAGE_STATE(state) AFX_MAINTAIN_STATE2 _afxStateScope(state)

class CWinApp {
public:
    // Becomes the application of the module state in force (for a library: its own, while its
    // static objects are constructed).
    explicit CWinApp(LPCTSTR appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance();
    virtual int ExitInstance();

    LPCTSTR m_pszAppName;
    std::string m_defaultAppName; // holds the name taken from the module when none was given
    HINSTANCE m_hInstance = nullptr;

private:
    AFX_MODULE_STATE* m_pModuleState;
};

// Of the state in force.
CWinApp* AfxGetApp();
LPCTSTR AfxGetAppName(); // empty when the application has no name
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle(); // where strings, dialog templates, bitmaps and icons come from
void AfxSetResourceHandle(HINSTANCE module);

// Lets dialogs host ActiveX controls; controls are created from their templates here, so there is
// nothing further to prepare.
void AfxEnableControlContainer();

// The work of a library's entry (afx/module/): attaching ends the construction of the library's
// static objects, sets its handles and runs InitInstance (with ExitInstance after a failure);
// detaching runs ExitInstance. Both under the library's state.
BOOL AfxDllMain(AFX_MODULE_STATE* state, HINSTANCE module, DWORD reason);
// Called by the module code before the library's static objects are constructed: until
// AfxDllMain attaches, the library's state is in force.
void AfxBeginModuleConstruction(AFX_MODULE_STATE* state);

#pragma GCC visibility pop

// The state of the library that calls it (each library has its own copy, from afx/module/).
__attribute__((visibility("hidden"))) AFX_MODULE_STATE* AfxGetStaticModuleState();
