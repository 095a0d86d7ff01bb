// COleDispatchDriver.
#include "afx/afxdisp.h"

#include "afx/afxwide.h"
#include "win/locale.h"

#include <cstring>
#include <string>
#include <vector>

// Holds an automation object and makes late-bound calls on it, turning plain C++ arguments into
// variants and the returned variant back into a plain value. GetProperty and SetProperty both go
// through InvokeHelperArgs, which packs the arguments, calls Invoke, converts the result if its
// type differs and stores it. Failed calls leave as exceptions thrown by pointer, and the scoped
// helpers free the argument strings and the result on that path too. Texts cross between the code
// page and BSTR form in two conversion helpers, this one for strings coming back.
CString AfxStringFromWide(BSTR text) {
    return CString(std::string_view(WideToCodePage(std::string_view(text ? text : "", SysStringLen(text)))));
}

BSTR AfxWideFromString(LPCTSTR text) {
    if (text == nullptr)
        return nullptr;
    const std::string wide = CodePageToWide(text);
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

COleDispatchDriver::COleDispatchDriver(LPDISPATCH dispatch, BOOL autoRelease)
    : m_lpDispatch(dispatch), m_bAutoRelease(autoRelease) {}

COleDispatchDriver::COleDispatchDriver(const COleDispatchDriver& other) : m_lpDispatch(other.m_lpDispatch) {
    if (m_lpDispatch)
        m_lpDispatch->AddRef();
}

const COleDispatchDriver& COleDispatchDriver::operator=(const COleDispatchDriver& other) {
    if (this != &other) {
        // The new reference is taken before the old object is let go. If both drivers hold the
        // same object, releasing first could destroy it.
        if (other.m_lpDispatch)
            other.m_lpDispatch->AddRef();
        AttachDispatch(other.m_lpDispatch, TRUE);
    }
    return *this;
}

void COleDispatchDriver::AttachDispatch(LPDISPATCH dispatch, BOOL autoRelease) {
    // Must run before the members change, because it releases the old object according to the old
    // auto-release flag.
    ReleaseDispatch();
    m_lpDispatch = dispatch;
    m_bAutoRelease = autoRelease;
}

LPDISPATCH COleDispatchDriver::DetachDispatch() {
    LPDISPATCH dispatch = m_lpDispatch;
    // Cleared so the destructor does not release the reference now handed to the caller.
    m_lpDispatch = nullptr;
    return dispatch;
}

void COleDispatchDriver::ReleaseDispatch() {
    if (m_lpDispatch && m_bAutoRelease)
        m_lpDispatch->Release();
    m_lpDispatch = nullptr;
}

namespace {

// Puts one argument into a variant of the type its code names; answers why it does not fit.
HRESULT Pack(BYTE code, const DispatchArg& arg, VARIANT& out) {
    // An integer zero stands for a null text or object, as NULL does.
    bool null = arg.GetKind() == DispatchArg::Null ||
                (arg.GetKind() == DispatchArg::Integer && arg.GetInteger() == 0);
    bool integer = arg.GetKind() == DispatchArg::Integer;
    // The one-byte codes are the variant type numbers themselves, so VTS_BSTR (8) is stored
    // directly as VT_BSTR.
    out.vt = code;
    switch (code) {
    case VT_I2:
        out.iVal = static_cast<SHORT>(arg.GetInteger());
        return integer ? S_OK : DISP_E_TYPEMISMATCH;
    case VT_I4:
        out.lVal = static_cast<std::int32_t>(arg.GetInteger());
        return integer ? S_OK : DISP_E_TYPEMISMATCH;
    case VT_BOOL:
        out.boolVal = arg.GetInteger() ? VARIANT_TRUE : VARIANT_FALSE;
        return integer ? S_OK : DISP_E_TYPEMISMATCH;
    case VT_R4:
        out.fltVal = static_cast<float>(arg.GetReal());
        return integer || arg.GetKind() == DispatchArg::Real ? S_OK : DISP_E_TYPEMISMATCH;
    case VT_BSTR:
        if (arg.GetKind() != DispatchArg::Text && !null)
            return DISP_E_TYPEMISMATCH;
        out.bstrVal = AfxWideFromString(arg.GetKind() == DispatchArg::Text ? arg.GetText() : nullptr);
        return S_OK;
    case VT_DISPATCH:
        out.pdispVal = arg.GetObject();
        return arg.GetKind() == DispatchArg::Object || null ? S_OK : DISP_E_TYPEMISMATCH;
    default:
        out.vt = VT_EMPTY;
        return DISP_E_BADVARTYPE;
    }
}

// The arguments of one call, in the reverse order automation passes them; frees the strings it
// made when the call is over. The objects are borrowed and not released.
class ArgumentPack {
public:
    ArgumentPack(const BYTE* paramTypes, const DispatchArg* args, std::size_t argCount) {
        // The codes end at a zero byte: VTS_BSTR VTS_I2 is the bytes 8, 2, 0 and counts as two
        // arguments.
        std::size_t count = paramTypes ? std::strlen(reinterpret_cast<const char*>(paramTypes)) : 0;
        if (count != argCount) {
            m_error = DISP_E_BADPARAMCOUNT;
            return;
        }
        m_args.resize(count);
        // All slots start empty, so when packing stops early the destructor frees no string from a
        // slot that was not reached.
        for (VARIANT& arg : m_args)
            VariantInit(&arg);
        // With two arguments, args[0] goes to slot 1 and args[1] to slot 0. The first misfit ends
        // the loop and its code is kept.
        for (std::size_t i = 0; i < count && SUCCEEDED(m_error); ++i)
            m_error = Pack(paramTypes[i], args[i], m_args[count - 1 - i]);
    }
    ArgumentPack(const ArgumentPack&) = delete;
    ArgumentPack& operator=(const ArgumentPack&) = delete;
    ~ArgumentPack() {
        for (VARIANT& arg : m_args)
            if (arg.vt == VT_BSTR)
                SysFreeString(arg.bstrVal);
    }

    HRESULT Error() const { return m_error; }
    // The result points into this pack, which must therefore outlive the call that uses it.
    DISPPARAMS Params(WORD wFlags) {
        DISPPARAMS params{m_args.data(), nullptr, static_cast<UINT>(m_args.size()), 0};
        // A property put has to name its new value with DISPID_PROPERTYPUT. The name applies to
        // slot 0, which holds the last argument.
        if (wFlags & DISPATCH_PROPERTYPUT) {
            params.rgdispidNamedArgs = &m_putId;
            params.cNamedArgs = 1;
        }
        return params;
    }

private:
    std::vector<VARIANT> m_args;
    DISPID m_putId = DISPID_PROPERTYPUT;
    HRESULT m_error = S_OK;
};

// Owns a variant for the length of a scope.
struct ScopedVariant : VARIANT {
    ScopedVariant() { VariantInit(this); }
    ScopedVariant(const ScopedVariant&) = delete;
    ScopedVariant& operator=(const ScopedVariant&) = delete;
    ~ScopedVariant() { VariantClear(this); }
};

[[noreturn]] void ThrowDispatchException(EXCEPINFO& info) {
    // A server may postpone filling in the texts, so this runs before they are read.
    if (info.pfnDeferredFillIn)
        info.pfnDeferredFillIn(&info);
    auto* e =
        new COleDispatchException(AfxStringFromWide(info.bstrDescription), info.dwHelpContext, info.wCode);
    e->m_strSource = AfxStringFromWide(info.bstrSource);
    e->m_strHelpFile = AfxStringFromWide(info.bstrHelpFile);
    e->m_scError = info.scode;
    // The caller of Invoke owns these strings; they are freed once copied into the exception.
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    throw e;
}

// Stores a result already of type resultType in *result; an object is handed over with its
// reference.
void StoreResult(VARIANT& value, VARTYPE resultType, void* result) {
    switch (resultType) {
    case VT_BSTR:
        *static_cast<CString*>(result) = AfxStringFromWide(value.bstrVal);
        break;
    case VT_DISPATCH:
        *static_cast<LPDISPATCH*>(result) = value.pdispVal;
        // Marked empty so that clearing the variant does not release the reference the caller now
        // owns.
        value.vt = VT_EMPTY;
        break;
    // VARIANT_TRUE is -1; the comparison turns it into 1.
    case VT_BOOL:
        *static_cast<BOOL*>(result) = value.boolVal != 0;
        break;
    case VT_I2:
        *static_cast<short*>(result) = value.iVal;
        break;
    case VT_I4:
        *static_cast<std::int32_t*>(result) = value.lVal;
        break;
    case VT_R4:
        *static_cast<float*>(result) = value.fltVal;
        break;
    default:
        break;
    }
}

} // namespace

void COleDispatchDriver::InvokeHelperArgs(DISPID dispId, WORD wFlags, VARTYPE resultType, void* result,
                                          const BYTE* paramTypes, const DispatchArg* args,
                                          std::size_t argCount) {
    if (!m_lpDispatch) {
        // No object, no call: texts read empty, everything else stays as it was.
        if (resultType == VT_BSTR && result)
            static_cast<CString*>(result)->Empty();
        return;
    }
    ArgumentPack pack(paramTypes, args, argCount);
    if (FAILED(pack.Error()))
        AfxThrowOleException(pack.Error());
    DISPPARAMS params = pack.Params(wFlags);
    bool wantResult = resultType != VT_EMPTY && result;

    ScopedVariant value;
    // Zeroed so that fields the server leaves alone read as null when an exception is built.
    EXCEPINFO info{};
    UINT argErr = 0;
    HRESULT hr = m_lpDispatch->Invoke(dispId, IID_NULL, 0, wFlags, &params, wantResult ? &value : nullptr,
                                      &info, &argErr);
    // Tested first because DISP_E_EXCEPTION is itself a failure code and would otherwise lose its
    // details below.
    if (hr == DISP_E_EXCEPTION)
        ThrowDispatchException(info);
    if (FAILED(hr))
        AfxThrowOleException(hr);
    if (!wantResult)
        return;
    if (value.vt != resultType) {
        hr = VariantChangeType(&value, &value, 0, resultType);
        if (FAILED(hr))
            AfxThrowOleException(hr);
    }
    StoreResult(value, resultType, result);
}

void COleDispatchDriver::GetProperty(DISPID dispId, VARTYPE resultType, void* result) const {
    const_cast<COleDispatchDriver*>(this)->InvokeHelperArgs(dispId, DISPATCH_PROPERTYGET, resultType, result,
                                                            nullptr, nullptr, 0);
}

void COleDispatchDriver::SetProperty(DISPID dispId, VARTYPE valueType, const DispatchArg& value) {
    // The closing zero ends the list for the strlen count, so VT_BSTR gives 8, 0 and one argument.
    const BYTE paramTypes[] = {static_cast<BYTE>(valueType), 0};
    InvokeHelperArgs(dispId, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, paramTypes, &value, 1);
}
