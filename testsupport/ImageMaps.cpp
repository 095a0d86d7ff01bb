#include "testsupport/ImageMaps.h"

#include <sstream>

namespace testsupport {
namespace {

std::vector<std::pair<int, int>> Pairs(const std::vector<int>& numbers) {
    std::vector<std::pair<int, int>> pairs;
    for (std::size_t i = 0; i + 1 < numbers.size(); i += 2)
        pairs.emplace_back(numbers[i], numbers[i + 1]);
    return pairs;
}

std::vector<int> Numbers(const std::string& text) {
    std::vector<int> numbers;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        numbers.push_back(std::stoi(item));
    return numbers;
}

// The text between the first marker after `from` and the quotation mark that ends it.
std::string Quoted(const std::string& text, const std::string& marker, std::size_t& from) {
    const std::size_t start = text.find(marker, from);
    if (start == std::string::npos) {
        from = std::string::npos;
        return {};
    }
    const std::size_t end = text.find('"', start + marker.size());
    from = end;
    return text.substr(start + marker.size(), end - start - marker.size());
}

} // namespace

std::vector<MapArea> MapAreasOf(const std::string& page) {
    std::vector<MapArea> areas;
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

std::pair<int, int> CentreOf(const MapArea& area) {
    if (area.points.empty())
        return {0, 0};
    int x = 0, y = 0;
    for (const auto& [px, py] : area.points) {
        x += px;
        y += py;
    }
    const int count = static_cast<int>(area.points.size());
    return {x / count, y / count};
}

bool ShowsColourAt(const PictureFile& picture, std::pair<int, int> point, std::uint32_t colour, int tolerance,
                   bool line) {
    const auto [x, y] = point;
    const int reach = line ? 1 : 0;
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px >= 0 && py >= 0 && px < picture.width && py < picture.height &&
                ColorsNear(picture.At(px, py), colour, tolerance))
                return true;
        }
    }
    return false;
}

} // namespace testsupport
