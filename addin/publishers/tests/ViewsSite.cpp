#include "publishers/tests/ViewsSite.h"

namespace viewtests {

namespace {

// The file names of the logical view's pages, which these publishers link before they are written.
constexpr const char* kLogicalPages[] = {"class", "capsule", "protocol",
                                         "uc",    "logpkg",  "analysisstatemachine"};

bool IsLogicalPage(const std::filesystem::path& target) {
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

} // namespace

void ExpectLinksResolve(const std::filesystem::path& site) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(site)) {
        if (entry.path().extension() != ".htm")
            continue;
        const std::string page = ReadFile(entry.path());
        // Links of the text and areas of the image maps.
        for (const std::string marker : {"href=\"", "HREF=\""}) {
            for (std::size_t at = page.find(marker); at != std::string::npos; at = page.find(marker, at)) {
                at += marker.size();
                const std::string href = page.substr(at, page.find('"', at) - at);
                if (href.empty() || href.find(':') != std::string::npos)
                    continue; // a URL outside the site
                const std::filesystem::path target = entry.path().parent_path() / href;
                if (!IsLogicalPage(target)) {
                    EXPECT_TRUE(std::filesystem::exists(target))
                        << std::filesystem::relative(entry.path(), site) << " links " << href;
                }
            }
        }
    }
}

} // namespace viewtests
