/*
 * Gathers the live resource counts and keeps a countdown per kind of call, which each such call
 * asks once whether it must fail.
 */
#include "win/sysresources.h"

#include "win/internal.h"

#include <map>

namespace {

// The calls still to go before each armed fault.
std::map<ResourceCall, int>& Faults() {
    static std::map<ResourceCall, int> faults;
    return faults;
}

} // namespace

SystemResourceCounts CurrentSystemResources() {
    return {win_internal::LiveDeviceContexts(), win_internal::LiveGdiObjects(), win_internal::LiveMetafiles(),
            win_internal::LiveGlobalBlocks()};
}

void FailResourceCall(ResourceCall call, int nth) {
    if (nth > 0)
        Faults()[call] = nth;
    else
        Faults().erase(call);
}

void ClearResourceFaults() {
    Faults().clear();
}

bool ResourceCallFails(ResourceCall call) {
    auto it = Faults().find(call);
    // Armed with 2, the first call counts down to 1 and passes; the second reaches 0, fails and
    // disarms the fault.
    if (it == Faults().end() || --it->second > 0)
        return false;
    Faults().erase(it);
    return true;
}
