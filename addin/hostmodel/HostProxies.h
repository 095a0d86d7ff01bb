// The proxy classes of the host's interfaces, one class per interface and one member per row of
// HostOperations.def. Each member makes one late-bound call: a property get through GetProperty,
// a method through InvokeHelper with DISPATCH_METHOD and the parameter types of its arguments;
// unless a publish run keeps the answer from an earlier call (KeptAnswers.h). An object that an
// operation with HOST_REF rows gives is checked for its kind (SetReferenceCheck).
#pragma once

#include "afx/afx.h"
#include "hostmodel/HostOperationTable.h"
#include "hostmodel/KeptAnswers.h"

#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

namespace hostcall {

template <class R>
constexpr VARTYPE kResultType = VT_EMPTY;
template <>
constexpr VARTYPE kResultType<CString> = VT_BSTR;
template <>
constexpr VARTYPE kResultType<LPDISPATCH> = VT_DISPATCH;
template <>
constexpr VARTYPE kResultType<BOOL> = VT_BOOL;
template <>
constexpr VARTYPE kResultType<short> = VT_I2;

// The argument of a call as its kept answer is keyed (KeptAnswers.h).
inline std::string_view ArgumentKey() {
    return {};
}
inline std::string_view ArgumentKey(LPCTSTR text) {
    return text ? std::string_view(text) : std::string_view();
}
struct IndexKey {
    char bytes[sizeof(short)];
    explicit IndexKey(short index) { std::memcpy(bytes, &index, sizeof index); }
};
inline std::string_view ArgumentKey(const IndexKey& index) {
    return {index.bytes, sizeof index.bytes};
}

// The answer kept from an earlier call when kept is true and a scope keeps one, else the host's
// through ask (which is kept when the call succeeds).
// Every failure is counted (CountFailedCall) on its way to the caller.
template <class R, bool kept, class Ask, class... Keys>
R Answer(COleDispatchDriver& driver, DISPID dispid, Ask ask, const Keys&... keys) {
    try {
        if constexpr (kept && !std::is_void_v<R>) {
            if (KeepingAnswers()) {
                const std::string_view argument = ArgumentKey(keys...);
                R result{};
                if (FindKeptAnswer(driver.m_lpDispatch, dispid, kResultType<R>, argument, &result))
                    return result;
                result = ask();
                KeepAnswer(driver.m_lpDispatch, dispid, kResultType<R>, argument, &result);
                return result;
            }
        }
        return ask();
    } catch (...) {
        CountFailedCall();
        throw;
    }
}

// What checks the object an operation gave against the operation's rows: it gives the object back,
// or, for an object of another kind, releases it and gives null. Without a check every object is
// taken as it comes.
using ReferenceCheck = LPDISPATCH (*)(LPDISPATCH asked, std::span<const HostReference> rows,
                                      LPDISPATCH answer);
void SetReferenceCheck(ReferenceCheck check);
// The answer as the check takes it; null stays null.
LPDISPATCH CheckReference(LPDISPATCH asked, std::span<const HostReference> rows, LPDISPATCH answer);

// The rows of an operation whose result is R: only an object is checked.
template <class R>
consteval HostReferenceRows RowsOf(std::string_view name) {
    if constexpr (std::is_same_v<R, LPDISPATCH>)
        return HostReferenceRowsOf(name);
    else
        return {};
}

// The answer of call, checked against the rows when there are any.
template <class R, HostReferenceRows rows, class Call>
R Checked(COleDispatchDriver& driver, Call call) {
    if constexpr (rows.count > 0)
        return CheckReference(driver.m_lpDispatch, rows.Rows(), call());
    else
        return call();
}

template <class R>
R Get(COleDispatchDriver& driver, DISPID dispid) {
    R result{};
    driver.GetProperty(dispid, kResultType<R>, &result);
    return result;
}

// paramTypes is a VTS_ list, or nullptr for a method without arguments.
template <class R, class ParamTypes, class... Args>
R Method(COleDispatchDriver& driver, DISPID dispid, ParamTypes paramTypes, Args... args) {
    if constexpr (std::is_void_v<R>) {
        driver.InvokeHelper(dispid, DISPATCH_METHOD, VT_EMPTY, nullptr, paramTypes, args...);
    } else {
        R result{};
        driver.InvokeHelper(dispid, DISPATCH_METHOD, kResultType<R>, &result, paramTypes, args...);
        return result;
    }
}

} // namespace hostcall

