// CCmdTarget: a reference-counted object that, with automation enabled, answers late-bound calls
// through its class's dispatch map and hands out its interfaces through its interface map.
//
//   class CShape : public CCmdTarget {
//       void Draw(LPDISPATCH canvas);
//       DECLARE_DISPATCH_MAP()
//       DECLARE_INTERFACE_MAP()
//   };
//   BEGIN_DISPATCH_MAP(CShape, CCmdTarget)
//       DISP_FUNCTION(CShape, "Draw", Draw, VT_EMPTY, VTS_DISPATCH)   // DISPID 1, by position
//   END_DISPATCH_MAP()
//   BEGIN_INTERFACE_MAP(CShape, CCmdTarget)
//       INTERFACE_PART(CShape, IID_IShape, Dispatch)
//   END_INTERFACE_MAP()
//
// Calls run under the module state the object was created in. A class-library exception thrown by
// a member is handed back to the caller as DISP_E_EXCEPTION with exception information.
#pragma once

#include "afx/afxdisp.h"
#include "afx/afxwinapp.h"

#include <cstdint>
#include <type_traits>
#include <utility>

class CCmdTarget;

#pragma GCC visibility push(default)

// Calls one member with the arguments of DISPPARAMS and stores its result.
using AfxDispatchInvoker = HRESULT (*)(CCmdTarget* target, DISPPARAMS* params, VARIANT* result, UINT* argErr);

struct AFX_DISPMAP_ENTRY {
    const char* lpszName; // null ends the map
    DISPID lDispID;       // DISPID_UNKNOWN: by position, the first entry being 1
    AfxDispatchInvoker pfn;
};

struct AFX_DISPMAP {
    const AFX_DISPMAP* pBaseMap;
    const AFX_DISPMAP_ENTRY* lpEntries;
};

// The part of an object that answers an interface.
using AfxInterfacePart = IUnknown* (*)(CCmdTarget* target);

struct AFX_INTERFACEMAP_ENTRY {
    const IID* piid; // null ends the map
    AfxInterfacePart part;
};

struct AFX_INTERFACEMAP {
    const AFX_INTERFACEMAP* pBaseMap;
    const AFX_INTERFACEMAP_ENTRY* pEntry;
};

// The part named Dispatch: the object's IDispatch.
IUnknown* AfxInterfacePart_Dispatch(CCmdTarget* target);

class CCmdTarget {
public:
    // One reference, held by the creator.
    CCmdTarget();
    virtual ~CCmdTarget();
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // From now on the object answers IDispatch (and the interfaces of its interface map).
    void EnableAutomation();
    // The object's IDispatch (null unless automation is enabled), with a new reference when asked.
    LPDISPATCH GetIDispatch(BOOL addRef);

    ULONG InternalAddRef();
    // OnFinalRelease runs when the last reference goes.
    ULONG InternalRelease();
    HRESULT InternalQueryInterface(REFIID iid, void** object);
    // Deletes the object.
    virtual void OnFinalRelease();

    // The dispatch entry of a DISPID along the maps of the class and its bases, or null.
    const AFX_DISPMAP_ENTRY* FindDispatchEntry(DISPID dispid) const;

    long m_dwRef = 1;
    AFX_MODULE_STATE* m_pModuleState;

protected:
    static const AFX_DISPMAP dispatchMap;
    static const AFX_INTERFACEMAP interfaceMap;
    virtual const AFX_DISPMAP* GetDispatchMap() const;
    virtual const AFX_INTERFACEMAP* GetInterfaceMap() const;

private:
    friend IUnknown* AfxInterfacePart_Dispatch(CCmdTarget* target);

    class XDispatch : public IDispatch {
    public:
        explicit XDispatch(CCmdTarget& owner) : m_owner(owner) {}
        HRESULT QueryInterface(REFIID iid, void** object) override;
        ULONG AddRef() override;
        ULONG Release() override;
        HRESULT Invoke(DISPID member, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                       EXCEPINFO* excepInfo, UINT* argErr) override;

