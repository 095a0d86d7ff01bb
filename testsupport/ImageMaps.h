// The image maps of diagram pages read back: the areas of a page's map (or of its picture applet's
// nodes) with the pages they link, and whether the picture shows a shape's colour at an area's
// centre.
#pragma once

#include "testsupport/PictureFiles.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct MapArea {
    std::vector<std::pair<int, int>> points; // in the picture's pixels
    std::string href;                        // as the page writes it
};

// The areas of a page: its image map's, then its applet's nodes.
std::vector<MapArea> MapAreasOf(const std::string& page);

// The mean of the area's points.
std::pair<int, int> CentreOf(const MapArea& area);

// Whether the picture shows the colour (0x00RRGGBB) at the point, each channel within the
// tolerance; a line, a pixel or two wide, only needs to pass through the point's neighbourhood.
bool ShowsColourAt(const PictureFile& picture, std::pair<int, int> point, std::uint32_t colour, int tolerance,
                   bool line);

} // namespace testsupport
