// Test aid for diagram pages: the check that an image-map area lies over the shape the simulated
// host drew for its view (the areas themselves are read by testsupport/ImageMaps.h).
#pragma once

#include "DiagramPicture.h"
#include "testsupport/ImageMaps.h"
#include "testsupport/PictureFiles.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace imagemap {

using Area = testsupport::MapArea;
using testsupport::MapAreasOf;

// The areas of a page: its image map's, then its applet's nodes.
inline std::vector<Area> AreasOf(const std::string& page) { return MapAreasOf(page); }

// The centre of the area lies on the shape drawn in the picture: inside a filled shape (in its fill
// colour, within the tolerance of a lossy format), or next to a line.
inline void ExpectAreaOverShape(const Area& area, const testsupport::PictureFile& picture,
                                simhost::ViewShape shape, int tolerance) {
    SCOPED_TRACE(area.href);
    ASSERT_FALSE(area.points.empty());
    const std::uint32_t colour = testsupport::RgbOf(simhost::FillOf(shape));
    ASSERT_NE(colour, 0xFFFFFFu);
    // A line is a pixel or two wide: its centre's neighbourhood holds it.
    const bool line = shape == simhost::ViewShape::kLine;
    const auto centre = testsupport::CentreOf(area);
    EXPECT_TRUE(testsupport::ShowsColourAt(picture, centre, colour, line ? 100 : tolerance, line))
        << centre.first << "," << centre.second;
}

} // namespace imagemap