// The C++ type of each result kind of the table.
#define HOST_RESULT_STRING CString
#define HOST_RESULT_OBJECT LPDISPATCH
#define HOST_RESULT_BOOL BOOL
#define HOST_RESULT_SHORT short
#define HOST_RESULT_VOID void

// One member per call form (call kind and arguments); every call goes through hostcall::Answer,
// which counts its failures and answers the kept operations, and an object answer through
// hostcall::Checked.
#define HOST_CHECKED(Proxy, Operation, R, ...)                                                               \
    hostcall::Checked<R, hostcall::RowsOf<R>(#Proxy "::" #Operation)>(*this, [&] { return __VA_ARGS__; })
#define HOST_MEMBER_GET_NONE(Proxy, Operation, Dispid, R)                                                    \
    R Operation() {                                                                                          \
        return HOST_CHECKED(Proxy, Operation, R,                                                             \
                            hostcall::Answer<R, hostcall::IsKeptOperation(#Operation)>(                      \
                                *this, Dispid, [&] { return hostcall::Get<R>(*this, Dispid); }));            \
    }
#define HOST_MEMBER_METHOD_NONE(Proxy, Operation, Dispid, R)                                                 \
    R Operation() {                                                                                          \
        return HOST_CHECKED(Proxy, Operation, R,                                                             \
                            hostcall::Answer<R, hostcall::IsKeptOperation(#Operation)>(                      \
                                *this, Dispid, [&] { return hostcall::Method<R>(*this, Dispid, nullptr); }));\
    }
#define HOST_MEMBER_METHOD_I2(Proxy, Operation, Dispid, R)                                                   \
    R Operation(short index) {                                                                               \
        static const BYTE params[] = VTS_I2;                                                                 \
        return hostcall::Answer<R, hostcall::IsKeptOperation(#Operation)>(                                   \
            *this, Dispid, [&] { return hostcall::Method<R>(*this, Dispid, params, index); },                \
            hostcall::IndexKey(index));                                                                      \
    }
#define HOST_MEMBER_METHOD_STR(Proxy, Operation, Dispid, R)                                                  \
    R Operation(LPCTSTR text) {                                                                              \
        static const BYTE params[] = VTS_BSTR;                                                               \
        return hostcall::Answer<R, hostcall::IsKeptOperation(#Operation)>(                                   \
            *this, Dispid, [&] { return hostcall::Method<R>(*this, Dispid, params, text); }, text);          \
    }
#define HOST_MEMBER_METHOD_DISP(Proxy, Operation, Dispid, R)                                                 \
    R Operation(LPDISPATCH object) {                                                                         \
        static const BYTE params[] = VTS_DISPATCH;                                                           \
        return HOST_CHECKED(Proxy, Operation, R,                                                             \
                            hostcall::Answer<R, false>(*this, Dispid, [&] {                                  \
                                return hostcall::Method<R>(*this, Dispid, params, object);                   \
                            }));                                                                             \
    }
#define HOST_MEMBER_METHOD_STR3(Proxy, Operation, Dispid, R)                                                 \
    R Operation(LPCTSTR text1, LPCTSTR text2, LPCTSTR text3) {                                               \
        static const BYTE params[] = VTS_BSTR VTS_BSTR VTS_BSTR;                                             \
        return hostcall::Answer<R, false>(                                                                   \
            *this, Dispid, [&] { return hostcall::Method<R>(*this, Dispid, params, text1, text2, text3); }); \
    }

#define HOST_PROXY(Proxy)                                                                                    \
    class Proxy : public COleDispatchDriver {                                                                \
    public:                                                                                                  \
        using COleDispatchDriver::COleDispatchDriver;
#define HOST_OP(Proxy, Operation, Call, Dispid, Args, Result)                                                \
    HOST_MEMBER_##Call##_##Args(Proxy, Operation, Dispid, HOST_RESULT_##Result)
#define HOST_PROXY_END(Proxy)                                                                                \
    }                                                                                                        \
    ;

#include "HostOperations.def"

#undef HOST_PROXY
#undef HOST_OP
#undef HOST_PROXY_END
