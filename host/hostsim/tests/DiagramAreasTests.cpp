// The sample model published as a user publishes it, with bitmap, PNG and JPEG pictures: every
// area of every diagram page (the image map's, or the picture applet's regions) lies over the
// shape the host drew for its view, outline on outline, and a line's band holds the line.
#include "DiagramPicture.h"
#include "ModelBehaviour.h"
#include "SimHost.h"

#include "testsupport/ImageMaps.h"
#include "testsupport/PictureFiles.h"
#include "HostsimTest.h"

#include "testsupport/Programs.h"
#include "testsupport/SourceTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testsupport::MapArea;
using testsupport::PictureFile;

struct View {
    const simhost::HostObject* view;
    simhost::ViewShape shape;
    int l, t, r, b; // in the picture's pixels, as the add-in's areas give a view's corners
};

// The views of a diagram with their nested views, their corners scaled as the add-in scales them.
void CollectViews(const simhost::HostObject* views, double scale, std::vector<View>& into,
                  std::unordered_set<const simhost::HostObject*>& seen) {
    if (!views || !seen.insert(views).second)
        return;
    const auto number = [](const simhost::HostObject& view, const char* operation) {
        const simhost::HostValue* value = view.FindAt(simhost::OperationDispid("ItemViewProxy", operation));
        return value ? std::get<short>(*value) : short{0};
    };
    for (const simhost::HostObject* view : views->Items()) {
        const int x = number(*view, "GetXPosition"), y = number(*view, "GetYPosition");
        const int hw = number(*view, "GetWidth") / 2, hh = number(*view, "GetHeight") / 2;
        const auto px = [scale](int units) { return static_cast<int>(units * scale); };
        into.push_back({view, simhost::ShapeOf(*view), px(x - hw), px(y - hh), px(x + hw), px(y + hh)});
        CollectViews(view->ObjectAt(simhost::OperationDispid("ItemViewProxy", "GetSubViews")), scale, into,
                     seen);
    }
}

bool IsInk(std::uint32_t pixel) {
    return ((pixel >> 16) & 0xFF) < 110 && ((pixel >> 8) & 0xFF) < 110 && (pixel & 0xFF) < 110;
}

// Whether a pixel within the reach of the point is ink (the outline a pixel wide, or a line).
bool InkNear(const PictureFile& picture, int x, int y, int reach = 2) {
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px >= 0 && py >= 0 && px < picture.width && py < picture.height && IsInk(picture.At(px, py)))
                return true;
        }
    return false;
}

bool Shows(const PictureFile& picture, int x, int y, std::uint32_t colour, int tolerance) {
    return x >= 0 && y >= 0 && x < picture.width && y < picture.height &&
           testsupport::ColorsNear(picture.At(x, y), colour, tolerance);
}

// A rectangle's area: the four corners of a view, as the add-in lists them.
bool IsRectangle(const MapArea& area) {
    const auto& p = area.points;
    return p.size() == 4 && p[0].first == p[1].first && p[2].first == p[3].first &&
           p[0].second == p[3].second && p[1].second == p[2].second && p[0].first < p[2].first &&
           p[0].second < p[1].second;
}

// The area of a view's rectangle covers the shape drawn for the view: the shape's outline runs
// along the area's edges, its fill shows at the centre and not beyond the edges (a line's
// rectangle holds the line at its middle).
void ExpectRectangleOverShape(const MapArea& area, const View& view, const std::vector<View>& views,
                              const PictureFile& picture, int tolerance) {
    const int x0 = area.points[0].first, y0 = area.points[0].second;
    const int x1 = area.points[2].first, y1 = area.points[2].second;
    const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, w = x1 - x0, h = y1 - y0;
    using simhost::ViewShape;
    struct Probe {
        int x, y;
        const char* where;
    };
    std::vector<Probe> outline;
    switch (view.shape) {
    case ViewShape::kNothing:
        return;
    case ViewShape::kLine: // a line's rectangle, the line through its middle
        outline = {{cx, cy, "middle"}};
        break;
    case ViewShape::kActor: // the head at the top, the body through the centre
        outline = {{cx, y0, "head"}, {cx, cy, "body"}};
        break;
    case ViewShape::kPackage: // the tab at the top left
        outline = {{x0 + w / 5, y0, "tab"}, {x1, cy, "right"}, {cx, y1, "bottom"}, {x0, cy, "left"}};
        break;
    case ViewShape::kComponent: // the upper bar at the left
        outline = {{cx, y0, "top"}, {x1, cy, "right"}, {cx, y1, "bottom"}, {x0, y0 + h / 5 + h / 12, "bar"}};
        break;
    default:
        outline = {{cx, y0, "top"}, {x1, cy, "right"}, {cx, y1, "bottom"}, {x0, cy, "left"}};
        break;
    }
    for (const Probe& probe : outline)
        EXPECT_TRUE(InkNear(picture, probe.x, probe.y))
            << "no outline at the " << probe.where << " (" << probe.x << "," << probe.y << ")";
    const std::uint32_t fill = testsupport::RgbOf(simhost::FillOf(view.shape));
    if (fill == 0 || fill == 0xFFFFFF)
        return;
    EXPECT_TRUE(Shows(picture, cx, cy, fill, tolerance)) << "no fill at the centre";
    const Probe beyond[] = {
        {cx, y0 - 3, "above"}, {x1 + 3, cy, "right"}, {cx, y1 + 3, "below"}, {x0 - 3, cy, "left"}};
    // Beyond the edges, unless another shape of the same fill lies there (a role inside its
    // capsule's structure).
    const auto sameFillAt = [&](const Probe& probe) {
        return std::any_of(views.begin(), views.end(), [&](const View& other) {
            return &other != &view && simhost::FillOf(other.shape) == simhost::FillOf(view.shape) &&
                   probe.x >= other.l && probe.x <= other.r && probe.y >= other.t && probe.y <= other.b;
        });
    };
    for (const Probe& probe : beyond)
        EXPECT_TRUE(sameFillAt(probe) || !Shows(picture, probe.x, probe.y, fill, tolerance / 2))
            << "the shape's fill " << probe.where << " the area (" << probe.x << "," << probe.y << ")";
}

