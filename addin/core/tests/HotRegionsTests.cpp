// Hot regions and image maps: the shapes of views (rectangle, band, line outline) with the line
// geometry's constants, outlines of paths whose segments lie on one line or turn back, the scale,
// the area tags, and the image map and picture applet under a picture.
#include "core/HotRegions.h"

#include "core/ElementPublisher.h"
#include "core/ImageConverterDialog.h"
#include "core/PageFile.h"
#include "core/VHYXOInterface.h"
#include "core/tests/PageTestAids.h"
#include "core/tests/TestAids.h"
#include "win/files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Points = std::vector<std::pair<int, int>>;

Points PointsOf(const CPtrList& list) {
    Points points;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        const auto* point = static_cast<const RegionPoint*>(list.GetNext(pos));
        points.emplace_back(point->x, point->y);
    }
    return points;
}

Points OutlineOf(const Points& path) {
    CPtrList in, out;
    for (const auto& [x, y] : path)
        in.AddTail(new RegionPoint{x, y});
    ElementPublisher::OutlinePointList(in, out);
    Points outline = PointsOf(out);
    ElementPublisher::FreePointList(in);
    ElementPublisher::FreePointList(out);
    return outline;
}

// A diagram's views: a box of 101 x 51 centred on (200, 100) and lines.
constexpr char kViews[] = R"({"application": {"type": "Application", "GetCurrentModel": {"type": "Model",
    "GetAllClasses": [{"id": "diagram", "type": "ClassDiagram", "GetItemViews": [
      {"id": "box", "type": "ItemView", "GetXPosition": 200, "GetYPosition": 100, "GetWidth": 101, "GetHeight": 51},
      {"id": "line", "type": "ItemView", "GetPoints": [{"type": "Point", "GetX": 0, "GetY": 0},
                                                      {"type": "Point", "GetX": 100, "GetY": 0}]},
      {"id": "dot", "type": "ItemView", "GetPoints": [{"type": "Point", "GetX": 5, "GetY": 5}]}]}]}}})";

class HotRegions : public ::testing::Test {
protected:
    void SetUp() override { m_host = simhost::Host::FromText(kViews); }
    void TearDown() override {
        ElementPublisher::FreeHotRegions(m_regions);
        EXPECT_THAT(m_host->Problems(), IsEmpty());
        EXPECT_THAT(m_host->Leaks(), IsEmpty());
    }
    const HotRegion& Add(const char* view, BOOL isLine, BOOL isBand) {
        const POSITION pos =
            ElementPublisher::AddHotRegion(m_regions, m_host->Find(view), "Pkg/Class1.HTM", isLine, isBand);
        return *static_cast<const HotRegion*>(m_regions.GetAt(pos));
    }
    std::unique_ptr<simhost::Host> m_host;
    CPtrList m_regions;
};

TEST_F(HotRegions, AViewsRectangleRunsFromItsCentreByHalfItsSize) {
    const HotRegion& region = Add("box", FALSE, FALSE);
    EXPECT_THAT(PointsOf(region.points), ElementsAre(std::pair(150, 75), std::pair(150, 125),
                                                     std::pair(250, 125), std::pair(250, 75)));
    EXPECT_EQ(region.href, "pkg/class1.htm");
}

TEST_F(HotRegions, ABandRunsAlongTheRectanglesBorder) {
    // The closed path round the rectangle, outlined: the inner side, then the outer one back
    // (truncation puts some corners a unit inwards).
    EXPECT_THAT(PointsOf(Add("box", FALSE, TRUE).points),
                ElementsAre(std::pair(162, 75), std::pair(162, 113), std::pair(238, 113), std::pair(238, 87),
                            std::pair(150, 87), std::pair(150, 63), std::pair(261, 63), std::pair(262, 137),
                            std::pair(137, 137), std::pair(138, 75)));
}

TEST_F(HotRegions, ALineIsOutlinedTwelveUnitsOnEachSide) {
    // The end corner of the first side is 99.99999998, as pi is stored inexactly: written 99.
    EXPECT_THAT(PointsOf(Add("line", TRUE, FALSE).points),
                ElementsAre(std::pair(0, -12), std::pair(99, -12), std::pair(100, 12), std::pair(0, 12)));
    EXPECT_THAT(PointsOf(Add("dot", TRUE, FALSE).points), IsEmpty()); // fewer than two points
    EXPECT_EQ(m_regions.GetCount(), 2);
}

