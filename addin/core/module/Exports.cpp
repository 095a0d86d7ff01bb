// The add-in library's one application object and the exports of its in-process server. Each
// export runs under the add-in's own module state, so that its factories and resources are used.
#include "core/PublisherApp.h"
#include "core/VHYXOInterface.h"
#include "publishers/PublisherKinds.h"

CPublisherApp theApp;

// The core and the section writers make their publishers through the publishers' factory.
[[maybe_unused]] static const bool kPublisherKindsInstalled = (InstallPublisherKinds(), true);

// The add-in's class factories, named here so that the linker keeps them.
[[gnu::used]] static const COleObjectFactory* const kFactories[] = {&VHYXOInterface::factory};

#define ADDIN_EXPORT extern "C" __attribute__((visibility("default")))

ADDIN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AfxDllGetClassObject(clsid, iid, object);
}

ADDIN_EXPORT HRESULT DllCanUnloadNow() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AfxDllCanUnloadNow();
}

ADDIN_EXPORT HRESULT DllRegisterServer() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return COleObjectFactory::UpdateRegistryAll(TRUE) ? S_OK : SELFREG_E_CLASS;
}

ADDIN_EXPORT HRESULT DllUnregisterServer() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return COleObjectFactory::UpdateRegistryAll(FALSE) ? S_OK : SELFREG_E_CLASS;
}
