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
    // original path (absolute) and URLs of the schemes http, https, ftp, mailto and file. A link of
    // any other scheme (javascript:, or a relative link whose first segment reads as one) is a fault.
    std::vector<std::string> outside;
};

// Whether a file that the site links and that is missing, by its path in the site, is one that the
// caller knows others write (a part of a site a test writes with some of the publishers) or that a
// run cut short could not write.
using WrittenElsewhere = std::function<bool(const std::string& pathInSite)>;

// Checks every page (.htm, .html) and every "contents.cnt" below the site's folder. Links are read
// as a browser and a web server read them ('?' and '#' end the path, "%XX" is its byte, a ':'
// before any '/' makes a URL), contents files as the viewer reads them (a field of backslashes and
// "(" or ")" loses one backslash), and no two records may lead to one page (a swim lane's same
// record, which stands again wherever the lane is reached, excepted) nor to one child contents
// file. Each contents file is also read the way viewer/contents.html's script reads it (its title
// line in any file, "(" and ")" as labels where no block can open or close, the text as UTF-8 or
// else windows-1252, each link as a browser resolves a URL) and that tree must be the one the file
// holds as written (labels in the character set the site's pages declare). A missing file that
// `elsewhere` names is no fault.
SiteCheck CheckSite(const std::filesystem::path& site, const WrittenElsewhere& elsewhere = {});

// Checks the links of every page below the folder alone, as CheckSite does: for a part of a site
// that a test writes with some of the publishers, whose contents files are not whole.
SiteCheck CheckPageLinks(const std::filesystem::path& site, const WrittenElsewhere& elsewhere);

// The path a web server reads from a relative href: up to its '?' or '#', each "%XX" its byte.
std::string PathOfHref(const std::string& href);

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