// The band of a line's outline (its points out along one side and back along the other) holds the
// line: ink at the middle of every segment.
void ExpectBandOverLine(const MapArea& area, const PictureFile& picture) {
    const auto& q = area.points;
    const std::size_t n = q.size() / 2;
    ASSERT_EQ(q.size(), 2 * n);
    ASSERT_GE(n, 2u);
    std::vector<std::pair<double, double>> path;
    for (std::size_t i = 0; i < n; ++i)
        path.emplace_back((q[i].first + q[2 * n - 1 - i].first) / 2.0,
                          (q[i].second + q[2 * n - 1 - i].second) / 2.0);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const int x = static_cast<int>(std::lround((path[i].first + path[i + 1].first) / 2));
        const int y = static_cast<int>(std::lround((path[i].second + path[i + 1].second) / 2));
        EXPECT_TRUE(InkNear(picture, x, y, 3)) << "no line in the band at (" << x << "," << y << ")";
    }
}

class DiagramAreas : public hostsimtest::HostsimTest {
protected:
    void SetUp() override {
        setenv("VHY_SCREEN_DPI", "96", 1);
        HostsimTest::SetUp();
    }
    void TearDown() override {
        HostsimTest::TearDown();
        unsetenv("VHY_SCREEN_DPI");
    }
};

TEST_F(DiagramAreas, EveryAreaOfTheSampleLiesOverItsDrawnShapeInEveryFormat) {
    const fs::path model = testsupport::SourceTreeRoot() / "host" / "models" / "junction.json";
    const simhost::Host host(model);
    struct Format {
        const char* option;
        const char* suffix;
        int tolerance;
    };
    for (const Format& format :
         {Format{"bmp", ".bmp", 0}, Format{"png", ".png", 0}, Format{"jpeg", ".jpg", 48}}) {
        SCOPED_TRACE(format.option);
        const fs::path site = scratch_.Path() / format.option;
        const testsupport::ProgramRun run = testsupport::RunProgram(
            HostsimPath(), {"publish", model.string(), "--root", (site / "index.html").string(),
                                "--diagrams", format.option, "--yes"});
        ASSERT_EQ(run.status, 0) << run.output;

        // Each diagram page, by the diagram whose id ends its name.
        std::set<std::string> kinds;
        int pages = 0, areas = 0;
        for (const auto& entry : fs::recursive_directory_iterator(site)) {
            const fs::path picturePath = fs::path(entry.path()).replace_extension(format.suffix);
            if (entry.path().extension() != ".htm" || !fs::exists(picturePath))
                continue;
            std::string stem = entry.path().stem().string();
            if (stem.ends_with(".txt"))
                stem.resize(stem.size() - 4);
            const simhost::HostObject* diagram = nullptr;
            for (std::size_t at = 0; at < stem.size() && !diagram; ++at)
                diagram = host.Find(stem.substr(at));
            ASSERT_NE(diagram, nullptr) << entry.path();
            SCOPED_TRACE(diagram->Id());
            kinds.insert(diagram->Type().name);
            ++pages;

            const PictureFile picture = testsupport::ReadPicture(picturePath);
            ASSERT_GT(picture.width, 0);
            if (std::string(format.option) == "bmp") {
                EXPECT_EQ(picture.bitsPerPixel, 4);
            }
            std::vector<View> views;
            std::unordered_set<const simhost::HostObject*> seen;
            // At 96 dots per inch and the diagram's zoom, as the add-in scales the views.
            const simhost::HostValue* zoom =
                diagram->FindAt(simhost::OperationDispid("DiagramProxy", "GetZoom"));
            const double scale = 96 * (1 / 300.0) * ((zoom ? std::get<short>(*zoom) : 100) * 0.01);
            CollectViews(diagram->ObjectAt(simhost::OperationDispid("DiagramProxy", "GetItemViews")), scale,
                         views, seen);
            for (const MapArea& area : testsupport::MapAreasOf(testsupport::ReadFile(entry.path()))) {
                SCOPED_TRACE(area.href);
                ++areas;
                if (!IsRectangle(area)) {
                    ExpectBandOverLine(area, picture);
                    continue;
                }
                const View* shown = nullptr;
                for (const View& view : views)
                    if (view.l == area.points[0].first && view.t == area.points[0].second &&
                        view.r == area.points[2].first && view.b == area.points[2].second)
                        shown = &view;
                ASSERT_NE(shown, nullptr) << "no view at the area";
                ExpectRectangleOverShape(area, *shown, views, picture, format.tolerance);
            }
        }
        EXPECT_EQ(kinds, (std::set<std::string>{"AnalysisDiagram", "ClassDiagram", "CollaborationDiagram",
                                                "ComponentDiagram", "DeploymentDiagram", "SequenceDiagram",
                                                "StateDiagram"}));
        EXPECT_GE(pages, 20);
        EXPECT_GE(areas, 100);
    }
}

} // namespace
