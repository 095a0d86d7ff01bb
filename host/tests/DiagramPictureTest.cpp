// The picture the host puts on the clipboard for a diagram: its mapping in diagram units and
// pixels, the shapes it draws where the views lie, the shapes of the sample's views, and the
// clipboards a model asks for instead.
#include "DiagramPicture.h"
#include "ModelBehaviour.h"

#include "hostmodel/HostProxies.h"
#include "imaging/TextMetrics.h"
#include "win/clipboard.h"
#include "win/sysresources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "testsupport/SourceTree.h"
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_set>
#include <vector>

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
        return Log("Text " + std::string(text, static_cast<std::size_t>(length)) + " height " +
                       std::to_string(-Attributes().font.lfHeight),
                   {x, y}, Attributes().textColor);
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
           "GetWidth": 161, "GetHeight": 121},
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
    // 300 x 180 units (the views and a margin of 20) at 96 / 300 x 150 / 100 = 0.48.
    EXPECT_EQ(picture->xExt, 144 * 2540 / 96);
    EXPECT_EQ(picture->yExt, 86 * 2540 / 96);

    ShapeLog log;
    ASSERT_TRUE(PlayMetaFile(&log, picture->hMF));
    SIZE window, viewport;
    GetWindowExtEx(&log, &window);
    GetViewportExtEx(&log, &viewport);
    EXPECT_EQ(GetMapMode(&log), MM_ANISOTROPIC);
    EXPECT_EQ(window.cx, 300);
    EXPECT_EQ(window.cy, 180);
    EXPECT_EQ(viewport.cx, 144);
    EXPECT_EQ(viewport.cy, 86);
    const std::string box = std::to_string(FillOf(ViewShape::kBox));
    EXPECT_THAT(log.shapes,
                ElementsAre("Rectangle 0 0 301 181 colour 16777215",  // the white background
                            "Rectangle 120 40 280 160 colour " + box, // the box, centred on the view
                            "Polyline 120 108 280 108 colour 0",      // its name compartment
                            "Text Lamp height 36 200 50 colour 0",    // the name above the centre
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
        {"adg-crossing", 11, ViewShape::kBar},
    };
    const DISPID views = OperationDispid("DiagramProxy", "GetItemViews");
    for (const Case& c : cases) {
        const HostObject* view = host.Find(c.diagram)->ObjectAt(views)->Items().at(c.view);
        EXPECT_EQ(ShapeOf(*view), c.shape) << c.diagram << " " << c.view;
    }
}

// ---- Names: legible, whole, inside their shapes and inside the picture ----

// A text as the picture draws it: its character height and its extent, in diagram units, found
// with the fonts the imaging control draws it in.
struct DrawnText {
    std::string text;
    int height;
    double l, t, r, b;
};

class TextLog : public DeviceContext {
public:
    std::vector<DrawnText> texts;

    BOOL TextOut(int x, int y, const char* text, int length) override {
        EXPECT_EQ(Attributes().textAlign, static_cast<UINT>(TA_CENTER | TA_TOP));
        const LOGFONTA& font = Attributes().font;
        const double scale = std::fabs(DeviceScaleY());
        const std::string line(text, static_cast<std::size_t>(length));
        const imaging::TextExtent extent =
            imaging::MeasureText(font.lfFaceName, -font.lfHeight * scale, line);
        const double width = extent.width / scale;
        texts.push_back({line, static_cast<int>(-font.lfHeight), x - width / 2, double(y), x + width / 2,
                         y + (extent.ascent + extent.descent) / scale});
        return TRUE;
    }
};

struct DrawnPicture {
    SIZE window{};
    SIZE pixels{};
    std::vector<DrawnText> texts;
};

DrawnPicture Draw(const HostObject& diagram) {
    DrawnPicture drawn;
    HMETAFILE metafile = DrawDiagram(diagram, &drawn.pixels);
    TextLog log;
    EXPECT_TRUE(PlayMetaFile(&log, metafile));
    DeleteMetaFile(metafile);
    GetWindowExtEx(&log, &drawn.window);
    drawn.texts = log.texts;
    return drawn;
}

void ExpectInsidePicture(const DrawnText& text, const DrawnPicture& picture) {
    EXPECT_GE(text.l, 0) << text.text;
    EXPECT_GE(text.t, 0) << text.text;
    EXPECT_LE(text.r, picture.window.cx) << text.text;
    EXPECT_LE(text.b, picture.window.cy) << text.text;
}

// The ids of the diagrams in a model file.
void CollectDiagrams(const nlohmann::json& value, std::vector<std::string>& ids) {
    if (value.is_object() && value.value("type", "").ends_with("Diagram") && value.contains("GetItemViews"))
        ids.push_back(value.at("id").get<std::string>());
    if (value.is_structured())
        for (const nlohmann::json& item : value)
            CollectDiagrams(item, ids);
}

