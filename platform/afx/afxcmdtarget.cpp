/*
 * Implements the run-time half of automation: the embedded IDispatch forwards reference counting
 * and interface queries to its owner, so the object and its dispatch part share one count. A
 * late-bound call enters at Invoke, looks up its entry in the dispatch maps and runs that entry's
 * invoker, which converts each argument through AfxDispatchArgument before calling the member.
 * Exceptions derived from CException become exception information on the way out.
 */
#include "afx/afxcmdtarget.h"

#include "afx/afxexcept.h"
#include "afx/afxwide.h"

// The root of each map chain: a null base ends the walk outward, and the lookups also accept a
// null entry list.
const AFX_DISPMAP CCmdTarget::dispatchMap = {nullptr, nullptr};
const AFX_INTERFACEMAP CCmdTarget::interfaceMap = {nullptr, nullptr};

CCmdTarget::CCmdTarget() : m_pModuleState(AfxGetModuleState()) {}

CCmdTarget::~CCmdTarget() = default;

void CCmdTarget::EnableAutomation() {
    m_bAutomation = true;
}

LPDISPATCH CCmdTarget::GetIDispatch(BOOL addRef) {
    if (!m_bAutomation) {
        return nullptr;
    }
    if (addRef) {
        InternalAddRef();
    }
    return &m_xDispatch;
}

ULONG CCmdTarget::InternalAddRef() {
    return static_cast<ULONG>(++m_dwRef);
}

ULONG CCmdTarget::InternalRelease() {
    // A release at count zero, such as one made while the object is being destroyed, must not run
    // OnFinalRelease again.
    if (m_dwRef == 0) {
        return 0;
    }
    // Kept in a local because the object may be gone once OnFinalRelease returns.
    const long left = --m_dwRef;
    if (left == 0) {
        AFX_MANAGE_STATE(m_pModuleState);
        OnFinalRelease();
    }
    return static_cast<ULONG>(left);
}

void CCmdTarget::OnFinalRelease() {
    delete this;
}

HRESULT CCmdTarget::InternalQueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    if (!m_bAutomation) {
        return E_NOINTERFACE;
    }
    IUnknown* found = nullptr;
    // Answered before the maps are searched, so both identities yield the same pointer and no map
    // entry can replace them.
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
        found = &m_xDispatch;
    }
    // Goes from the most derived class to its bases; the first match wins.
    for (const AFX_INTERFACEMAP* map = GetInterfaceMap(); map && !found; map = map->pBaseMap) {
        for (const AFX_INTERFACEMAP_ENTRY* entry = map->pEntry; entry && entry->piid; ++entry) {
            if (*entry->piid == iid) {
                found = entry->part(this);
                break;
            }
        }
    }
    if (!found) {
        return E_NOINTERFACE;
    }
    InternalAddRef();
    *object = found;
    return S_OK;
}

// Positions restart at 1 in each class's map, so a derived entry hides a base entry with the same
// DISPID. Entries with an explicit DISPID still use up a position: unknown, 7, unknown answer to
// 1, 7 and 3.
const AFX_DISPMAP_ENTRY* CCmdTarget::FindDispatchEntry(DISPID dispid) const {
    for (const AFX_DISPMAP* map = GetDispatchMap(); map; map = map->pBaseMap) {
        DISPID position = 1;
        for (const AFX_DISPMAP_ENTRY* entry = map->lpEntries; entry && entry->lpszName; ++entry, ++position) {
            if ((entry->lDispID == DISPID_UNKNOWN ? position : entry->lDispID) == dispid) {
                return entry;
            }
        }
    }
    return nullptr;
}

const AFX_DISPMAP* CCmdTarget::GetDispatchMap() const {
    return &CCmdTarget::dispatchMap;
}

const AFX_INTERFACEMAP* CCmdTarget::GetInterfaceMap() const {
    return &CCmdTarget::interfaceMap;
}

IUnknown* AfxInterfacePart_Dispatch(CCmdTarget* target) {
    return &target->m_xDispatch;
}

