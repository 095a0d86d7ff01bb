#include "publishers/tests/ViewsSite.h"

namespace viewtests {

namespace {

// The file names of the logical view's pages, which these publishers link before they are written.
constexpr const char* kLogicalPages[] = {"class", "capsule", "protocol",
                                         "uc",    "logpkg",  "analysisstatemachine"};

} // namespace

bool WrittenByOthers(const std::string& pathInSite) {
    const std::filesystem::path target(pathInSite);
    // The viewer's files, in "webviewer/" and the site's own folder.
    if (pathInSite.starts_with("webviewer/") ||
        (pathInSite.find('/') == std::string::npos && pathInSite.ends_with(".html")))
        return true;
    // The pages of associations, which the classes, capsules and protocols at their ends write.
    if (target.parent_path().filename() == "looseends")
        return true;
    const std::string name = target.filename().string();
    for (const char* prefix : kLogicalPages) {
        if (name.starts_with(prefix))
            return true;
    }
    return false;
}

} // namespace viewtests
