/*
 * Finds the newest failed call among those the host recorded since the last look, then climbs from
 * its object to the enclosing package and builds that package's path.
 */
#include "FailureSite.h"

#include <algorithm>
#include <variant>
#include <vector>

namespace {

bool IsPackage(const simhost::HostObject& object) {
    const std::vector<std::string>& names = object.Type().names;
    return std::find(names.begin(), names.end(), "Package") != names.end();
}

} // namespace

std::string ModelNameOf(const simhost::HostObject& object) {
    const simhost::HostValue* name = object.Find("GetName");
    // A name held as anything but a string gives null here and so counts as empty.
    const std::string* text = name ? std::get_if<std::string>(name) : nullptr;
    return text ? *text : std::string();
}

std::optional<std::string> PackageOfLastFailure(const simhost::Host& host, std::size_t& seen) {
    const std::vector<simhost::CallRecord>& calls = host.Calls();
    const simhost::HostObject* failed = nullptr;
    for (std::size_t i = seen; i < calls.size(); ++i) {
        if (FAILED(calls[i].hr))
            failed = calls[i].object;
    }
    // Advances even when nothing failed, so a failure is reported once.
    seen = calls.size();
    while (failed && !IsPackage(*failed))
        failed = failed->Parent();
    if (failed == nullptr)
        return std::nullopt;
    std::string path = ModelNameOf(*failed);
    // Parents go in front, "B" becoming "A/B", until the first that is not a package.
    for (const simhost::HostObject* parent = failed->Parent(); parent && IsPackage(*parent);
         parent = parent->Parent())
        path = ModelNameOf(*parent) + "/" + path;
    return path;
}
