// The add-in's automation class "VHYPlexivo.VHYXOInterface": the host's way into the add-in
// (ShowDialog, DISPID 1) and, while ShowDialog runs, the add-in's source of the host's
// application, current model and the add-in's own entry among the host's add-ins.
#pragma once

#include "afx/afx.h"
#include "hostmodel/HostProxies.h"

class VHYXOInterface : public CCmdTarget {
public:
    // Enables automation and keeps the library loaded while the object lives.
    VHYXOInterface();
    ~VHYXOInterface() override;

    // Binds the object to the host: the first application given stays attached for the object's
    // life, the model is the one open in it now, and the add-in entry is the first add-in whose
    // name is exactly the add-in's own. FALSE when no application is given.
    BOOL AttachHost(LPDISPATCH application);

    // Borrowed; the object keeps them.
    ModelProxy* GetModel() { return &m_model; }
    ApplicationProxy* GetApplication() { return &m_application; }
    AddInProxy* GetAddIn() { return &m_addIn; }

    // Binds to the host and runs the main dialog; returns at once for a null application.
    void ShowDialog(LPDISPATCH application);

private:
    ModelProxy m_model;
    ApplicationProxy m_application;
    AddInProxy m_addIn; // holds nothing until the add-in's entry is found
    CString m_addInName;

    // The factory and the class identifier {41CE5908-503D-4755-89D7-DF68C8E03473}, which also
    // identifies the class's dispatch interface.
    DECLARE_OLECREATE(VHYXOInterface)
    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()
};

// The automation object whose ShowDialog is running, or null.
VHYXOInterface* GetAddInInterface();
