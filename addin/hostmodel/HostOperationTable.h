// The operations table as data: one entry per row of HostOperations.def, in table order.
// The simulated host serves calls from it and the tests walk it; the proxy classes are generated
// from the same rows (HostProxies.h).
#pragma once

#include "com/oleauto.h"

#include <span>
#include <string>
#include <string_view>

enum class HostCallKind { kGET, kMETHOD };
enum class HostArgKind { kNONE, kI2, kSTR, kDISP, kSTR3 };
enum class HostResultKind { kSTRING, kOBJECT, kBOOL, kSHORT, kVOID };

struct HostOperation {
    std::string_view proxy;     // "ModelElementProxy"
    std::string_view operation; // "GetName"
    HostCallKind call;
    DISPID dispid;
    HostArgKind args;
    HostResultKind result;
};

// Every row of the table.
std::span<const HostOperation> HostOperations();

// The row of one proxy's operation, or null.
const HostOperation* FindHostOperation(std::string_view proxy, std::string_view operation);

// How many arguments a call of the kind takes.
int HostArgCount(HostArgKind args);
// The dispatch flag of a call kind (DISPATCH_PROPERTYGET or DISPATCH_METHOD).
WORD HostCallFlags(HostCallKind call);
// The variant type a result is asked for with (VT_EMPTY for none).
VARTYPE HostResultType(HostResultKind result);
// "Proxy::Operation".
std::string HostOperationName(const HostOperation& op);
