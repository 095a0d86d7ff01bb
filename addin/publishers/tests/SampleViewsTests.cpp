// The component and deployment views of the sample model that the demo publishes: their diagrams'
// pictures and maps, their packages' step counts, and a full run of the sample through the main
// dialog whose progress bar ends at its range.
#include "publishers/tests/ViewsSite.h"

#include "core/MainDialog.h"
#include "core/VHYXOInterface.h"
#include "resources/ResourceIds.h"
#include "testsupport/PictureFiles.h"
#include "testsupport/SourceTree.h"
#include "ui/ui.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace viewtests {
namespace {

namespace fs = std::filesystem;
using simhost::ViewShape;
using ::testing::IsEmpty;

const fs::path kSampleModel = testsupport::SourceTreeRoot() / "host" / "models" / "junction.json";

// The sample's packages as a run with all of them chosen maps them: the logical package whose
// classes the component view links, and the component and deployment packages, each sub-package
// before its parent (the order in which the run publishes them).
constexpr std::pair<PublisherKind, const char*> kSamplePackages[] = {
    {PublisherKind::LogicalPackage, "pkg-control"},      {PublisherKind::ComponentPackage, "cpkg-firmware"},
    {PublisherKind::ComponentPackage, "cpkg-libraries"}, {PublisherKind::ComponentPackage, "cpkg-root"},
    {PublisherKind::DeploymentPackage, "dpkg-cabinet"},  {PublisherKind::DeploymentPackage, "dpkg-root"},
};

class SampleViews : public ::testing::Test {
protected:
    void SetUp() override {
        SetScreenResolution(96);
        ASSERT_TRUE(converter.Create(nullptr));
    }
    void TearDown() override {
        packages.clear();
        runningHost.reset();
        run.reset();
        converter.DestroyWindow();
        ClearModelCaches();
        SetScreenResolution(0);
        EXPECT_THAT(host.Problems(), IsEmpty());
        EXPECT_THAT(host.Leaks(), IsEmpty());
    }

    void StartRun(int diagramType) {
        packages.clear();
        runningHost.reset();
        run.reset();
        ClearModelCaches();
        for (const auto& entry : fs::directory_iterator(site.Path()))
            fs::remove_all(entry.path());
        run = std::make_unique<FakeRunContext>(site.Folder(), 2);
        run->SetDiagramType(diagramType);
        run->SetImageConverter(&converter);
        runningHost = std::make_unique<StandInRunningHost>(host.Application(), host.Find("model"));
        for (const auto& [kind, id] : kSamplePackages) {
            packages.emplace_back(id, MakePublisher(kind, host.Find(id)));
            packages.back().second->SetPublishState(Selected);
            run->Map(*packages.back().second);
        }
    }

    ElementPublisher& Package(const std::string& id) {
        for (auto& [packageId, publisher] : packages) {
            if (packageId == id)
                return *publisher;
        }
        throw std::out_of_range(id);
    }

    // The areas of a diagram page, with the hrefs and shapes expected in view order, each over its
    // shape in the picture beside the page.
    void ExpectAreas(const std::string& stem,
                     const std::vector<std::pair<std::string, ViewShape>>& expected) {
        SCOPED_TRACE(stem);
        const std::string page = ReadFile(site / (stem + ".htm"));
        const std::vector<imagemap::Area> areas = imagemap::AreasOf(page);
        const testsupport::PictureFile picture = testsupport::ReadPicture(site / (stem + ".png"));
        ASSERT_EQ(picture.format, "png");
        ASSERT_EQ(areas.size(), expected.size()) << page;
        for (std::size_t i = 0; i < areas.size(); ++i) {
            EXPECT_EQ(areas[i].href, expected[i].first);
            imagemap::ExpectAreaOverShape(areas[i], picture, expected[i].second, 0);
        }
    }

