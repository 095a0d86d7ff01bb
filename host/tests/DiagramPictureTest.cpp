// The picture the host puts on the clipboard for a diagram: its mapping in diagram units and
// pixels, the shapes it draws where the views lie, the shapes of the sample's views, and the
// clipboards a model asks for instead.
#include "DiagramPicture.h"
#include "ModelBehaviour.h"

#include "hostmodel/HostProxies.h"
#include "win/clipboard.h"
#include "win/sysresources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include "testsupport/SourceTree.h"

using namespace simhost;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The shapes drawn and the mapping they are drawn in.
class ShapeLog : public DeviceContext {
public:
    std::vector<std::string> shapes;

    BOOL Rectangle(int l, int t, int r, int b) override {
        return Log("Rectangle", {l, t, r, b}, Attributes().brush.lbColor);
    }
    BOOL Polyline(const POINT* points, int count) override {
        std::vector<int> args;
        for (int i = 0; i < count; ++i) {
            args.push_back(points[i].x);
            args.push_back(points[i].y);
        }
        return Log("Polyline", args, Attributes().pen.lopnColor);
    }
    BOOL TextOut(int x, int y, const char* text, int length) override {
        return Log("Text " + std::string(text, static_cast<std::size_t>(length)), {x, y},
                   Attributes().textColor);
    }

private:
    BOOL Log(const std::string& call, const std::vector<int>& args, COLORREF color) {
        std::string line = call;
        for (int arg : args)
            line += " " + std::to_string(arg);
        shapes.push_back(line + " colour " + std::to_string(color));
        return TRUE;
    }
};

constexpr char kSmallModel[] = R"({"application": {"type": "Application", "GetCurrentModel": {
    "id": "model", "type": "Model", "GetFirstRootLogicalPackage": {
      "id": "lv", "type": "LogicalPackage", "GetName": "Logical View",
      "GetClasses": [{"id": "lamp", "type": "Class", "GetName": "Lamp"}],
      "GetClassDiagrams": [
        {"id": "diagram", "type": "ClassDiagram", "GetName": "Main", "GetZoom": 150, "GetItemViews": [
          {"type": "ItemView", "GetModelElement": "lamp", "GetXPosition": 200, "GetYPosition": 100,
           "GetWidth": 101, "GetHeight": 51},
          {"type": "ItemView", "GetPoints": [{"type": "Point", "GetX": 0, "GetY": 0},
                                             {"type": "Point", "GetX": 100, "GetY": 0}]}]},
        {"id": "far", "type": "ClassDiagram", "GetName": "Far", "GetZoom": 32767, "GetItemViews": [
          {"type": "ItemView", "GetModelElement": "lamp", "GetXPosition": -32768, "GetYPosition": -32768,
           "GetWidth": 32767, "GetHeight": 32767},
          {"type": "ItemView", "GetModelElement": "lamp", "GetXPosition": 32767, "GetYPosition": 32767,
           "GetWidth": 32767, "GetHeight": 32767}]},
        {"id": "empty", "type": "ClassDiagram", "clipboard": "empty"},
        {"id": "damaged", "type": "ClassDiagram", "clipboard": "damaged"},
        {"id": "failing", "type": "ClassDiagram", "fail": {"CopyToClipboard": {"description": "No picture"}}}]}}}})";

// Copies the diagram and gives what the clipboard holds in the metafile picture format.
class Clipboard : public ::testing::Test {
protected:
    void SetUp() override { host_ = Host::FromText(kSmallModel); }
    void TearDown() override {
        EXPECT_THAT(host_->Problems(), IsEmpty());
        OpenClipboard(nullptr);
        EmptyClipboard();
        CloseClipboard();
    }

    void Copy(const char* id) {
        DiagramProxy diagram(host_->Find(id), FALSE);
        diagram.CopyToClipboard();
    }
    // The clipboard's metafile picture (its metafile stays the clipboard's), or none.
    std::optional<METAFILEPICT> Picture() {
        EXPECT_TRUE(OpenClipboard(nullptr));
        std::optional<METAFILEPICT> picture;
        if (HGLOBAL block = GetClipboardData(CF_METAFILEPICT)) {
            picture = *static_cast<METAFILEPICT*>(GlobalLock(block));
            GlobalUnlock(block);
        }
        CloseClipboard();
        return picture;
    }

    std::unique_ptr<Host> host_;
};

