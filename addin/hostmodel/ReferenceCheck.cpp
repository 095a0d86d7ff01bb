/*
 * Passes an object answer through the check installed by SetReferenceCheck, or returns it
 * unchanged when null or unchecked.
 */
#include "hostmodel/HostProxies.h"

namespace hostcall {
namespace {
ReferenceCheck g_check = nullptr;
}

void SetReferenceCheck(ReferenceCheck check) {
    g_check = check;
}

LPDISPATCH CheckReference(LPDISPATCH asked, std::span<const HostReference> rows, LPDISPATCH answer) {
    return answer != nullptr && g_check != nullptr ? g_check(asked, rows, answer) : answer;
}

} // namespace hostcall