    testsupport::ScopedLocale locale{"en_US.UTF-8"};
    simhost::Host host{kSampleModel};
    CImageConverterDialog converter;
    ScratchFolder site;
    std::unique_ptr<FakeRunContext> run;
    std::unique_ptr<StandInRunningHost> runningHost;
    std::vector<std::pair<std::string, std::unique_ptr<ElementPublisher>>> packages;
};

TEST_F(SampleViews, DiagramAreasLieOverTheirShapes) {
    StartRun(2);
    for (const char* id : {"cpkg-firmware", "dpkg-cabinet"})
        EXPECT_TRUE(Package(id).Publish());
    ExpectAreas("componentview/cpkgcpkg-firmware/cdcdg-firmware",
                {{"compcomp-app.htm", ViewShape::kComponent},
                 {"compcomp-driver.htm", ViewShape::kComponent},
                 {"depcdep-app-driver.htm", ViewShape::kLine},
                 {"realreal-app-timing.htm", ViewShape::kLine},
                 {"../../logicalview/logpkgpkg-control/depcdep-app-class.htm", ViewShape::kLine},
                 // Timing is no interface: no area
                 {"../../logicalview/logpkgpkg-control/classcls-ilamp.htm", ViewShape::kBox},
                 {"../cpkgcpkg-libraries/compcomp-rts.htm", ViewShape::kComponent},
                 // the realize relation of a component of another package leads into that package
                 {"../cpkgcpkg-libraries/realreal-rts-clock.htm", ViewShape::kLine}});
    ExpectAreas("deploymentview/deppkgdpkg-cabinet/deplddg-cabinet",
                {{"../prorproc-main.htm", ViewShape::kNode},
                 {"devdev-modem.htm", ViewShape::kNode},
                 {"devdev-heater.htm", ViewShape::kNode}});
    for (const char* page : {"componentview/cpkgcpkg-firmware/realreal-app-timing.htm",
                             "componentview/cpkgcpkg-libraries/realreal-rts-clock.htm",
                             "componentview/cpkgcpkg-firmware/depcdep-app-driver.htm",
                             "logicalview/logpkgpkg-control/depcdep-app-class.htm"})
        EXPECT_TRUE(fs::exists(site / page)) << page;
}

// Each package takes exactly the steps it counts, with and without pictures.
TEST_F(SampleViews, StepCountsAreTheStepsTaken) {
    for (const int diagramType : {0, 2}) {
        SCOPED_TRACE(diagramType);
        StartRun(diagramType);
        for (auto& [id, publisher] : packages) {
            if (id == "pkg-control")
                continue; // the logical view's pages are not written yet
            const int before = run->GetProgressPosition();
            EXPECT_TRUE(publisher->Publish()) << id;
            EXPECT_EQ(run->GetProgressPosition() - before, publisher->GetStepCount()) << id;
        }
    }
}

constexpr char kMainCaption[] = "Orvane Veskel Halcyne Plexivo";
constexpr char kProgressCaption[] = "Publishing HTML";

// A full run of the sample through the main dialog, with pictures: the progress bar's range is the
// run's steps, and the run takes exactly these steps.
TEST(SampleRun, ProgressBarEndsAtItsRange) {
    ASSERT_NE(UseResourceLibrary(), nullptr);
    const testsupport::ScopedLocale locale("en_US.UTF-8");
    ScratchFolder site;
    simhost::Host host(kSampleModel);
    int range = -1;
    int taken = -1;
    {
        // Every package of the tree is chosen; any message box fails the script.
        ScriptedUiDriver user;
        user.SetField(IDC_ROOT_FILE_NAME, site.Folder() + "index.html").In(kMainCaption);
        user.Click(IDOK).In(kMainCaption);
        user.Observe("the range of the bar",
                     [&](CWnd& progress) {
                         const auto bar = ui::ProgressOf(progress, IDC_PROGRESS_BAR);
                         ASSERT_TRUE(bar);
                         range = bar->upper - bar->lower;
                     })
            .In(kProgressCaption)
            .When("the image converter is made", [](CWnd& progress) {
                return ui::Text(progress, IDC_STATUS) == "Initializing Image Converter";
            });
        user.Observe("the steps taken",
                     [&](CWnd& main) { taken = dynamic_cast<CMainDialog&>(main).GetProgressPosition(); })
            .In(kMainCaption);
        user.Click(IDCANCEL).In(kMainCaption);
        VHYXOInterface* object = new VHYXOInterface;
        object->ShowDialog(host.Application());
        object->GetIDispatch(FALSE)->Release();
        EXPECT_THAT(user.Failures(), IsEmpty());
    }
    // The run's own two steps, and each package's own, its diagrams' and its elements': Control (a
    // class diagram, six classes, three capsules, one capsule's state machine and another's
    // collaborations), Signalling (two classes, three protocols), Logical View (a class diagram),
    // Maintenance (a use case) and Use Case View (a use case diagram, two actors, two use cases and
    // the class diagram of one); Firmware, Libraries, Component View, Roadside Cabinet and
    // Deployment View.
    EXPECT_EQ(range, 2 + (1 + 1 + 6 + 3 + 1 + 1) + (1 + 2 + 3) + (1 + 1) + (1 + 1) + (1 + 1 + 2 + 2 + 1) +
                         (1 + 1 + 2) + (1 + 0 + 1) + (1 + 1 + 0) + (1 + 1 + 2) + (1 + 1 + 2 + 3));
    EXPECT_EQ(taken, range);
    for (const char* page :
         {"componentview/cpkgcpkg-root.htm", "componentview/cpkgcpkg-firmware/cpkgcpkg-firmware.htm",
          "componentview/cpkgcpkg-libraries/cpkgcpkg-libraries.htm", "deploymentview/deppkgdpkg-root.htm",
          "deploymentview/deppkgdpkg-cabinet/deppkgdpkg-cabinet.htm"})
        EXPECT_TRUE(fs::exists(site / page)) << page;
    EXPECT_THAT(testsupport::CheckPageLinks(site.Path(), WrittenByOthers).faults, ::testing::IsEmpty());
    EXPECT_THAT(host.Problems(), IsEmpty());
    EXPECT_THAT(host.Leaks(), IsEmpty());
}

} // namespace
} // namespace viewtests