const DISPID kViews = OperationDispid("DiagramProxy", "GetItemViews");
const DISPID kSubViews = OperationDispid("ItemViewProxy", "GetSubViews");
const DISPID kElement = OperationDispid("ItemViewProxy", "GetModelElement");
const DISPID kLinkedDiagram = OperationDispid("NoteViewProxy", "GetLinkedDiagram");

short Number(const HostObject& view, const char* operation) {
    const HostValue* value = view.FindAt(OperationDispid("ItemViewProxy", operation));
    return value ? std::get<short>(*value) : short{0};
}

// The views in the order they are drawn, each view's nested views after it.
void DrawingOrder(const HostObject* views, std::vector<const HostObject*>& order,
                  std::unordered_set<const HostObject*>& seen) {
    if (!views || !seen.insert(views).second)
        return;
    for (const HostObject* view : views->Items()) {
        order.push_back(view);
        DrawingOrder(view->ObjectAt(kSubViews), order, seen);
    }
}

// The lines of the names drawn, one name after another: the lines of a name follow each other
// down, centred on one point.
std::vector<std::vector<DrawnText>> NamesOf(const std::vector<DrawnText>& texts) {
    std::vector<std::vector<DrawnText>> names;
    for (const DrawnText& text : texts) {
        const DrawnText* above = names.empty() ? nullptr : &names.back().back();
        if (above && std::fabs((above->l + above->r) - (text.l + text.r)) < 2 &&
            std::fabs(above->b - text.t) < 1 && above->height == text.height)
            names.back().push_back(text);
        else
            names.push_back({text});
    }
    return names;
}

std::string WithoutSpaces(std::string text) {
    std::erase(text, ' ');
    return text;
}

// Every diagram of the sample, at its zoom (100, the class diagram Control Overview 125) and 96 dots
// per inch, shows every name whole at the full height (11.5 pixels at zoom 100), inside its shape (a line's
// or a choice point's name beside it) and inside the picture, above the shape's centre; only the marks of
// start and end, too small for a name, show none.
TEST(DiagramNames, TheSampleShowsEveryNameWholeInsideItsShapeAndThePicture) {
    const std::filesystem::path file = testsupport::SourceTreeRoot() / "host" / "models" / "junction.json";
    const Host host(file);
    std::vector<std::string> diagrams;
    CollectDiagrams(nlohmann::json::parse(std::ifstream(file)), diagrams);
    ASSERT_GE(diagrams.size(), 20u);
    SetScreenResolution(96);
    for (const std::string& id : diagrams) {
        SCOPED_TRACE(id);
        const DrawnPicture picture = Draw(*host.Find(id));
        for (const DrawnText& text : picture.texts)
            ExpectInsidePicture(text, picture);
        const std::vector<std::vector<DrawnText>> names = NamesOf(picture.texts);
        std::vector<const HostObject*> views;
        std::unordered_set<const HostObject*> seen;
        DrawingOrder(host.Find(id)->ObjectAt(kViews), views, seen);
        std::size_t next = 0;
        for (const HostObject* view : views) {
            const ViewShape shape = ShapeOf(*view);
            const HostObject* named =
                shape == ViewShape::kNote ? view->ObjectAt(kLinkedDiagram) : view->ObjectAt(kElement);
            const std::string* name = named ? named->TextAt(named->Type().nameDispid) : nullptr;
            const int x = Number(*view, "GetXPosition"), y = Number(*view, "GetYPosition");
            const int hw = Number(*view, "GetWidth") / 2, hh = Number(*view, "GetHeight") / 2;
            if (!name || name->empty() || shape == ViewShape::kDot || shape == ViewShape::kBullseye ||
                shape == ViewShape::kBar || (shape != ViewShape::kLine && hh < 30))
                continue;
            SCOPED_TRACE(*name);
            ASSERT_LT(next, names.size());
            const std::vector<DrawnText>& lines = names[next++];
            std::string joined;
            for (const DrawnText& text : lines) {
                joined += text.text;
                EXPECT_EQ(text.height, 36);
                if (shape == ViewShape::kLine || shape == ViewShape::kDiamond)
                    continue;
                EXPECT_GE(text.l, x - hw);
                EXPECT_LE(text.r, x + hw);
                EXPECT_GE(text.t, y - hh);
                // Above the centre, which shows the shape (the frame of a swim lane has its name at
                // the top, an actor below its figure).
                if (shape != ViewShape::kActor) {
                    EXPECT_LE(text.b, y);
                }
                EXPECT_LE(text.b, y + hh);
            }
            EXPECT_EQ(WithoutSpaces(joined), WithoutSpaces(*name));
        }
        EXPECT_EQ(next, names.size());
    }
    SetScreenResolution(0);
}

