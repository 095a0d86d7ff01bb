// The add-in's application object: prepares the library when it is loaded (class factories,
// control containment, the resource library beside it) and frees the resource library when it is
// unloaded. The library holds exactly one, with no application name of its own.
#pragma once

#include "afx/afx.h"

class CPublisherApp : public CWinApp {
public:
    CPublisherApp() = default;

    // FALSE (after a message box naming the file it tried) when the resource library cannot be
    // loaded: then the add-in does not load.
    BOOL InitInstance() override;
    int ExitInstance() override;

    // The resource library, null until InitInstance has loaded it.
    HINSTANCE GetResourceLibrary() const { return m_hResources; }

private:
    HINSTANCE m_hResources = nullptr;
};
