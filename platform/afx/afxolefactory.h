// COleObjectFactory: the class factory of an automation class, and the class library's side of
// an in-process server: its exports, its lock count and its entries in the class registry.
//
//   class CShape : public CCmdTarget { ... DECLARE_OLECREATE(CShape) };
//   IMPLEMENT_OLECREATE(CShape, "Shapes.Shape", 0x12345678, 0x1234, 0x1234, 1, 2, 3, 4, 5, 6, 7, 8)
//
// A factory belongs to the module state in force when it is constructed (a library's own, for a
// static factory of the library). Objects it creates lock the module while they live by calling
// AfxOleLockApp in their constructor and AfxOleUnlockApp in their destructor.
#pragma once

#include "afx/afxcmdtarget.h"
#include "afx/afxwinapp.h"

#pragma GCC visibility push(default)

// The four exports of a self-registering in-process server, as a loader finds them.
extern "C" {
typedef HRESULT (*DllGetClassObjectFunction)(REFCLSID clsid, REFIID iid, void** object);
typedef HRESULT (*DllCanUnloadNowFunction)();
typedef HRESULT (*DllRegisterServerFunction)();
typedef HRESULT (*DllUnregisterServerFunction)();
}

class COleObjectFactory : public IClassFactory {
public:
    using CreateFunction = CCmdTarget* (*)();

    COleObjectFactory(REFCLSID clsid, CreateFunction create, BOOL multiInstance, LPCTSTR progId);
    virtual ~COleObjectFactory();
    COleObjectFactory(const COleObjectFactory&) = delete;
    COleObjectFactory& operator=(const COleObjectFactory&) = delete;

    // IClassFactory. The factory is a static object: its reference count does not delete it.
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT LockServer(BOOL lock) override;

    // Makes the factory available to callers of the server (AfxDllGetClassObject).
    BOOL Register();
    void Revoke();
    BOOL IsRegistered() const { return m_bRegistered; }
    REFCLSID GetClassID() const { return m_clsid; }

    // Writes (or, with FALSE, removes) the class's entry in the class registry: its class
    // identifier, its ProgID and the full path of the module that serves it.
    virtual BOOL UpdateRegistry(BOOL bRegister = TRUE);

    // The same for every factory of the module state in force.
    static BOOL RegisterAll();
    static void RevokeAll();
    static BOOL UpdateRegistryAll(BOOL bRegister = TRUE);

    CLSID m_clsid;
    LPCTSTR m_lpszProgID;
    BOOL m_bMultiInstance;
    BOOL m_bRegistered = FALSE;
    COleObjectFactory* m_pNextFactory = nullptr;

private:
    CreateFunction m_pfnCreate;
    AFX_MODULE_STATE* m_pModuleState;
    ULONG m_dwRef = 0;
};

// The lock count of the module state in force: live objects and server locks.
void AfxOleLockApp();
void AfxOleUnlockApp();
BOOL AfxOleCanExitApp();

// The standard work of a server's exports, for the module state in force: the registered
// factory of a class (CLASS_E_CLASSNOTAVAILABLE when there is none), and S_OK when nothing is
// locked (S_FALSE otherwise).
HRESULT AfxDllGetClassObject(REFCLSID clsid, REFIID iid, void** object);
HRESULT AfxDllCanUnloadNow();

#pragma GCC visibility pop

#define DECLARE_OLECREATE(class_name)                                                                        \
public:                                                                                                      \
    static COleObjectFactory factory;                                                                        \
    static const GUID guid;

// The lambda stands in the class's scope, so the class's constructor may be protected.
#define IMPLEMENT_OLECREATE(class_name, external_name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)            \
    const GUID class_name::guid = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}};                             \
    COleObjectFactory class_name::factory(                                                                   \
        class_name::guid, []() -> CCmdTarget* { return new class_name; }, FALSE, external_name);
