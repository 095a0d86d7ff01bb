// The page of a diagram: the picture and its map, the failed-diagram question and its answers, a
// picture that cannot be saved, a link at the picture's name, no pictures at all, the moment of the copy, a
// host error in the region rule; and a diagram of the sample model published as BMP, PNG and JPEG whose map
// areas lie over the shapes the host drew.
#include "core/DiagramPipeline.h"

#include "DiagramPicture.h"
#include "ModelBehaviour.h"
#include "core/ElementPublisher.h"
#include "core/HostCollections.h"
#include "core/HotRegions.h"
#include "core/ImageConverterDialog.h"
#include "core/PageFile.h"
#include "core/tests/ImageMapAreas.h"
#include "core/tests/PageTestAids.h"
#include "core/tests/TestAids.h"
#include "testsupport/PictureFiles.h"
#include "win/files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include "testsupport/SourceTree.h"

namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;

// The names are the ownerName and diagramName that Page() fills in, joined by "::". Every diagram
// in the model below is called "Main", so one constant serves them all.
constexpr char kQuestion[] =
    "Failed to Publish diagram : Logical View::Main\nPlease check the size of diagram. \nWould you like to "
    "continue publishing?";
constexpr char kQuestionCaption[] = "Error in Publishing Diagram";
// Built from kindLabel, ownerName and diagramName, with each blank turned into a non-breaking one.
constexpr char kHeading[] = "<p><font FACE=\"Verdana, Arial, Helvetica, Geneva, sans-serif\" SIZE=3>"
                            "<b>Class&nbsp;Diagram:&nbsp;Logical&nbsp;View&nbsp;/&nbsp;Main</b></font></p>\n";
constexpr char kFoot[] = "</body>\n</html>\n";

// A class box 101 x 51 centred on (200, 100) on the diagram "Main" (id "d1"), and the same
// diagram as it fails in each way.
constexpr char kModel[] = R"({"application": {"type": "Application", "GetCurrentModel": {"type": "Model",
  "GetFirstRootLogicalPackage": {"id": "lv", "type": "LogicalPackage", "GetName": "Logical View", "IsRootPackage": true,
    "GetClasses": [{"id": "lamp", "type": "Class", "GetName": "Lamp"}],
    "GetClassDiagrams": [
      {"id": "d1", "type": "ClassDiagram", "GetName": "Main", "GetItemViews": [{"id": "box", "type": "ItemView",
        "GetModelElement": "lamp", "GetXPosition": 200, "GetYPosition": 100, "GetWidth": 101, "GetHeight": 51}]},
      {"id": "empty", "type": "ClassDiagram", "GetName": "Main", "clipboard": "empty"},
      {"id": "damaged", "type": "ClassDiagram", "GetName": "Main", "clipboard": "damaged"},
      {"id": "huge", "type": "ClassDiagram", "GetName": "Main", "GetZoom": 200, "GetItemViews": [{"type": "ItemView",
        "GetModelElement": "lamp", "GetXPosition": 32000, "GetYPosition": 100, "GetWidth": 101, "GetHeight": 51}]}]}}}})";

// The expected head comes from the same function the writer's pages are compared against, so these
// tests pin down only what follows the head.
std::string PageHead() {
    CPageFile head;
    ElementPublisher::WritePageHead(head);
    return Written(head);
}

// A run with pictures of the given type, its converter, and a publisher in "logicalview/".
class DiagramPage_ : public ::testing::Test {
protected:
    // The converter needs its window before the run is given a pointer to it, and the run is in
    // place before the publisher is made. The resolution is fixed at 96 because the expected map
    // coordinates depend on it. Type 2 gives PNG pictures.
    void SetUp() override {
        ASSERT_NE(UseResourceLibrary(), nullptr);
        SetScreenResolution(96);
        m_host = simhost::Host::FromText(kModel);
        ASSERT_TRUE(m_converter.Create(nullptr));
        m_run = std::make_unique<FakeRunContext>(m_output.Folder());
        m_run->SetDiagramType(2);
        m_run->SetImageConverter(&m_converter);
        m_publisher = std::make_unique<FolderPublisher>(m_host->Find("lv"), "logicalview/");
    }
    // Goes backwards through SetUp: the publisher and the run go before the converter the run
    // points to. The host is asked for leaks last, when whatever the publisher and the run held
    // has been let go.
    void TearDown() override {
        m_publisher.reset();
        m_run.reset();
        m_converter.DestroyWindow();
        SetScreenResolution(0);
        EXPECT_THAT(m_host->Problems(), IsEmpty());
        EXPECT_THAT(m_host->Leaks(), IsEmpty());
    }

