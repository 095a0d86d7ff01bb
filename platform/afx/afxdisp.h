// COleDispatchDriver: the client side of late-bound automation calls.
#pragma once

#include "afx/afxexcept.h"
#include "afx/afxstr.h"

#include <cstddef>
#include <type_traits>

#pragma GCC visibility push(default)

// Parameter-type codes: one byte per argument, concatenated into a list ("VTS_BSTR VTS_I2"). Each
// code takes an argument of its kind:
//   VTS_I2, VTS_I4, VTS_BOOL  an integer (short, int, long, BOOL, bool, an enumerator)
//   VTS_R4                    a number (float, double or an integer)
//   VTS_BSTR                  a text (const char* or CString), copied into a BSTR for the call
//   VTS_DISPATCH              an object (LPDISPATCH or a driver holding one), borrowed for the call
#define VTS_NONE ""
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_R4 "\x04"
#define VTS_BSTR "\x08"
#define VTS_DISPATCH "\x09"
#define VTS_BOOL "\x0B"

// The parameter-type list of a call: a VTS_ literal, a BYTE array, or null for none.
class DispatchParamTypes {
public:
    DispatchParamTypes(const BYTE* codes) : m_codes(codes) {}
    DispatchParamTypes(const char* codes) : m_codes(reinterpret_cast<const BYTE*>(codes)) {}
    DispatchParamTypes(std::nullptr_t) {}
    const BYTE* Codes() const { return m_codes; }

private:
    const BYTE* m_codes = nullptr;
};

// One argument of a call as the caller gave it; the parameter-type code decides how it is passed.
class DispatchArg {
public:
    enum Kind { None, Integer, Real, Text, Object, Null };

    DispatchArg() = default;
    template <class T>
    requires std::is_integral_v<T> || std::is_enum_v<T> DispatchArg(T value)
        : m_kind(Integer), m_integer(static_cast<long long>(value)) {}
    template <class T>
    requires std::is_floating_point_v<T> DispatchArg(T value)
        : m_kind(Real), m_real(static_cast<double>(value)) {}
    DispatchArg(const char* text) : m_kind(text ? Text : Null), m_text(text) {}
    DispatchArg(const CString& text) : m_kind(Text), m_text(text.GetString()) {}
    DispatchArg(IDispatch* object) : m_kind(object ? Object : Null), m_object(object) {}
    DispatchArg(std::nullptr_t) : m_kind(Null) {}

    Kind GetKind() const { return m_kind; }
    long long GetInteger() const { return m_integer; }
    double GetReal() const { return m_kind == Integer ? static_cast<double>(m_integer) : m_real; }
    const char* GetText() const { return m_text; }
    IDispatch* GetObject() const { return m_object; }

private:
    Kind m_kind = None;
    long long m_integer = 0;
    double m_real = 0;
    const char* m_text = nullptr;
    IDispatch* m_object = nullptr;
};

class COleDispatchDriver {
public:
    COleDispatchDriver() = default;
    // Takes over one reference of dispatch; with autoRelease it is released when let go.
    COleDispatchDriver(LPDISPATCH dispatch, BOOL autoRelease = TRUE);
    // Holds the same object with a reference of its own.
    COleDispatchDriver(const COleDispatchDriver& other);
    const COleDispatchDriver& operator=(const COleDispatchDriver& other);
    ~COleDispatchDriver() { ReleaseDispatch(); }

    operator LPDISPATCH() const { return m_lpDispatch; }

    // Lets go of the current object (ReleaseDispatch), then holds dispatch.
    void AttachDispatch(LPDISPATCH dispatch, BOOL autoRelease = TRUE);
    // Hands the object (and the reference the driver held) to the caller without releasing it.
    LPDISPATCH DetachDispatch();
    // Releases the object when auto-release is on, and forgets it either way.
    void ReleaseDispatch();

    // Calls member dispId with the call kind wFlags and the arguments described by paramTypes, and
    // stores the result converted to resultType in *result:
    //   VT_BSTR CString*, VT_DISPATCH LPDISPATCH* (with its reference), VT_BOOL BOOL*,
    //   VT_I2 short*, VT_I4 std::int32_t*, VT_R4 float*, VT_EMPTY none.
    // A failure reported with exception information throws COleDispatchException; any other
    // failure throws COleException: a failed call, a result that does not convert, and arguments
    // that do not fit their codes (DISP_E_BADPARAMCOUNT, DISP_E_TYPEMISMATCH, DISP_E_BADVARTYPE;
    // then no call is made). A driver holding no object makes no call: a CString result is emptied
    // and any other result is left as it is.
    template <class... Args>
    void InvokeHelper(DISPID dispId, WORD wFlags, VARTYPE resultType, void* result,
                      DispatchParamTypes paramTypes, const Args&... args) {
        const DispatchArg list[] = {DispatchArg(args)..., DispatchArg()};
        InvokeHelperArgs(dispId, wFlags, resultType, result, paramTypes.Codes(), list, sizeof...(Args));
    }
    void InvokeHelperArgs(DISPID dispId, WORD wFlags, VARTYPE resultType, void* result,
                          const BYTE* paramTypes, const DispatchArg* args, std::size_t argCount);

    // A property get (InvokeHelper with DISPATCH_PROPERTYGET and no arguments).
    void GetProperty(DISPID dispId, VARTYPE resultType, void* result) const;
    // A property put of one value of type valueType (VT_I2, VT_BSTR ... as the VTS_ codes take it).
    void SetProperty(DISPID dispId, VARTYPE valueType, const DispatchArg& value);

    LPDISPATCH m_lpDispatch = nullptr;
    BOOL m_bAutoRelease = TRUE;
};

#pragma GCC visibility pop
