// A bare automation object that counts its references and answers every call alike, for tests of
// what holds, hands on and releases objects (the program links vhy_com).
#pragma once

#include "com/oleauto.h"

namespace testsupport {

struct CountingDispatch : IDispatch {
    ULONG refs = 1;
    HRESULT answer = S_OK; // of every Invoke, which leaves its result untouched

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return answer;
    }
};

} // namespace testsupport
