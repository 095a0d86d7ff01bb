/*
 * Reads the clickable regions of a diagram page back out of its text and tests the pixels they
 * cover. MapAreasOf finds fixed markers in the page, cuts out the quoted values after them and
 * turns their comma-separated numbers into points, first for the image map and then for the
 * applet's nodes. CentreOf reduces such an area to one point, which ShowsColourAt can compare with
 * a picture that has already been read.
 */
#include "testsupport/ImageMaps.h"

#include <algorithm>
#include <sstream>

namespace testsupport {
namespace {

// The numbers alternate x and y; an odd one left at the end is dropped. Writing the test as i + 1
// < size also keeps an empty list from wrapping below zero.
std::vector<std::pair<int, int>> Pairs(const std::vector<int>& numbers) {
    std::vector<std::pair<int, int>> pairs;
    for (std::size_t i = 0; i + 1 < numbers.size(); i += 2)
        pairs.emplace_back(numbers[i], numbers[i + 1]);
    return pairs;
}

// An empty text gives no numbers, while an item that does not begin with a number makes std::stoi
// throw.
std::vector<int> Numbers(const std::string& text) {
    std::vector<int> numbers;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        numbers.push_back(std::stoi(item));
    return numbers;
}

// The text between the first marker after `from` and the quotation mark that ends it.
std::string Quoted(const std::string& text, const std::string& marker, std::size_t& from) {
    // `from` is both the start of the search and its result: it moves to the closing quotation
    // mark, so the next call goes on from there, or becomes npos when the marker is not found,
    // which ends the loop in MapAreasOf.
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
        // Braced initialisers are evaluated left to right and `at` already stands behind the
        // coordinates, so this takes the first HREF that follows them.
        areas.push_back({Pairs(Numbers(coordinates)), Quoted(page, "HREF=\"", at)});
    }
    std::size_t at = 0;
    std::stringstream nodes(Quoted(page, "<param name=nodes value=\"", at));
    // As the viewer reads them: each region up to a ';', its number of points, their x and y, and
    // the rest of the region, commas included, is the link.
    for (std::string node; std::getline(nodes, node, ';');) {
        std::vector<std::string> fields;
        std::stringstream in(node);
        for (std::string field; std::getline(in, field, ',');)
            fields.push_back(field);
        // std::getline gives no last field after a final comma, so it is added here: "1,5,6,"
        // splits into three fields and needs the fourth, an empty link, to pass the count below.
        if (node.ends_with(','))
            fields.emplace_back();
        // A region the viewer cannot read (no number of points first, too few fields) is left out.
        const auto isNumber = [](const std::string& field) {
            // At most eight characters, so that std::stoi and std::stoul below cannot overflow.
            return !field.empty() && field.size() < 9 &&
                   field.find_first_not_of("0123456789", field[0] == '-' ? 1 : 0) == std::string::npos &&
                   field != "-";
        };
        if (fields.empty() || !isNumber(fields[0]) || fields[0][0] == '-')
            continue;
        const std::size_t count = std::stoul(fields[0]);
        // One field for the count, two for each point and at least one for the link. The size is
        // tested first because the iterators after it would otherwise run past the end.
        if (fields.size() < 2 * count + 2 ||
            !std::all_of(fields.begin() + 1, fields.begin() + static_cast<long>(2 * count + 1), isNumber))
            continue;
        std::vector<int> numbers;
        for (std::size_t i = 1; i <= 2 * count; ++i)
            numbers.push_back(std::stoi(fields[i]));
        // Puts back the commas the split took out: in "1,5,6,a,b.htm" the link starts at field 3
        // and becomes "a,b.htm".
        std::string href;
        for (std::size_t i = 2 * count + 1; i < fields.size(); ++i)
            href += (i > 2 * count + 1 ? "," : "") + fields[i];
        areas.push_back({Pairs(numbers), href});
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
    // Kept as an int, since dividing by the unsigned size would turn a negative sum into a huge
    // number. The division drops the fraction: y values 0, 0 and 4 give 1.
    const int count = static_cast<int>(area.points.size());
    return {x / count, y / count};
}

bool ShowsColourAt(const PictureFile& picture, std::pair<int, int> point, std::uint32_t colour, int tolerance,
                   bool line) {
    const auto [x, y] = point;
    // A line is looked for in the 3 by 3 pixels around the point, anything else at the point
    // alone.
    const int reach = line ? 1 : 0;
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const int px = x + dx, py = y + dy;
            // The bounds come before At, which checks only the index into the whole list: an x
            // equal to the width would read the first pixel of the next row.
            if (px >= 0 && py >= 0 && px < picture.width && py < picture.height &&
                ColorsNear(picture.At(px, py), colour, tolerance))
                return true;
        }
    }
    return false;
}

} // namespace testsupport
