// Small aids for reading host objects through the proxies.
#pragma once

#include "afx/afx.h"

// Holds a counted reference that the host handed over and releases it when it goes.
class HostRef {
public:
    explicit HostRef(LPDISPATCH object = nullptr) : m_object(object) {}
    ~HostRef() { Reset(nullptr); }
    HostRef(const HostRef&) = delete;
    HostRef& operator=(const HostRef&) = delete;

    // Takes over another reference and releases the one held.
    void Reset(LPDISPATCH object) {
        if (m_object)
            m_object->Release();
        m_object = object;
    }
    // Hands the reference held over to the caller.
    LPDISPATCH Detach() {
        LPDISPATCH object = m_object;
        m_object = nullptr;
        return object;
    }
    LPDISPATCH get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    LPDISPATCH m_object;
};

// One call through a proxy of kind P that borrows the object: Ask<ClassProxy>(p, &ClassProxy::GetName).
template <class P, class Operation>
auto Ask(LPDISPATCH object, Operation operation) {
    P proxy;
    proxy.AttachDispatch(object, FALSE);
    return (proxy.*operation)();
}
