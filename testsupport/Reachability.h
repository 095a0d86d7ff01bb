// The pages of a published site that a reader cannot reach: a page is reached when the contents
// tree names it (a record's page or documentation, in the site's "contents.cnt" and the contents
// files its records name, and so on down) or when a page that is reached links it (a link, a frame
// or picture source, a script's redirection, an area of an image map or a region of a picture
// applet). The walk starts from the top contents file and the viewer's frame pages (the ".html"
// pages: the root page and the files the viewer installs); every ".htm" page the publishers wrote
// must be reached from there.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The ".htm" pages below the site that nothing leads to, by their path in the site, sorted.
std::vector<std::string> UnreachedPages(const std::filesystem::path& site);

} // namespace testsupport