    private:
        CCmdTarget& m_owner;
    };

    bool m_bAutomation = false;
    XDispatch m_xDispatch{*this};
};

// How member arguments and results cross a late-bound call: the variant type of each C++ type.
template <class T>
struct AfxDispatchType;
template <>
struct AfxDispatchType<void> {
    static constexpr VARTYPE vt = VT_EMPTY;
};
template <>
struct AfxDispatchType<LPDISPATCH> {
    static constexpr VARTYPE vt = VT_DISPATCH;
    static LPDISPATCH From(const VARIANT& v) { return v.pdispVal; }
    static void To(VARIANT& v, LPDISPATCH value) {
        v.pdispVal = value;
        if (value) {
            value->AddRef();
        }
    }
};
template <>
struct AfxDispatchType<short> {
    static constexpr VARTYPE vt = VT_I2;
    static short From(const VARIANT& v) { return v.iVal; }
    static void To(VARIANT& v, short value) { v.iVal = value; }
};
template <>
struct AfxDispatchType<LPCTSTR> {
    static constexpr VARTYPE vt = VT_BSTR;
    static LPCTSTR From(const VARIANT& v) { return v.bstrVal ? v.bstrVal : ""; }
};

// Converts argument index (0 for the first) to the parameter's type; on failure *argErr names the
// argument's place in DISPPARAMS.
HRESULT AfxDispatchArgument(DISPPARAMS* params, UINT index, VARTYPE vt, VARIANT& converted, UINT* argErr);

// The converted arguments of one call, cleared when the call is over (also when the member throws).
template <std::size_t N>
struct AfxDispatchArguments {
    AfxDispatchArguments() {
        for (VARIANT& value : values) {
            VariantInit(&value);
        }
    }
    ~AfxDispatchArguments() {
        for (VARIANT& value : values) {
            VariantClear(&value);
        }
    }
    AfxDispatchArguments(const AfxDispatchArguments&) = delete;
    AfxDispatchArguments& operator=(const AfxDispatchArguments&) = delete;
    VARIANT values[N + 1];
};

// Converts each argument to its parameter's type, calls the member and stores its result.
template <class Class, class R, class... Args>
struct AfxDispatchMember {
    template <R (Class::*Member)(Args...)>
    static HRESULT Invoke(CCmdTarget* target, DISPPARAMS* params, VARIANT* result, UINT* argErr) {
        if (params->cArgs != sizeof...(Args)) {
            return DISP_E_BADPARAMCOUNT;
        }
        constexpr VARTYPE types[] = {AfxDispatchType<Args>::vt..., VT_EMPTY};
        AfxDispatchArguments<sizeof...(Args)> converted;
        HRESULT hr = S_OK;
        for (UINT i = 0; i < sizeof...(Args) && SUCCEEDED(hr); ++i) {
            hr = AfxDispatchArgument(params, i, types[i], converted.values[i], argErr);
        }
        if (SUCCEEDED(hr)) {
            hr = Call<Member>(static_cast<Class*>(target), converted.values, result,
                              std::index_sequence_for<Args...>{});
        }
        return hr;
    }

    template <R (Class::*Member)(Args...), std::size_t... I>
    static HRESULT Call(Class* object, VARIANT* converted, VARIANT* result, std::index_sequence<I...>) {
        if constexpr (std::is_void_v<R>) {
            (object->*Member)(AfxDispatchType<Args>::From(converted[I])...);
        } else {
            R value = (object->*Member)(AfxDispatchType<Args>::From(converted[I])...);
            if (result) {
                VariantInit(result);
                result->vt = AfxDispatchType<R>::vt;
                AfxDispatchType<R>::To(*result, value);
            }
        }
        return S_OK;
    }