    // The page of the diagram with the box as its one region.
    DiagramPage Page(const char* diagram) {
        // The stem is the folder, the prefix and the diagram's id, "logicalview/cldd1" for "d1";
        // the page and its picture add their suffixes to it.
        return {.stem = m_publisher->DiagramStem("cld", m_host->Find(diagram)),
                .kindLabel = "Class Diagram",
                .ownerName = "Logical View",
                .diagramName = "Main",
                .diagram = m_host->Find(diagram),
                .collectRegions = [this](CPtrList& regions) {
                    // The link is given from the output root. The page lies in the same folder, so
                    // its map shows only "classlamp.htm".
                    ElementPublisher::AddHotRegion(regions, m_host->Find("box"), "logicalview/classlamp.htm",
                                                   FALSE, FALSE);
                }};
    }
    std::string PageText(const char* diagram) {
        return ReadFile(m_output / ("logicalview/cld" + std::string(diagram) + ".htm"));
    }

    ScratchFolder m_output;
    std::unique_ptr<simhost::Host> m_host;
    CImageConverterDialog m_converter;
    std::unique_ptr<FakeRunContext> m_run;
    std::unique_ptr<FolderPublisher> m_publisher;
};
using DiagramPageWriter = DiagramPage_;

TEST_F(DiagramPageWriter, HoldsThePictureWithItsMapBetweenHeadingAndFoot) {
    ScriptedUiDriver ui;
    m_publisher->WriteDiagramPage(Page("d1"));
    EXPECT_THAT(ui.MessageBoxes(), IsEmpty());
    // The box spans 150 to 250 across and 75 to 125 down. At 0.32 pixels a unit that is 48 to 80
    // and 24 to 40, and the corners run top left, bottom left, bottom right, top right.
    EXPECT_EQ(PageText("d1"),
              PageHead() + kHeading +
                  "<MAP NAME=\"mymap\">\n"
                  "<AREA Shape=\"Polygon\" coords = \"48,24,48,40,80,40,80,24\" HREF=\"classlamp.htm\">\n"
                  "</MAP>\n"
                  "<IMG SRC=\"cldd1.png\" USEMAP=\"#mymap\" BORDER=0>\n" +
                  kFoot);
    const testsupport::PictureFile picture = testsupport::ReadPicture(m_output / "logicalview/cldd1.png");
    EXPECT_EQ(picture.format, "png");
    EXPECT_EQ(picture.width, m_converter.GetImageWidth());
    EXPECT_TRUE(m_run->Running());
}

TEST_F(DiagramPageWriter, APictureThatCannotBeLoadedBringsUpTheQuestion) {
    for (const char* diagram : {"empty", "damaged"}) {
        SCOPED_TRACE(diagram);
        {
            // The driver lives for one diagram only, so at(0) below is this diagram's question,
            // and it is gone before the driver further down is made.
            ScriptedUiDriver ui;
            ui.ExpectMessageBox(kQuestion, IDYES, kQuestionCaption);
            m_publisher->WriteDiagramPage(Page(diagram));
            EXPECT_THAT(ui.Failures(), IsEmpty());
            EXPECT_EQ(ui.MessageBoxes().at(0).owner, nullptr);
            EXPECT_EQ(ui.MessageBoxes().at(0).type, static_cast<UINT>(MB_ICONWARNING | MB_YESNO));
        }
        EXPECT_TRUE(m_run->Running());
        // The foot follows the heading directly: without a picture the map is left out too,
        // although the page has a rule that would supply a region.
        EXPECT_EQ(PageText(diagram), PageHead() + kHeading + kFoot);
        EXPECT_FALSE(fs::exists(m_output / ("logicalview/cld" + std::string(diagram) + ".png")));
    }
    // No stops the run at its next check; the page is still complete.
    ScriptedUiDriver ui;
    ui.ExpectMessageBox(kQuestion, IDNO, kQuestionCaption);
    m_publisher->WriteDiagramPage(Page("empty"));
    EXPECT_THAT(ui.Failures(), IsEmpty());
    EXPECT_FALSE(m_run->Running());
    EXPECT_EQ(PageText("empty"), PageHead() + kHeading + kFoot);
}

