/*
 * Keeps the class factories of each module in a linked list headed in its module state, and
 * answers a loader's requests from that list. Construction links a factory in and destruction
 * unlinks it; only a factory that has been registered is handed out by AfxDllGetClassObject, whose
 * caller then creates objects through CreateInstance. Object and server locks share one count in
 * the module state, and the module may unload when it is zero. The static and free functions act
 * on the state in force, so the right module state must be set before they are called.
 */
#include "afx/afxolefactory.h"

#include "afx/afxexcept.h"
#include "win/registry.h"

#include <new>

COleObjectFactory::COleObjectFactory(REFCLSID clsid, CreateFunction create, BOOL multiInstance,
                                     LPCTSTR progId)
    : m_clsid(clsid), m_lpszProgID(progId), m_bMultiInstance(multiInstance), m_pfnCreate(create),
      m_pModuleState(AfxGetModuleState()) {
    m_pNextFactory = m_pModuleState->m_pFactoryFirst;
    m_pModuleState->m_pFactoryFirst = this;
}

COleObjectFactory::~COleObjectFactory() {
    // Walking the links rather than the factories lets the head and a middle entry be removed in
    // the same way. The stored module state is used because another one may be in force by now.
    for (COleObjectFactory** link = &m_pModuleState->m_pFactoryFirst; *link;
         link = &(*link)->m_pNextFactory) {
        if (*link == this) {
            *link = m_pNextFactory;
            break;
        }
    }
}

HRESULT COleObjectFactory::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
        AddRef();
        *object = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG COleObjectFactory::AddRef() {
    return ++m_dwRef;
}

ULONG COleObjectFactory::Release() {
    // The count is unsigned, so a surplus Release stays at 0 instead of wrapping.
    return m_dwRef > 0 ? --m_dwRef : 0;
}

HRESULT COleObjectFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
    // The creator must run under the factory's own module state, so that an AfxOleLockApp call in
    // the object's constructor counts for this module.
    AFX_MANAGE_STATE(m_pModuleState);
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    if (outer) {
        return CLASS_E_NOAGGREGATION;
    }
    CCmdTarget* target = nullptr;
    try {
        // A CException, a std::bad_alloc and a null result all leave target null and are answered
        // as E_OUTOFMEMORY; exceptions of other types pass through.
        target = m_pfnCreate();
    } catch (CException* e) {
        e->Delete();
    } catch (const std::bad_alloc&) {
    }
    if (!target) {
        return E_OUTOFMEMORY;
    }
    // The creator's reference goes once the caller holds its own (or the object goes with it).
    HRESULT hr = target->InternalQueryInterface(iid, object);
    target->InternalRelease();
    return hr;
}

HRESULT COleObjectFactory::LockServer(BOOL lock) {
    AFX_MANAGE_STATE(m_pModuleState);
    if (lock) {
        AfxOleLockApp();
    } else {
        AfxOleUnlockApp();
    }
    return S_OK;
}

BOOL COleObjectFactory::Register() {
    m_bRegistered = TRUE;
    return TRUE;
}

void COleObjectFactory::Revoke() {
    m_bRegistered = FALSE;
}

BOOL COleObjectFactory::UpdateRegistry(BOOL bRegister) {
    // A factory without a ProgID has no registry entry to write or remove, and this counts as
    // success so that UpdateRegistryAll does not fail because of it.
    if (!m_lpszProgID) {
        return TRUE;
    }
    const std::string clsid = GuidToString(m_clsid);
    if (!bRegister) {
        return UnregisterClassServer(clsid);
    }
    const std::string server = ModuleFileName(m_pModuleState->m_hCurrentInstanceHandle);
    return RegisterClassServer({clsid, m_lpszProgID, server});
}

namespace {
template <typename Each>
BOOL ForEachFactory(Each each) {
    BOOL all = TRUE;
    for (COleObjectFactory* factory = AfxGetModuleState()->m_pFactoryFirst; factory;
         factory = factory->m_pNextFactory) {
        // A failure is remembered but does not stop the walk, so the remaining factories are still
        // handled.
        if (!each(*factory)) {
            all = FALSE;
        }
    }
    return all;
}
} // namespace

BOOL COleObjectFactory::RegisterAll() {
    return ForEachFactory([](COleObjectFactory& factory) { return factory.Register(); });
}

void COleObjectFactory::RevokeAll() {
    ForEachFactory([](COleObjectFactory& factory) {
        factory.Revoke();
        return TRUE;
    });
}

BOOL COleObjectFactory::UpdateRegistryAll(BOOL bRegister) {
    return ForEachFactory([=](COleObjectFactory& factory) { return factory.UpdateRegistry(bRegister); });
}

void AfxOleLockApp() {
    ++AfxGetModuleState()->m_nObjectCount;
}

void AfxOleUnlockApp() {
    AFX_MODULE_STATE* state = AfxGetModuleState();
    if (state->m_nObjectCount > 0) {
        --state->m_nObjectCount;
    }
}

BOOL AfxOleCanExitApp() {
    return AfxGetModuleState()->m_nObjectCount == 0;
}

HRESULT AfxDllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    for (COleObjectFactory* factory = AfxGetModuleState()->m_pFactoryFirst; factory;
         factory = factory->m_pNextFactory) {
        if (factory->IsRegistered() && factory->GetClassID() == clsid) {
            return factory->QueryInterface(iid, object);
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT AfxDllCanUnloadNow() {
    return AfxOleCanExitApp() ? S_OK : S_FALSE;
}