TEST_F(Clipboard, ThePictureIsInDiagramUnitsScaledToPixelsByResolutionAndZoom) {
    Copy("diagram");
    const auto picture = Picture();
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->mm, MM_ANISOTROPIC);
    // 270 x 145 units (the views and a margin of 20) at 96 / 300 x 150 / 100 = 0.48.
    EXPECT_EQ(picture->xExt, 130 * 2540 / 96);
    EXPECT_EQ(picture->yExt, 70 * 2540 / 96);

    ShapeLog log;
    ASSERT_TRUE(PlayMetaFile(&log, picture->hMF));
    SIZE window, viewport;
    GetWindowExtEx(&log, &window);
    GetViewportExtEx(&log, &viewport);
    EXPECT_EQ(GetMapMode(&log), MM_ANISOTROPIC);
    EXPECT_EQ(window.cx, 270);
    EXPECT_EQ(window.cy, 145);
    EXPECT_EQ(viewport.cx, 130);
    EXPECT_EQ(viewport.cy, 70);
    const std::string box = std::to_string(FillOf(ViewShape::kBox));
    EXPECT_THAT(log.shapes,
                ElementsAre("Rectangle 0 0 271 146 colour 16777215",  // the white background
                            "Rectangle 150 75 250 125 colour " + box, // the box, centred on the view
                            "Polyline 150 108 250 108 colour 0",      // its name compartment
                            "Text Lamp 200 96 colour 0",              // the name above the centre
                            "Polyline 0 0 100 0 colour 0"));
    EXPECT_EQ(ClipboardCopies(*host_->Find("diagram")), 1);
}

// The widest coordinates at the highest zoom: millions of pixels, their size in hundredths of a
// millimetre beyond 32 bits while it is worked out.
TEST_F(Clipboard, ThePictureOfTheWidestDiagramHasItsSize) {
    Copy("far");
    const auto picture = Picture();
    ASSERT_TRUE(picture.has_value());
    EXPECT_GT(picture->xExt, 2540 * 10000);
    EXPECT_GT(picture->yExt, 2540 * 10000);
}

TEST_F(Clipboard, AModelCanAskForAnEmptyOrADamagedClipboardOrAFailingCopy) {
    const SystemResourceCounts before = CurrentSystemResources();
    Copy("diagram");
    Copy("empty");
    EXPECT_FALSE(Picture().has_value());

    Copy("damaged");
    const auto picture = Picture();
    ASSERT_TRUE(picture.has_value());
    {
        ShapeLog log;
        EXPECT_FALSE(PlayMetaFile(&log, picture->hMF));
    }

    try {
        Copy("failing");
        ADD_FAILURE() << "the copy did not fail";
    } catch (COleDispatchException* e) {
        EXPECT_EQ(std::string(e->m_strDescription), "No picture");
        e->Delete();
    }
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(CurrentSystemResources(), before); // each copy freed the one before
}

TEST(ClipboardKey, OnlyDiagramsTakeItAndOnlyItsThreeValues) {
    const char* models[] = {
        R"({"application": {"type": "Application", "GetCurrentModel": {"type": "Model",
            "GetAllClasses": [{"id": "d", "type": "ClassDiagram", "clipboard": "sometimes"}]}}})",
        R"({"application": {"type": "Application", "GetCurrentModel": {"type": "Model",
            "GetAllClasses": [{"id": "d", "type": "Class", "clipboard": "empty"}]}}})",
    };
    for (const char* model : models) {
        try {
            Host::FromText(model);
            ADD_FAILURE() << model;
        } catch (const ModelError& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr("clipboard"));
            EXPECT_THAT(e.what(), ::testing::HasSubstr("d"));
        }
    }
}

TEST(ViewShapes, FollowTheViewAndItsElement) {
    const Host host(testsupport::SourceTreeRoot() / "host" / "models" / "junction.json");
    struct Case {
        const char* diagram;
        std::size_t view;
        ViewShape shape;
    };
    const Case cases[] = {
        {"cld-control", 0, ViewShape::kBox},        {"cld-control", 9, ViewShape::kPackage},
        {"cld-control", 10, ViewShape::kLine},      {"ucd-main", 0, ViewShape::kActor},
        {"ucd-main", 2, ViewShape::kEllipse},       {"ucd-main", 8, ViewShape::kNote},
        {"sd-junction", 0, ViewShape::kDot},        {"sd-junction", 1, ViewShape::kRoundedBox},
        {"sd-operating", 2, ViewShape::kDiamond},   {"ddg-main", 0, ViewShape::kNode},
        {"cdg-firmware", 0, ViewShape::kComponent}, {"adg-crossing", 0, ViewShape::kFrame},
        {"adg-crossing", 2, ViewShape::kBar},
    };
    const DISPID views = OperationDispid("DiagramProxy", "GetItemViews");
    for (const Case& c : cases) {
        const HostObject* view = host.Find(c.diagram)->ObjectAt(views)->Items().at(c.view);
        EXPECT_EQ(ShapeOf(*view), c.shape) << c.diagram << " " << c.view;
    }
}

} // namespace