// A picture that cannot be saved is told, with its path and the reason, as an error the run goes
// past: its page holds no map and no picture, and no file of it is left.
TEST_F(DiagramPageWriter, APictureThatCannotBeSavedIsToldAndItsPageHoldsNoMap) {
    // The "huge" diagram has its box at 32000 across. At 0.32 pixels a unit that is 10240, which
    // the zoom of 200 percent doubles to 20480, past the limit of 16384.
    const struct {
        const char* name;
        const char* diagram;
        std::function<void()> arrange;
        const char* reason;
    } cases[] = {
        {"a folder in its place", "d1",
         [this] { fs::create_directories(m_output / "logicalview/cldd1.png"); }, "Is a directory"},
        {"its file not made", "d1", [] { SetFileFault(FileOperation::Create, 1); }, "Permission denied"},
        {"a full disk", "d1", [] { SetFileFault(FileOperation::Write, 1); }, "No space left on device"},
        {"larger than a picture can be",
         "huge",
         {},
         "the diagram is larger than a picture can be (16384 pixels a side)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string picture =
            (m_output / "logicalview" / ("cld" + std::string(c.diagram) + ".png")).string();
        // Several cases use the same picture name, and the first leaves a folder there. It has to
        // go, or the next case would fail for the first one's reason; remove_all also takes a
        // folder that is not empty.
        fs::remove_all(picture);
        // The "huge" case has an empty function here, and calling an empty std::function throws.
        if (c.arrange)
            c.arrange();
        ScriptedUiDriver ui;
        ui.ExpectMessageBox("Could not save image to file. The picture " + picture +
                                " of the diagram Logical View::Main is left out: " + c.reason + ".",
                            IDOK, "Publishing HTML");
        m_publisher->WriteDiagramPage(Page(c.diagram));
        // Faults are cleared before the page is read back, so that none reaches the checks or the
        // next case.
        ClearFileFaults();
        EXPECT_THAT(ui.Failures(), IsEmpty());
        EXPECT_TRUE(m_run->Running());
        EXPECT_EQ(PageText(c.diagram), PageHead() + kHeading + kFoot);
        // Nothing of the picture is left (a folder in its place stays as it was).
        EXPECT_TRUE(fs::is_directory(picture) || !fs::exists(fs::symlink_status(picture)));
        // symlink_status looks at the name itself and not at what it leads to, so even a dangling
        // link would count as something left behind.
        EXPECT_FALSE(fs::exists(fs::symlink_status(PendingPathOf(picture.c_str(), 1))));
        EXPECT_FALSE(fs::exists(fs::symlink_status(PendingPathOf(picture.c_str(), 2))));
    }
}

// A symbolic link planted at the picture's name is replaced by the picture, never written through.
TEST_F(DiagramPageWriter, APictureReplacesALinkAtItsNameAndLeavesWhatItLedToAlone) {
    const fs::path outside = m_output / "outside.txt";
    WriteFile(outside, "not the site's\n");
    // The folder is made by hand because the link has to be in it before the page is written.
    fs::create_directories(m_output / "logicalview");
    fs::create_symlink(outside, m_output / "logicalview/cldd1.png");
    ScriptedUiDriver ui;
    m_publisher->WriteDiagramPage(Page("d1"));
    EXPECT_THAT(ui.MessageBoxes(), IsEmpty());
    EXPECT_EQ(ReadFile(outside), "not the site's\n");
    // Reading the picture alone would not tell the two apart, since a read through a link would
    // succeed as well.
    EXPECT_FALSE(fs::is_symlink(m_output / "logicalview/cldd1.png"));
    EXPECT_EQ(testsupport::ReadPicture(m_output / "logicalview/cldd1.png").format, "png");
    EXPECT_NE(PageText("d1").find("<IMG SRC=\"cldd1.png\""), std::string::npos);
}

TEST_F(DiagramPageWriter, WithoutPicturesTheDiagramIsNotCopiedAndHasNoRegions) {
    m_run->SetDiagramType(0);
    DiagramPage page = Page("d1");
    // Puts a rule in place that fails the test as soon as it is called.
    page.collectRegions = [](CPtrList&) { ADD_FAILURE() << "regions collected without a picture"; };
    m_publisher->WriteDiagramPage(page);
    EXPECT_EQ(PageText("d1"), PageHead() + kHeading + kFoot);
    EXPECT_EQ(simhost::ClipboardCopies(*m_host->Find("d1")), 0);
}

TEST_F(DiagramPageWriter, CopiesThePictureBeforeOrAfterTheRegions) {
    for (const BOOL after : {FALSE, TRUE}) {
        DiagramPage page = Page("d1");
        // The host's count goes on across both passes, so each pass works with the difference from
        // its own start.
        const int copiesBefore = simhost::ClipboardCopies(*m_host->Find("d1"));
        // Stays at -1 if the rule is never called, which matches neither expected value.
        int copiesSeen = -1;
        page.copyAfterRegions = after;
        page.collectRegions = [&](CPtrList&) {
            copiesSeen = simhost::ClipboardCopies(*m_host->Find("d1")) - copiesBefore;
        };
        m_publisher->WriteDiagramPage(page);
        // With the copy first, the rule already sees one; with the copy after the regions, it sees
        // none. Either way the diagram is copied exactly once in all.
        EXPECT_EQ(copiesSeen, after ? 0 : 1);
        EXPECT_EQ(simhost::ClipboardCopies(*m_host->Find("d1")) - copiesBefore, 1);
        EXPECT_TRUE(fs::exists(m_output / "logicalview/cldd1.png"));
    }
}

TEST_F(DiagramPageWriter, AHostErrorInTheRuleReachesTheWriterAndLeavesNoPage) {
    DiagramPage page = Page("d1");
    // A region is added before the error, so the list is not empty when the exception passes
    // through the writer; TearDown's leak check then covers that case too.
    page.collectRegions = [this](CPtrList& regions) {
        ElementPublisher::AddHotRegion(regions, m_host->Find("box"), "a.htm", FALSE, FALSE);
        AfxThrowOleDispatchException(0, "The view cannot be read");
    };
    try {
        m_publisher->WriteDiagramPage(page);
        ADD_FAILURE() << "the host error was kept from the writer";
    } catch (COleDispatchException* e) {
        // MFC exceptions are thrown as pointers, and whoever catches one without passing it on
        // frees it with Delete.
        e->Delete();
    }
    EXPECT_FALSE(fs::exists(m_output / "logicalview/cldd1.htm"));
}

// ---- The sample model's class diagram, at 150 percent, in the three formats ----

TEST(SampleDiagram, MapAreasLieOverTheShapesTheHostDrew) {
    // Without the fixture, this test does its own set-up and puts the resolution back at its end.
    ASSERT_NE(UseResourceLibrary(), nullptr);
    SetScreenResolution(96);
    simhost::Host host(testsupport::SourceTreeRoot() / "host" /
                       "models" / "junction.json");
    // The zoom is set before anything is published, so that the picture and the map both have to
    // follow it.
    host.SetProperty("cld-control", "GetZoom", "150");
    LPDISPATCH diagram = host.Find("cld-control");
    CImageConverterDialog converter;
    ASSERT_TRUE(converter.Create(nullptr));
    ScratchFolder output;

    struct Format {
        int type;
        const char* suffix;
        const char* format;
        // JPEG loses detail when it compresses, so its pixels may stray from what the host drew;
        // BMP and PNG keep them exactly and get no allowance.
        int tolerance;
    };
    for (const Format& f :
         {Format{1, ".bmp", "bmp", 0}, Format{2, ".png", "png", 0}, Format{3, ".jpg", "jpeg", 48}}) {
        SCOPED_TRACE(f.format);
        // Each format has its own run over one shared folder and converter. The stem is the same
        // each time, so the page is written anew while the pictures differ in suffix.
        FakeRunContext run(output.Folder());
        run.SetDiagramType(f.type);
        run.SetImageConverter(&converter);
        FolderPublisher publisher(host.Find("pkg-control"), "logicalview/logpkgpkg-control/");
        // The rule of this test: every view of an element, its rectangle or the outline of its
        // line, linking a page named by the element's id.
        std::map<std::string, simhost::ViewShape> shapes;
        const CString stem = publisher.DiagramStem("cld", diagram);
        ScriptedUiDriver ui;
        publisher.WriteDiagramPage(
            {.stem = stem,
             .kindLabel = "Class Diagram",
             .ownerName = "Control",
             .diagramName = "Control Overview",
             .diagram = diagram,
             .collectRegions = [&](CPtrList& regions) {
                 ForEachElement(ReadList<&DiagramProxy::GetItemViews>(diagram), [&](LPDISPATCH view) {
                     // The view is the host's own object, so the cast gives the shape as the host
                     // draws it, independent of what the publishing code works out.
                     const auto* hostView = dynamic_cast<simhost::HostObject*>(view);
                     const simhost::HostObject* element =
                         hostView->ObjectAt(simhost::OperationDispid("ItemViewProxy", "GetModelElement"));
                     // A view with no element gets neither a region nor an entry in shapes, which
                     // keeps the two counts compared below equal.
                     if (!element)
                         return;
                     const simhost::ViewShape shape = simhost::ShapeOf(*hostView);
                     const std::string href = "logicalview/logpkgpkg-control/" + element->Id() + ".htm";
                     // The key is the link as the page shows it, without the folder, because the
                     // linked page would lie beside this one. Two views of one element would share
                     // a key, so the count check below relies on each element being shown once.
                     shapes[element->Id() + ".htm"] = shape;
                     // A line is marked TRUE so that its area follows its outline and not the
                     // rectangle around it.
                     ElementPublisher::AddHotRegion(regions, view, href.c_str(),
                                                    shape == simhost::ViewShape::kLine, FALSE);
                 });
             }});
        EXPECT_THAT(ui.MessageBoxes(), IsEmpty());

        const std::string page = ReadFile(output / (std::string(stem) + ".htm"));
        const testsupport::PictureFile picture =
            testsupport::ReadPicture(output / (std::string(stem) + f.suffix));
        EXPECT_EQ(picture.format, f.format);
        // These checks stop the test at once, since comparing areas with pixels makes sense only
        // when the picture has the size the converter reports.
        ASSERT_EQ(picture.width, converter.GetImageWidth());
        ASSERT_EQ(picture.height, converter.GetImageHeight());
        const std::vector<imagemap::Area> areas = imagemap::AreasOf(page);
        // Equal counts show that no view went without an area. The lookup with at() then throws
        // for a link that no view recorded.
        ASSERT_EQ(areas.size(), shapes.size());
        for (const imagemap::Area& area : areas)
            imagemap::ExpectAreaOverShape(area, picture, shapes.at(area.href), f.tolerance);
    }
    // The runs that pointed to the converter ended with their loop passes, so its window can go
    // now.
    converter.DestroyWindow();
    SetScreenResolution(0);
    EXPECT_THAT(host.Problems(), IsEmpty());
}

} // namespace
