/*
 * Translates the kinds in an operation row into what a late-bound call needs: argument count,
 * dispatch flag and result type.
 */
#include "HostOperationTable.h"

#include <string>

int HostArgCount(HostArgKind args) {
    switch (args) {
    case HostArgKind::kNONE:
        return 0;
    case HostArgKind::kSTR3:
        return 3;
    // kI2, kSTR and kDISP land here; a new kind taking another number of arguments needs its own
    // case.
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