    // Whether a map entry's declared result type and VTS_ list fit the member.
    static consteval bool Matches(VARTYPE resultType, const char* paramTypes) {
        if (resultType != AfxDispatchType<R>::vt) {
            return false;
        }
        const VARTYPE expected[] = {AfxDispatchType<Args>::vt..., VT_EMPTY};
        std::size_t i = 0;
        for (; paramTypes[i] != 0; ++i) {
            if (i >= sizeof...(Args) || static_cast<VARTYPE>(paramTypes[i]) != expected[i]) {
                return false;
            }
        }
        return i == sizeof...(Args);
    }
};

template <class Class, class R, class... Args>
AfxDispatchMember<Class, R, Args...> AfxDispatchMemberOf(R (Class::*)(Args...));

// The invoker of a dispatch-map entry; a declaration that does not fit the member fails to compile.
template <auto Member>
consteval AfxDispatchInvoker AfxDispatchEntry(VARTYPE resultType, const char* paramTypes) {
    using Traits = decltype(AfxDispatchMemberOf(Member));
    if (!Traits::Matches(resultType, paramTypes)) {
        throw "the dispatch map entry does not fit the member's signature";
    }
    return &Traits::template Invoke<Member>;
}

#pragma GCC visibility pop

#define DECLARE_DISPATCH_MAP()                                                                               \
private:                                                                                                     \
    static const AFX_DISPMAP_ENTRY _dispatchEntries[];                                                       \
                                                                                                             \
protected:                                                                                                   \
    static const AFX_DISPMAP dispatchMap;                                                                    \
    const AFX_DISPMAP* GetDispatchMap() const override;

#define BEGIN_DISPATCH_MAP(theClass, baseClass)                                                              \
    const AFX_DISPMAP* theClass::GetDispatchMap() const {                                                    \
        return &theClass::dispatchMap;                                                                       \
    }                                                                                                        \
    const AFX_DISPMAP theClass::dispatchMap = {&baseClass::dispatchMap, &theClass::_dispatchEntries[0]};     \
    const AFX_DISPMAP_ENTRY theClass::_dispatchEntries[] = {

#define DISP_FUNCTION(theClass, szExternalName, pfnMember, vtRetVal, vtsParams)                              \
    {szExternalName, DISPID_UNKNOWN, AfxDispatchEntry<&theClass::pfnMember>(vtRetVal, vtsParams)},

#define DISP_FUNCTION_ID(theClass, szExternalName, dispid, pfnMember, vtRetVal, vtsParams)                   \
    {szExternalName, dispid, AfxDispatchEntry<&theClass::pfnMember>(vtRetVal, vtsParams)},

#define END_DISPATCH_MAP()                                                                                   \
    { nullptr, DISPID_UNKNOWN, nullptr }                                                                     \
    }                                                                                                        \
    ;

#define DECLARE_INTERFACE_MAP()                                                                              \
private:                                                                                                     \
    static const AFX_INTERFACEMAP_ENTRY _interfaceEntries[];                                                 \
                                                                                                             \
protected:                                                                                                   \
    static const AFX_INTERFACEMAP interfaceMap;                                                              \
    const AFX_INTERFACEMAP* GetInterfaceMap() const override;

#define BEGIN_INTERFACE_MAP(theClass, baseClass)                                                             \
    const AFX_INTERFACEMAP* theClass::GetInterfaceMap() const {                                              \
        return &theClass::interfaceMap;                                                                      \
    }                                                                                                        \
    const AFX_INTERFACEMAP theClass::interfaceMap = {&baseClass::interfaceMap,                               \
                                                     &theClass::_interfaceEntries[0]};                       \
    const AFX_INTERFACEMAP_ENTRY theClass::_interfaceEntries[] = {

#define INTERFACE_PART(theClass, iid, localClass) {&iid, &AfxInterfacePart_##localClass},

#define END_INTERFACE_MAP()                                                                                  \
    { nullptr, nullptr }                                                                                     \
    }                                                                                                        \
    ;