TEST(GeoLine, AVerticalLineTakesItsAngleFromTheStoredPi) {
    EXPECT_EQ(GeoLine::ThroughPoints({0, 0}, {5e-8, 100}).Angle(), GeoLine::kPi * 0.5);
    EXPECT_EQ(GeoLine::ThroughPoints({0, 0}, {0, -100}).Angle(), GeoLine::kPi * -0.5);
    EXPECT_EQ(GeoLine::ThroughPoints({3, 3}, {3, 3}).Angle(), GeoLine::kPi * -0.5);
    EXPECT_NE(GeoLine::ThroughPoints({0, 0}, {0, 100}).Angle(), std::atan2(100.0, 0.0));
    GeoPoint untouched{7, 7};
    EXPECT_FALSE(GeoLine({0, 0}, 0).Intersect(GeoLine({0, 5}, GeoLine::kPi), untouched));
    EXPECT_EQ(untouched.x, 7);
}

TEST(Outline, SegmentsOnOneLineOrTurningBackKeepTheBandAtTheVertex) {
    struct Case {
        const char* name;
        Points path;
        Points outline;
    };
    const Case cases[] = {
        {"a bend: a mitred corner",
         {{200, 200}, {300, 200}, {300, 300}},
         {{200, 188}, {311, 188}, {312, 299}, {288, 299}, {288, 212}, {200, 212}}},
        {"on one line: the middle vertex moved to each side",
         {{200, 200}, {250, 200}, {300, 200}},
         {{200, 188}, {250, 188}, {299, 188}, {300, 212}, {249, 212}, {200, 212}}},
        {"turning back: the turning vertex moved to the returning segment's side",
         {{200, 200}, {300, 200}, {250, 200}},
         {{200, 188}, {299, 212}, {250, 212}, {250, 188}, {299, 212}, {200, 212}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Points outline = OutlineOf(c.path);
        EXPECT_THAT(outline, ElementsAreArray(c.outline));
        for (const auto& [x, y] : outline) { // nothing spikes off to the picture's corner
            EXPECT_GE(x, 187);
            EXPECT_GE(y, 187);
        }
    }
}

// Writes the map of one region (the box, linking pkg/class1.htm) under a picture.
class ImageMap : public HotRegions {
protected:
    std::string Map(int diagramType, int zoom, const CString& href = "Pkg/Class1.HTM") {
        FakeRunContext run("/out/", 2);
        run.SetDiagramType(diagramType);
        FolderPublisher publisher(m_host->Find("box"), "pkg/");
        if (!href.IsEmpty())
            ElementPublisher::AddHotRegion(m_regions, m_host->Find("box"), href, FALSE, FALSE);
        CPageFile page;
        publisher.WriteImageMap(page, m_regions, "/out/pkg/cld1.png", 118, 86, zoom);
        return Written(page);
    }
};

TEST_F(ImageMap, PngAndJpegPicturesGetAClientSideMap) {
    SetScreenResolution(96);
    // 96 dots per inch at 100 percent: 0.32 pixels a unit, (150, 75) is written 48, 24.
    EXPECT_EQ(Map(2, 100),
              "<MAP NAME=\"mymap\">\n"
              "<AREA Shape=\"Polygon\" coords = \"48,24,48,40,80,40,80,24\" HREF=\"class1.htm\">\n"
              "</MAP>\n"
              "<IMG SRC=\"cld1.png\" USEMAP=\"#mymap\" BORDER=0>\n");
    ElementPublisher::FreeHotRegions(m_regions);
    SetScreenResolution(120);
    EXPECT_THAT(Map(3, 150), ::testing::HasSubstr("coords = \"90,45,90,75,150,75,150,45\""));
    SetScreenResolution(0);
}

// Region links are hrefs ('"' percent-encoded) escaped as every attribute; in an applet's region
// list a ';' of a name would end the region, and a ':' would make a scheme.
TEST_F(ImageMap, HrefsAreEscapedLikeEveryAttribute) {
    SetScreenResolution(96);
    EXPECT_THAT(Map(2, 100, "pkg/a&b\"c.htm"), ::testing::HasSubstr("HREF=\"a&amp;b%22c.htm\""));
    ElementPublisher::FreeHotRegions(m_regions);
    EXPECT_THAT(Map(1, 100, "pkg/a&b.htm"), ::testing::HasSubstr("a&amp;b.htm;"));
    ElementPublisher::FreeHotRegions(m_regions);
    EXPECT_THAT(Map(1, 100, "pkg/a;b:c.htm"), ::testing::HasSubstr(",./a%3Bb:c.htm;\""));
    SetScreenResolution(0);
}

TEST(AreaTag, ARegionWithoutPointsHasNoCoordinates) {
    HotRegion region;
    EXPECT_EQ(ElementPublisher::AreaTag(region, 0.32, 0.32, "x.htm"),
              "<AREA Shape=\"Polygon\" coords = \"\" HREF=\"x.htm\">");
    region.points.AddTail(new RegionPoint{-10, 31});
    EXPECT_EQ(ElementPublisher::AreaTag(region, 0.32, 0.32, "x.htm"),
              "<AREA Shape=\"Polygon\" coords = \"-3,9\" HREF=\"x.htm\">"); // truncated toward zero
}

// A bitmap picture gets the applet with the regions as its nodes; every folder with such a page
// holds a copy of the applet's archive from the install folder's "files".
TEST_F(ImageMap, BitmapPicturesGetTheAppletAndItsArchive) {
    ASSERT_NE(UseResourceLibrary(), nullptr);
    ScratchFolder install, output;
    std::filesystem::create_directories(install / "files");
    WriteFile(install / "files" / "win3bmp.jar", "applet");
    std::filesystem::create_directories(output / "pkg");
    std::filesystem::create_directories(output / "other");
    const auto host = simhost::Host::FromText(R"({"application": {"type": "Application",
        "GetAddInManager": {"type": "AddInManager", "GetAddIns": [{"type": "AddIn", "GetName": "VeskelHY Plexivo",
            "GetInstallDirectory": ")" + install.Folder() +
                                              R"("}]},
        "GetCurrentModel": {"id": "model", "type": "Model", "GetName": "Junction"}}})");

    std::string withoutRegions, withRegion, withFailedCopy;
    // The applet's archive comes from the running add-in: write the maps while its dialog is up.
    ScriptedUiDriver ui;
    ui.Observe("the maps",
               [&](CWnd&) {
                   SetScreenResolution(96);
                   FakeRunContext run(output.Folder(), 2);
                   run.SetDiagramType(1);
                   FolderPublisher publisher(m_host->Find("box"), "pkg/");
                   const CString picture = CString(output.Folder().c_str()) + "pkg/cld1.bmp";
                   CPageFile page;
                   publisher.WriteImageMap(page, m_regions, picture, 118, 86, 100);
                   withoutRegions = Written(page);
                   ElementPublisher::AddHotRegion(m_regions, m_host->Find("box"), "pkg/class1.htm", FALSE,
                                                  FALSE);
                   CPageFile second;
                   publisher.WriteImageMap(second, m_regions, picture, 118, 86, 100);
                   withRegion = Written(second);
                   // A copy that fails is reported and leaves the page as it is.
                   FolderPublisher other(m_host->Find("box"), "other/");
                   ScriptedUiDriver copying;
                   copying.ExpectMessageBox("The file " + output.Folder() +
                                            "other/win3bmp.jar could not be written: Permission denied.");
                   SetFileFault(FileOperation::Copy, 1);
                   CPageFile third;
                   other.WriteImageMap(third, m_regions, picture, 118, 86, 100);
                   withFailedCopy = Written(third);
                   EXPECT_THAT(copying.Failures(), IsEmpty());
                   SetScreenResolution(0);
               })
        .Click(IDCANCEL)
        .In("Orvane Veskel Halcyne Plexivo");
    VHYXOInterface* object = new VHYXOInterface;
    object->ShowDialog(host->Application());
    object->GetIDispatch(FALSE)->Release();
    EXPECT_THAT(ui.Failures(), IsEmpty());

    EXPECT_EQ(withoutRegions, "<applet code=\"Win3BMPApplet.class\"\n"
                              "archive=\"win3bmp.jar\"\n"
                              "width=118\n"
                              "height=86>\n"
                              "<param name=\"href\" value=\"cld1.bmp\">\n"
                              "<param name=nodes value=\"\">\n"
                              "</applet>\n");
    EXPECT_THAT(withRegion,
                ::testing::HasSubstr("<param name=nodes value=\"4,48,24,48,40,80,40,80,24,class1.htm;\">\n"));
    EXPECT_EQ(ReadFile(output / "pkg" / "win3bmp.jar"), "applet");
    EXPECT_THAT(withFailedCopy, ::testing::HasSubstr("archive=\"win3bmp.jar\"\n"));
    EXPECT_FALSE(std::filesystem::exists(output / "other" / "win3bmp.jar"));
}

} // namespace
