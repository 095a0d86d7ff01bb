// Calls through the proxies by operation: every row of the operations table as a function that
// attaches the row's proxy to an object, makes the call and gives the object it returns (with the
// reference the call handed over), or null for any other result.
#pragma once

#include "SimHost.h"
#include "hostmodel/HostProxies.h"

#include <string>
#include <string_view>
#include <type_traits>

namespace simhost::testing {

using ProxyObjectCall = LPDISPATCH (*)(IDispatch* object, IDispatch* argument);

template <class F>
LPDISPATCH ObjectResult(F call) {
    if constexpr (std::is_same_v<decltype(call()), LPDISPATCH>) {
        return call();
    } else {
        call();
        return nullptr;
    }
}

#define HOST_WALK_ARGS_NONE
#define HOST_WALK_ARGS_I2                                                                                    \
    short {                                                                                                  \
        1                                                                                                    \
    }
#define HOST_WALK_ARGS_STR ""
#define HOST_WALK_ARGS_DISP argument
#define HOST_WALK_ARGS_STR3 "", "", ""
#define HOST_PROXY(Proxy)
#define HOST_PROXY_END(Proxy)
#define HOST_OP(Proxy, Operation, Call, Dispid, Args, Result)                                                \
    {#Proxy "::" #Operation, [](IDispatch* object, [[maybe_unused]] IDispatch* argument) {                   \
         Proxy proxy(object, FALSE);                                                                         \
         return ObjectResult([&] { return proxy.Operation(HOST_WALK_ARGS_##Args); });                        \
     }},
inline const std::pair<std::string_view, ProxyObjectCall> kProxyObjectCalls[] = {
#include "hostmodel/HostOperations.def"
};
#undef HOST_OP
#undef HOST_PROXY_END
#undef HOST_PROXY

// The call of one row ("ClassProxy::GetAttributes"), or null.
inline ProxyObjectCall ProxyCallOf(std::string_view row) {
    for (const auto& [name, call] : kProxyObjectCalls)
        if (name == row)
            return call;
    return nullptr;
}

// The object an operation gives, called through the row's proxy; the reference is released at
// once (the host keeps its objects), so only the object's identity is kept.
inline HostObject* CallForObject(IDispatch* object, std::string_view row, IDispatch* argument = nullptr) {
    ProxyObjectCall call = ProxyCallOf(row);
    LPDISPATCH result = call ? call(object, argument) : nullptr;
    COleDispatchDriver owner(result, TRUE);
    return dynamic_cast<HostObject*>(result);
}

} // namespace simhost::testing
