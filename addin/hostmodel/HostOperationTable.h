// The operations table as data: one entry per row of HostOperations.def, in table order.
// The simulated host serves calls from it and the tests walk it; the proxy classes are generated
// from the same rows (HostProxies.h).
#pragma once

#include "com/oleauto.h"

#include <cstddef>
#include <iterator>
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

namespace hostops {
// The rows, visible to constant expressions: a list of the table may name the operation that
// every element of its kind answers (core/HostCollections.h), looked up while compiling.
inline constexpr HostOperation kTable[] = {
#define HOST_PROXY(Proxy)
#define HOST_PROXY_END(Proxy)
#define HOST_OP(Proxy, Operation, Call, Dispid, Args, Result)                                                \
    {#Proxy, #Operation, HostCallKind::k##Call, Dispid, HostArgKind::k##Args, HostResultKind::k##Result},
#include "HostOperations.def"
#undef HOST_OP
#undef HOST_PROXY_END
#undef HOST_PROXY
};
} // namespace hostops

// Every row of the table.
constexpr std::span<const HostOperation> HostOperations() {
    return hostops::kTable;
}

// The index of one proxy's operation in the table, or the table's size for none. Rows are read by
// index, not through pointers: the sanitizer build's null checks would make a pointer's member
// unreadable while compiling.
constexpr std::size_t HostOperationIndex(std::string_view proxy, std::string_view operation) {
    std::size_t at = 0;
    while (at < std::size(hostops::kTable) &&
           (hostops::kTable[at].proxy != proxy || hostops::kTable[at].operation != operation))
        ++at;
    return at;
}

// What an operation that gives one object may give: a HOST_REF row of HostOperations.def.
struct HostReference {
    std::string_view name;   // "Proxy::Operation"
    std::string_view owners; // the host types of the objects asked that the row is for; "" for all
    std::string_view kinds;  // as a list's Kinds
    // The operation the Kinds name ("EnumValueProxy::GetText"), or null for Kinds of type names.
    const HostOperation* probe;
};

namespace hostops {
// The index of the operation that Kinds of the form "Proxy::Operation" name, a row of the table that
// takes no argument and gives an answer; the table's size for Kinds of type names.
consteval std::size_t ProbeIndexOfKinds(std::string_view kinds) {
    const std::size_t colons = kinds.find("::");
    if (colons == std::string_view::npos)
        return std::size(kTable);
    const std::size_t at = HostOperationIndex(kinds.substr(0, colons), kinds.substr(colons + 2));
    if (at == std::size(kTable) || kTable[at].args != HostArgKind::kNONE ||
        kTable[at].result == HostResultKind::kVOID)
        throw "Kinds name no operation of the table without arguments";
    return at;
}

// That operation's row, or null for Kinds of type names.
consteval const HostOperation* ProbeOfKinds(std::string_view kinds) {
    const std::size_t at = ProbeIndexOfKinds(kinds);
    return at == std::size(kTable) ? nullptr : &kTable[at];
}

inline constexpr HostReference kReferences[] = {
#define HOST_PROXY(Proxy)
#define HOST_PROXY_END(Proxy)
#define HOST_OP(Proxy, Operation, Call, Dispid, Args, Result)
#define HOST_REF(Proxy, Operation, Owners, Kinds)                                                            \
    {#Proxy "::" #Operation, Owners, Kinds, ProbeOfKinds(Kinds)},
#include "HostOperations.def"
#undef HOST_REF
#undef HOST_OP
#undef HOST_PROXY_END
#undef HOST_PROXY
};
} // namespace hostops

// The rows of one operation in hostops::kReferences (they stand together): where they begin and how
// many there are; none for an operation without rows.
struct HostReferenceRows {
    std::size_t first = 0;
    std::size_t count = 0;
    constexpr std::span<const HostReference> Rows() const {
        return std::span<const HostReference>(hostops::kReferences).subspan(first, count);
    }
};

// The rows of the operation "Proxy::Operation".
constexpr HostReferenceRows HostReferenceRowsOf(std::string_view name) {
    HostReferenceRows rows;
    while (rows.first < std::size(hostops::kReferences) && hostops::kReferences[rows.first].name != name)
        ++rows.first;
    while (rows.first + rows.count < std::size(hostops::kReferences) &&
           hostops::kReferences[rows.first + rows.count].name == name)
        ++rows.count;
    return rows;
}

// The row of one proxy's operation, or null.
constexpr const HostOperation* FindHostOperation(std::string_view proxy, std::string_view operation) {
    const std::size_t at = HostOperationIndex(proxy, operation);
    return at == std::size(hostops::kTable) ? nullptr : &hostops::kTable[at];
}

// How many arguments a call of the kind takes.
int HostArgCount(HostArgKind args);
// The dispatch flag of a call kind (DISPATCH_PROPERTYGET or DISPATCH_METHOD).
WORD HostCallFlags(HostCallKind call);
// The variant type a result is asked for with (VT_EMPTY for none).
VARTYPE HostResultType(HostResultKind result);
// "Proxy::Operation".
std::string HostOperationName(const HostOperation& op);
