// The pages of a published site that a reader cannot reach: a page is reached when a page that is
// reached links it (a link, a frame or picture source, a script's redirection or the address it
// reads, an area of an image map or a region of a picture applet) or when the contents tree names
// it (a record's page or documentation, in a contents file that is reached, such as the one the
// viewer's contents page reads, and the contents files its records name, and so on down). The walk
// starts from the root page; every ".htm" page the publishers wrote must be reached from there.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The ".htm" pages below the root page's folder that nothing leads to from the root page, by their
// path in the site, sorted.
std::vector<std::string> UnreachedPages(const std::filesystem::path& rootPage);

} // namespace testsupport
