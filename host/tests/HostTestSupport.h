// Raw late-bound calls on the simulated host, for the host's own tests.
#pragma once

#include "SimHost.h"

#include <string>
#include <vector>

namespace simhost::testing {

// One argument of a call, given in call order.
struct Arg {
    VARIANT v;
    Arg(short value) {
        v.vt = VT_I2;
        v.iVal = value;
    }
    Arg(const char* text) {
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(text);
    }
    Arg(IDispatch* object) {
        v.vt = VT_DISPATCH;
        v.pdispVal = object;
    }
};

struct Reply {
    HRESULT hr = S_OK;
    VARIANT value{};
    EXCEPINFO excep{};
    ~Reply() {
        VariantClear(&value);
        SysFreeString(excep.bstrDescription);
        SysFreeString(excep.bstrSource);
        SysFreeString(excep.bstrHelpFile);
    }
    std::string Text() const { return value.vt == VT_BSTR ? std::string(value.bstrVal) : "<not a text>"; }
    // The object of the reply, with the reference the call handed over; the caller releases it.
    IDispatch* Take() {
        IDispatch* object = value.vt == VT_DISPATCH ? value.pdispVal : nullptr;
        VariantInit(&value);
        return object;
    }
};

inline void Invoke(IDispatch* object, DISPID dispid, WORD flags, std::vector<Arg> args, Reply& reply) {
    std::vector<VARIANT> reversed;
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        reversed.push_back(it->v);
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    VariantInit(&reply.value);
    reply.hr = object->Invoke(dispid, IID_NULL, 0, flags, &params, &reply.value, &reply.excep, nullptr);
    for (VARIANT& v : reversed)
        if (v.vt == VT_BSTR)
            SysFreeString(v.bstrVal);
}

inline void Get(IDispatch* object, DISPID dispid, Reply& reply) {
    Invoke(object, dispid, DISPATCH_PROPERTYGET, {}, reply);
}
inline void Method(IDispatch* object, DISPID dispid, std::vector<Arg> args, Reply& reply) {
    Invoke(object, dispid, DISPATCH_METHOD, std::move(args), reply);
}

} // namespace simhost::testing
