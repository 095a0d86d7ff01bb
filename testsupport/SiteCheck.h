// A published site as a reader meets it: every page is whole, every link of every page and every
// entry of every "contents.cnt" leads to a file of the site, every contents file is well formed,
// every picture a page shows can be read, and a run wrote nothing beside its site.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct SiteCheck {
    // What a reader would stumble on, each as "where: what" (the file's path in the site first).
    std::vector<std::string> faults;
    // Links that lead outside the site by design, each as "where: link": an external document's
    // original path (absolute) and "file:" links. Other URLs with a scheme are listed too.
    std::vector<std::string> outside;
    // Links to pages not written yet that the caller expects to be missing, as "where: link".
    std::vector<std::string> pending;
};

// Whether a missing file, by its path in the site, is one the caller knows is not written, where
// `from` links it: the linking file's path in the site (a contents file's with ":" and the line).
using PendingPage = std::function<bool(const std::string& pathInSite, const std::string& from)>;

// Checks every page (.htm, .html) and every "contents.cnt" below the site's folder.
SiteCheck CheckSite(const std::filesystem::path& site, const PendingPage& pending = {});

// The regular files below a folder by their path in it, each with its size and time of change:
// taken before and after a run to see what the run wrote.
using FolderSnapshot = std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>>;
FolderSnapshot SnapshotOf(const std::filesystem::path& folder);

// The files that are new or changed in `after`, other than those below `inside` (a path in the
// snapshot's folder, such as the site's folder) and those named in `expected`.
std::vector<std::string> WrittenOutside(const FolderSnapshot& before, const FolderSnapshot& after,
                                        const std::string& inside,
                                        const std::vector<std::string>& expected = {});

} // namespace testsupport
