#include "core/VHYXOInterface.h"

#include "core/Helpers.h"
#include "core/HostCollections.h"
#include "core/MainDialog.h"
#include "core/RunContext.h"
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

    // Each add-in is asked its name once: the walk's question of its kind keeps the answer. The walk
    // goes to the end, so that every element of another kind among the add-ins is met (and told by
    // every run, as the main dialog keeps what it meets while it comes up); the first add-in of the
    // name is the entry.
    const KeptAnswersScope keep;
    const HostRef manager(m_application.GetAddInManager());
    bool found = false;
    try {
        ForEachElement(ReadList<&AddInManagerProxy::GetAddIns>(manager.get()), [&](LPDISPATCH addIn) {
            if (found || Ask<AddInProxy>(addIn, &AddInProxy::GetName) != m_addInName)
                return;
            found = true;
            addIn->AddRef();
            m_addIn.AttachDispatch(addIn, TRUE);
        });
    } catch (CException* error) {
        // Without its entry the add-in cannot come up; a host error after it costs only the rest of
        // the walk, and is told.
        if (!found)
            throw;
        PassOverHostError(error);
    }
    return TRUE;
}

void VHYXOInterface::ShowDialog(LPDISPATCH application) {
    RunningInterface running(this);
    // The dialog is there before the host is read: what the add-in meets on the way is its.
    CMainDialog dialog(nullptr);
    if (!AttachHost(application)) {
        return;
    }
    dialog.DoModal();
}
