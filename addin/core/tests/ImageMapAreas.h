// Test aids for diagram pages: the areas of a page's image map (or of its picture applet's nodes),
// and the check that an area lies over the shape the simulated host drew for its view.
#pragma once

#include "DiagramPicture.h"
#include "testsupport/PictureFiles.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace imagemap {

struct Area {
    std::vector<std::pair<int, int>> points;
    std::string href;
};

inline std::vector<std::pair<int, int>> Pairs(const std::vector<int>& numbers) {
    std::vector<std::pair<int, int>> pairs;
    for (std::size_t i = 0; i + 1 < numbers.size(); i += 2)
        pairs.emplace_back(numbers[i], numbers[i + 1]);
    return pairs;
}

inline std::vector<int> Numbers(const std::string& text) {
    std::vector<int> numbers;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        numbers.push_back(std::stoi(item));
    return numbers;
}

// The text between the first marker after `from` and the quotation mark that ends it.
inline std::string Quoted(const std::string& text, const std::string& marker, std::size_t& from) {
    const std::size_t start = text.find(marker, from);
    if (start == std::string::npos) {
        from = std::string::npos;
        return {};
    }
    const std::size_t end = text.find('"', start + marker.size());
    from = end;
    return text.substr(start + marker.size(), end - start - marker.size());
}

// The areas of a page: its image map's, or its applet's nodes.
inline std::vector<Area> AreasOf(const std::string& page) {
    std::vector<Area> areas;
    for (std::size_t at = 0;;) {
        const std::string coordinates = Quoted(page, "<AREA Shape=\"Polygon\" coords = \"", at);
        if (at == std::string::npos)
            break;
        areas.push_back({Pairs(Numbers(coordinates)), Quoted(page, "HREF=\"", at)});
    }
    std::size_t at = 0;
    std::stringstream nodes(Quoted(page, "<param name=nodes value=\"", at));
    for (std::string node; std::getline(nodes, node, ';');) {
        const std::size_t lastComma = node.rfind(',');
        std::vector<int> numbers = Numbers(node.substr(0, lastComma));
        numbers.erase(numbers.begin()); // the count of points
        areas.push_back({Pairs(numbers), node.substr(lastComma + 1)});
    }
    return areas;
}

// The centre of the area lies on the shape drawn in the picture: inside a filled shape (in its fill
// colour, within the tolerance of a lossy format), or next to a line.
inline void ExpectAreaOverShape(const Area& area, const testsupport::PictureFile& picture,
                                simhost::ViewShape shape, int tolerance) {
    SCOPED_TRACE(area.href);
    ASSERT_FALSE(area.points.empty());
    int x = 0, y = 0;
    for (const auto& [px, py] : area.points) {
        x += px;
        y += py;
    }
    x /= static_cast<int>(area.points.size());
    y /= static_cast<int>(area.points.size());
    const std::uint32_t colour = testsupport::RgbOf(simhost::FillOf(shape));
    ASSERT_NE(colour, 0xFFFFFFu);
    if (shape == simhost::ViewShape::kLine) {
        // A line is a pixel or two wide: its centre's neighbourhood holds it.
        bool onTheLine = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                onTheLine = onTheLine || testsupport::ColorsNear(picture.At(x + dx, y + dy), colour, 100);
        EXPECT_TRUE(onTheLine) << x << "," << y;
    } else {
        EXPECT_TRUE(testsupport::ColorsNear(picture.At(x, y), colour, tolerance))
            << x << "," << y << ": " << std::hex << picture.At(x, y);
    }
}

} // namespace imagemap