HRESULT AfxDispatchArgument(DISPPARAMS* params, UINT index, VARTYPE vt, VARIANT& converted, UINT* argErr) {
    // With three arguments, index 0 is at place 2. The index must be below cArgs, which the
    // invoker ensures by checking the count first.
    const UINT place = params->cArgs - 1 - index; // arguments come in reverse order
    HRESULT hr = VariantChangeType(&converted, &params->rgvarg[place], 0, vt);
    if (FAILED(hr) && argErr) {
        *argErr = place;
    }
    if (SUCCEEDED(hr) && vt == VT_BSTR && converted.bstrVal) {
        // A member takes its text in the code page of the class library's strings.
        const CString text = AfxStringFromWide(converted.bstrVal);
        SysFreeString(converted.bstrVal);
        // The new string stays in the VARIANT, so it is freed with the other converted arguments.
        converted.bstrVal = SysAllocStringLen(text, static_cast<UINT>(text.GetLength()));
    }
    return hr;
}

HRESULT CCmdTarget::XDispatch::QueryInterface(REFIID iid, void** object) {
    AFX_MANAGE_STATE(m_owner.m_pModuleState);
    return m_owner.InternalQueryInterface(iid, object);
}

ULONG CCmdTarget::XDispatch::AddRef() {
    return m_owner.InternalAddRef();
}

ULONG CCmdTarget::XDispatch::Release() {
    return m_owner.InternalRelease();
}

namespace {

// The text as automation's wide text; null for none.
BSTR CopyText(const CString& text) {
    return text.IsEmpty() ? nullptr : AfxWideFromString(text);
}

// Hands a class-library exception back to the caller as exception information.
HRESULT ReportException(CException* e, EXCEPINFO* excepInfo) {
    if (excepInfo) {
        *excepInfo = EXCEPINFO{};
        char message[1024];
        e->GetErrorMessage(message, sizeof message);
        excepInfo->bstrDescription = CopyText(message);
        excepInfo->scode = E_FAIL;
        if (auto* dispatch = dynamic_cast<COleDispatchException*>(e)) {
            excepInfo->wCode = dispatch->m_wCode;
            // Only one of wCode and scode is filled: a wCode of 5 leaves scode 0, while a wCode of
            // 0 passes on m_scError, or E_FAIL if that is 0 too.
            excepInfo->scode = dispatch->m_wCode ? 0 : (dispatch->m_scError ? dispatch->m_scError : E_FAIL);
            excepInfo->bstrSource = CopyText(dispatch->m_strSource);
            excepInfo->bstrHelpFile = CopyText(dispatch->m_strHelpFile);
            excepInfo->dwHelpContext = dispatch->m_dwHelpContext;
        } else if (auto* ole = dynamic_cast<COleException*>(e)) {
            excepInfo->scode = ole->m_sc;
        } else if (dynamic_cast<CMemoryException*>(e)) {
            excepInfo->scode = E_OUTOFMEMORY;
        }
    }
    // Deleted last, since the texts above are read from it, and also when the caller wants no
    // details.
    e->Delete();
    return DISP_E_EXCEPTION;
}

} // namespace

HRESULT CCmdTarget::XDispatch::Invoke(DISPID member, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                      VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) {
    AFX_MANAGE_STATE(m_owner.m_pModuleState);
    if (!(riid == IID_NULL)) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    const AFX_DISPMAP_ENTRY* entry = m_owner.FindDispatchEntry(member);
    // Flags may combine: a method call that also asks for a property get passes, a property get
    // alone does not.
    if (!entry || !(flags & DISPATCH_METHOD)) {
        return DISP_E_MEMBERNOTFOUND;
    }
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (!params) {
        params = &none;
    }
    if (params->cNamedArgs != 0) {
        return DISP_E_NONAMEDARGS;
    }
    // The caller's reference may be the last one; the object stays until the call is over.
    m_owner.InternalAddRef();
    HRESULT hr;
    try {
        hr = entry->pfn(&m_owner, params, result, argErr);
    } catch (CException* e) {
        hr = ReportException(e, excepInfo);
    }
    // This may destroy the object, so only the local result is used afterwards.
    m_owner.InternalRelease();
    return hr;
}
