#include "HostOperationTable.h"

#include <algorithm>
#include <string>

namespace {

constexpr HostOperation kOperations[] = {
#define HOST_PROXY(Proxy)
#define HOST_PROXY_END(Proxy)
#define HOST_OP(Proxy, Operation, Call, Dispid, Args, Result)                                                \
    {#Proxy, #Operation, HostCallKind::k##Call, Dispid, HostArgKind::k##Args, HostResultKind::k##Result},
#include "HostOperations.def"
#undef HOST_OP
#undef HOST_PROXY_END
#undef HOST_PROXY
};

} // namespace

std::span<const HostOperation> HostOperations() {
    return kOperations;
}

const HostOperation* FindHostOperation(std::string_view proxy, std::string_view operation) {
    auto it = std::find_if(std::begin(kOperations), std::end(kOperations), [&](const HostOperation& op) {
        return op.proxy == proxy && op.operation == operation;
    });
    return it == std::end(kOperations) ? nullptr : &*it;
}

int HostArgCount(HostArgKind args) {
    switch (args) {
    case HostArgKind::kNONE:
        return 0;
    case HostArgKind::kSTR3:
        return 3;
    default:
        return 1;
    }
}

WORD HostCallFlags(HostCallKind call) {
    return call == HostCallKind::kGET ? DISPATCH_PROPERTYGET : DISPATCH_METHOD;
}

VARTYPE HostResultType(HostResultKind result) {
    switch (result) {
    case HostResultKind::kSTRING:
        return VT_BSTR;
    case HostResultKind::kOBJECT:
        return VT_DISPATCH;
    case HostResultKind::kBOOL:
        return VT_BOOL;
    case HostResultKind::kSHORT:
        return VT_I2;
    case HostResultKind::kVOID:
        break;
    }
    return VT_EMPTY;
}

std::string HostOperationName(const HostOperation& op) {
    return std::string(op.proxy) + "::" + std::string(op.operation);
}