constexpr char kCrowdedModel[] = R"({"application": {"type": "Application", "GetCurrentModel": {
    "id": "model", "type": "Model", "GetFirstRootLogicalPackage": {
      "id": "lv", "type": "LogicalPackage", "GetName": "Logical View",
      "GetClasses": [{"id": "long", "type": "Class", "GetName": "The Controller Of Every Junction In Town"},
                     {"id": "word", "type": "Class", "GetName": "Supercalifragilisticexpialidocious"},
                     {"id": "tiny", "type": "Class", "GetName": "Tiny"},
                     {"id": "flat", "type": "Class", "GetName": "Valve Link"},
                     {"id": "assoc", "type": "Class", "GetName": "aVeryLongAssociationName"}],
      "GetClassDiagrams": [
        {"id": "diagram", "type": "ClassDiagram", "GetName": "Main", "GetItemViews": [
          {"type": "ItemView", "GetModelElement": "long", "GetXPosition": 200, "GetYPosition": 200,
           "GetWidth": 300, "GetHeight": 300},
          {"type": "ItemView", "GetModelElement": "word", "GetXPosition": 480, "GetYPosition": 200,
           "GetWidth": 120, "GetHeight": 100},
          {"type": "ItemView", "GetModelElement": "tiny", "GetXPosition": 580, "GetYPosition": 200,
           "GetWidth": 40, "GetHeight": 60},
          {"type": "ItemView", "GetModelElement": "flat", "GetXPosition": 700, "GetYPosition": 200,
           "GetWidth": 180, "GetHeight": 80},
          {"type": "ItemView", "GetModelElement": "assoc", "GetPoints": [
             {"type": "Point", "GetX": 10, "GetY": 20}, {"type": "Point", "GetX": 60, "GetY": 20}]}]}]}}}})";

// Names too long for their shapes are wrapped between words, then drawn smaller, and at the
// smallest height (9.3 pixels) cut short, above the shape's centre; a shape too low for a line there
// gives the name its whole inside, and one too small for a line shows none. A line's name near the picture's
// corner moves into the picture, and the picture reaches to the end of every name.
TEST(DiagramNames, FitTheirShapesOrAreCutShortInsideThem) {
    SetScreenResolution(96);
    const auto host = Host::FromText(kCrowdedModel);
    const DrawnPicture picture = Draw(*host->Find("diagram"));
    ASSERT_GE(picture.texts.size(), 4u);
    for (const DrawnText& text : picture.texts) {
        EXPECT_GE(text.height, 29) << text.text;
        ExpectInsidePicture(text, picture);
    }
    // The long name on lines of whole words inside its box, above its centre.
    std::string joined;
    std::size_t at = 0;
    for (; at < picture.texts.size() && picture.texts[at].r <= 350; ++at) {
        const DrawnText& text = picture.texts[at];
        EXPECT_GE(text.l, 50);
        EXPECT_GE(text.t, 50);
        EXPECT_LE(text.b, 200);
        joined += (joined.empty() ? "" : " ") + text.text;
    }
    EXPECT_GE(at, 3u);
    EXPECT_EQ(joined, "The Controller Of Every Junction In Town");
    // The long word at the smallest height, cut short inside its box, above its centre.
    const DrawnText& word = picture.texts.at(at);
    EXPECT_EQ(word.height, 29);
    EXPECT_TRUE(word.text.ends_with("...")) << word.text;
    EXPECT_TRUE(std::string("Supercalifragilisticexpialidocious")
                    .starts_with(word.text.substr(0, word.text.size() - 3)));
    EXPECT_GE(word.l, 420);
    EXPECT_LE(word.r, 540);
    EXPECT_GE(word.t, 150);
    EXPECT_LE(word.b, 200);
    // Nothing for the tiny box. The flat box, too low for a line above its centre, gives the name its
    // whole inside.
    joined.clear();
    for (++at; at < picture.texts.size() && picture.texts[at].l >= 610; ++at) {
        const DrawnText& text = picture.texts[at];
        EXPECT_LE(text.r, 790);
        EXPECT_GE(text.t, 160);
        EXPECT_LE(text.b, 240);
        joined += (joined.empty() ? "" : " ") + text.text;
    }
    EXPECT_EQ(joined, "Valve Link");
    // The association's name moved into the picture.
    ASSERT_EQ(picture.texts.size(), at + 1);
    EXPECT_EQ(picture.texts.back().text, "aVeryLongAssociationName");
    EXPECT_EQ(picture.texts.back().height, 36);
    // The picture: 810 units wide for the flat box and a margin of 20.
    EXPECT_EQ(picture.window.cx, 810);
    SetScreenResolution(0);
}

} // namespace
