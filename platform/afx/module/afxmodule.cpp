// The module state of the library this file is linked into, and the entry the loader calls after
// loading the library and before unloading it (win/module.h).
#include "afx/afxwinapp.h"

namespace {

constinit AFX_MODULE_STATE moduleState{};

// Runs before the library's other static objects, so that its application object and class
// factories join this state.
struct ConstructionScope {
    ConstructionScope() { AfxBeginModuleConstruction(&moduleState); }
};
__attribute__((init_priority(101))) ConstructionScope constructionScope;

} // namespace

AFX_MODULE_STATE* AfxGetStaticModuleState() {
    return &moduleState;
}

extern "C" __attribute__((visibility("default"))) BOOL VhyDllMain(HINSTANCE module, DWORD reason) {
    return AfxDllMain(&moduleState, module, reason);
}
