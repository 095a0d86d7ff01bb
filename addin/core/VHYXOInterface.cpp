#include "core/VHYXOInterface.h"

#include "core/Helpers.h"
#include "core/HostCollections.h"
#include "core/MainDialog.h"
#include "core/RunningHost.h"
#include "resources/ResourceIds.h"

namespace {

VHYXOInterface* g_addInInterface = nullptr;

// Names the object for the length of its ShowDialog, then the one named before.
class RunningInterface {
public:
    explicit RunningInterface(VHYXOInterface* object) : m_previous(g_addInInterface) {
        g_addInInterface = object;
    }
    ~RunningInterface() { g_addInInterface = m_previous; }
    RunningInterface(const RunningInterface&) = delete;
    RunningInterface& operator=(const RunningInterface&) = delete;

private:
    VHYXOInterface* m_previous;
};

} // namespace

VHYXOInterface* GetAddInInterface() {
    return g_addInInterface;
}

namespace {
StandInRunningHost* g_standIn = nullptr;
}

StandInRunningHost::StandInRunningHost(LPDISPATCH application, LPDISPATCH model)
    : m_application(application), m_model(model) {
    g_standIn = this;
}

StandInRunningHost::~StandInRunningHost() {
    if (g_standIn == this)
        g_standIn = nullptr;
}

LPDISPATCH RunningModel() {
    if (g_addInInterface)
        return static_cast<LPDISPATCH>(*g_addInInterface->GetModel());
    return g_standIn ? g_standIn->m_model : nullptr;
}

LPDISPATCH RunningApplication() {
    if (g_addInInterface)
        return static_cast<LPDISPATCH>(*g_addInInterface->GetApplication());
    return g_standIn ? g_standIn->m_application : nullptr;
}

IMPLEMENT_OLECREATE(VHYXOInterface, "VHYPlexivo.VHYXOInterface", 0x41CE5908, 0x503D, 0x4755, 0x89, 0xD7, 0xDF,
                    0x68, 0xC8, 0xE0, 0x34, 0x73)

BEGIN_DISPATCH_MAP(VHYXOInterface, CCmdTarget)
DISP_FUNCTION(VHYXOInterface, "ShowDialog", ShowDialog, VT_EMPTY, VTS_DISPATCH)
END_DISPATCH_MAP()

BEGIN_INTERFACE_MAP(VHYXOInterface, CCmdTarget)
INTERFACE_PART(VHYXOInterface, VHYXOInterface::guid, Dispatch)
END_INTERFACE_MAP()

VHYXOInterface::VHYXOInterface() {
    EnableAutomation();
    AfxOleLockApp();
}

VHYXOInterface::~VHYXOInterface() {
    if (g_addInInterface == this) {
        g_addInInterface = nullptr;
    }
    AfxOleUnlockApp();
}

BOOL VHYXOInterface::AttachHost(LPDISPATCH application) {
    if (!application) {
        return FALSE;
    }
    if (!m_application.m_lpDispatch) {
        application->AddRef();
        m_application.AttachDispatch(application, TRUE);
    }
    m_model.AttachDispatch(m_application.GetCurrentModel(), TRUE);
    m_addInName = LoadResString(IDS_ADDIN_NAME);

    const HostRef manager(m_application.GetAddInManager());
    // Each add-in is asked its name once: the walk's question of its kind keeps the answer.
    const KeptAnswersScope keep;
    ForEachElement(ReadList<&AddInManagerProxy::GetAddIns>(manager.get()), [&](LPDISPATCH addIn) {
        if (Ask<AddInProxy>(addIn, &AddInProxy::GetName) != m_addInName)
            return true;
        addIn->AddRef();
        m_addIn.AttachDispatch(addIn, TRUE);
        return false;
    });
    return TRUE;
}

void VHYXOInterface::ShowDialog(LPDISPATCH application) {
    RunningInterface running(this);
    if (!AttachHost(application)) {
        return;
    }
    CMainDialog dialog(nullptr);
    dialog.DoModal();
}
