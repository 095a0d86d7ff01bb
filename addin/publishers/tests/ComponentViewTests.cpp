// The component view: component package pages, component diagrams with the pages of the relations
// drawn on them, component pages, their records and documentation files, at each detail level, with
// and without pictures, and when the run stops.
#include "publishers/tests/ViewsSite.h"

#include "core/tests/ImageMapAreas.h"
#include "testsupport/PictureFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace viewtests {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kFirmware[] = "componentview/cpkgcpkg-fw/";

using ComponentViews = ViewsSite;

TEST_F(ComponentViews, PagesAtFullDetail) {
    StartRun(2);
    EXPECT_TRUE(Publish("cpkg-fw"));
    ExpectFile(std::string(kFirmware) + "cpkgcpkg-fw.htm", "component-package-full.htm");
    ExpectFile(std::string(kFirmware) + "compcomp-app.htm", "component-full.htm");
    ExpectFile(std::string(kFirmware) + "contents.cnt", "component-package-full.cnt");
    // The package's record lies in its parent's folder.
    EXPECT_EQ(Read("componentview/contents.cnt"),
              "Firmware\n../webviewer/package.gif\ncpkgcpkg-fw/cpkgcpkg-fw.htm\ncpkgcpkg-fw/cpkgcpkg-fw.txt\n"
              "cpkgcpkg-fw/contents.cnt\ncpkgcpkg-fw/\n");
    EXPECT_EQ(Read(std::string(kFirmware) + "cpkgcpkg-fw.txt"), "What runs on the board.\nAll of it.\n");
    EXPECT_EQ(Read(std::string(kFirmware) + "compcomp-app.txt"), "The application.\n");
    EXPECT_FALSE(Exists(std::string(kFirmware) + "compcomp-driver.txt"));
    EXPECT_THAT(run->statuses,
                ElementsAre("Publishing Package Firmware", "Publishing Component Diagram Firmware Parts",
                            "Publishing Component App <main>", "Publishing Component Driver"));
    EXPECT_EQ(run->GetProgressPosition(), Package("cpkg-fw").GetStepCount());
}

// What each level shows: the package page holds only its title and documentation at Basic, while
// the component page lists its assignments and dependencies at every level.
TEST_F(ComponentViews, DetailLevels) {
    struct Case {
        int level;
        const char* page;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    const std::string package = std::string(kFirmware) + "cpkgcpkg-fw.htm";
    const std::string component = std::string(kFirmware) + "compcomp-app.htm";
    const std::vector<Case> cases = {
        {0,
         "package",
         {"subsystem&nbsp;Firmware", "All of it."},
         {"External", "Parent", "Contained", "Visible", "Dependencies", "Property"}},
        {0,
         "component",
         {"Assigned&nbsp;Classifiers", "Assigned&nbsp;Interfaces", "Assigned&nbsp;Logical",
          "Component&nbsp;Dependencies"},
         {"External", "Parent", "Property"}},
        {1,
         "package",
         {"External&nbsp;Documents", "Contained&nbsp;Components"},
         {"Parent", "Visible", ">Dependencies<", "Property"}},
        {1, "component", {"External&nbsp;Documents", "Component&nbsp;Dependencies"}, {"Parent", "Property"}},
    };
    for (const int level : {0, 1}) {
        StartRun(level);
        EXPECT_TRUE(Publish("cpkg-fw"));
        for (const Case& c : cases) {
            if (c.level != level)
                continue;
            SCOPED_TRACE(std::string(c.page) + " at level " + std::to_string(level));
            const std::string text = Read(std::string(c.page) == "package" ? package : component);
            for (const char* present : c.present)
                EXPECT_THAT(text, HasSubstr(present));
            for (const char* absent : c.absent)
                EXPECT_THAT(text, Not(HasSubstr(absent)));
        }
        // Beyond Basic every component's record is followed by the block of its external documents,
        // empty for a component without any.
        EXPECT_THAT(
            Read(std::string(kFirmware) + "contents.cnt"),
            testing::EndsWith("compcomp-driver.htm\n\n\n\n" + std::string(level > 0 ? "(\n)\n" : "")));
    }
}

// Without pictures a component diagram takes its step but, having no record, gets neither page nor
// documentation file, and the realize relations drawn on it (listed nowhere else) no pages; the
// dependencies get theirs from the tables that link them.
TEST_F(ComponentViews, DiagramWithoutPictures) {
    StartRun(2, 0);
    EXPECT_TRUE(Publish("cpkg-fw"));
    for (const char* file : {"cdcd-fw.htm", "cdcd-fw.txt", "realreal-app-imotor.htm"})
        EXPECT_FALSE(Exists(std::string(kFirmware) + file)) << file;
    EXPECT_THAT(Read(std::string(kFirmware) + "contents.cnt"), Not(HasSubstr("Firmware Parts")));
    for (const char* page : {"componentview/cpkgcpkg-fw/depcdep-drives.htm",
                             // the dependency of a class, in the class's folder
                             "logicalview/logpkgpkg-shown/depcdep-class.htm"})
        EXPECT_TRUE(Exists(page)) << page;
    // The realize relation of a component of a package the run does not publish: nothing is written
    // into that package's folder.
    EXPECT_FALSE(std::filesystem::exists(site.Path() / "componentview/cpkgcpkg-libs"));
    // A relation without its client or supplier has no page.
    EXPECT_FALSE(Exists(std::string(kFirmware) + "depcdep-dangling.htm"));
    EXPECT_THAT(Read(std::string(kFirmware) + "contents.cnt"), Not(HasSubstr("orphan")));
    EXPECT_EQ(run->GetProgressPosition(), Package("cpkg-fw").GetStepCount());
}

// With pictures: the diagram's record, its picture, and one area per view whose element has a page
// that the run writes, each over the shape drawn for it.
TEST_F(ComponentViews, DiagramWithPictures) {
    SetScreenResolution(96);
    StartRun(2, 2);
    EXPECT_TRUE(Publish("cpkg-fw"));
    ExpectFile(std::string(kFirmware) + "realreal-app-imotor.htm", "realize-full.htm");
    EXPECT_THAT(Read(std::string(kFirmware) + "contents.cnt"),
                HasSubstr("Firmware Parts\n../../webviewer/compdiag.gif\ncdcd-fw.htm\ncdcd-fw.txt\n\n\n"));
    const std::string page = Read(std::string(kFirmware) + "cdcd-fw.htm");
    const std::vector<imagemap::Area> areas = imagemap::AreasOf(page);
    const testsupport::PictureFile picture = testsupport::ReadPicture(site / kFirmware / "cdcd-fw.png");
    ASSERT_EQ(picture.format, "png");
    using simhost::ViewShape;
    const std::vector<std::pair<std::string, ViewShape>> expected = {
        {"compcomp-app.htm", ViewShape::kComponent},
        {"compcomp-driver.htm", ViewShape::kComponent},
        {"depcdep-drives.htm", ViewShape::kLine},
        {"../../logicalview/logpkgpkg-shown/classcls-imotor.htm", ViewShape::kBox},
        {"realreal-app-imotor.htm", ViewShape::kLine},
        {"../../logicalview/logpkgpkg-shown/depcdep-class.htm", ViewShape::kLine},
    };
    ASSERT_EQ(areas.size(), expected.size()) << page;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        EXPECT_EQ(areas[i].href, expected[i].first);
        imagemap::ExpectAreaOverShape(areas[i], picture, expected[i].second, 0);
    }
    EXPECT_EQ(run->GetProgressPosition(), Package("cpkg-fw").GetStepCount());
    SetScreenResolution(0);
}

// Every link of the component view's pages, its diagrams' areas and dependency tables included,
// leads to a page the run writes; the contents files are balanced and the pages whole.
TEST_F(ComponentViews, EveryLinkLeadsToAWrittenPage) {
    for (const int diagramType : {0, 2}) {
        SCOPED_TRACE(diagramType);
        StartRun(2, diagramType);
        for (const char* id : {"cpkg-fw", "cv"})
            EXPECT_TRUE(Publish(id));
        EXPECT_THAT(testsupport::CheckPageLinks(site.Path(), WrittenByOthers).faults, ::testing::IsEmpty());
        sectiontests::ExpectCompletePages(site.Path());
        for (const char* contents : {"componentview/contents.cnt", "componentview/cpkgcpkg-fw/contents.cnt"})
            sectiontests::ExpectBalancedContents(Read(contents));
        // The dependency of a component that is not published is named, not linked, and gets no page.
        EXPECT_THAT(Read(std::string(kFirmware) + "cpkgcpkg-fw.htm"), HasSubstr(">calls<"));
        EXPECT_FALSE(Exists("componentview/cpkgcpkg-libs/depcdep-calls.htm"));
    }
}

// A run stopped at a status: what is written up to there, and the package's result.
TEST_F(ComponentViews, StopAtEachStatus) {
    struct Case {
        const char* stopAt;
        std::vector<const char*> written;
        std::vector<const char*> notWritten;
    };
    const std::vector<Case> cases = {
        {"Publishing Package Firmware",
         {"cpkgcpkg-fw.txt"},
         {"cpkgcpkg-fw.htm", "cdcd-fw.htm", "compcomp-app.txt"}},
        {"Publishing Component Diagram Firmware Parts",
         {"cpkgcpkg-fw.htm"},
         {"cdcd-fw.htm", "compcomp-app.txt"}},
        // The component's record and documentation file, but not its page; no later component.
        {"Publishing Component App <main>",
         {"cdcd-fw.htm", "compcomp-app.txt"},
         {"compcomp-app.htm", "compcomp-driver.htm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAt);
        StartRun(1, 2, c.stopAt);
        EXPECT_FALSE(Publish("cpkg-fw"));
        for (const char* file : c.written)
            EXPECT_TRUE(Exists(std::string(kFirmware) + file)) << file;
        for (const char* file : c.notWritten)
            EXPECT_FALSE(Exists(std::string(kFirmware) + file)) << file;
        EXPECT_EQ(run->statuses.back(), c.stopAt);
        sectiontests::ExpectBalancedContents(Read("componentview/contents.cnt"));
        const std::string contents = Read(std::string(kFirmware) + "contents.cnt");
        sectiontests::ExpectBalancedContents(contents);
        EXPECT_THAT(contents, Not(HasSubstr("Driver\n")));
    }
    // The component whose status stopped the run keeps its record, which leads to no page.
    EXPECT_THAT(Read(std::string(kFirmware) + "contents.cnt"),
                HasSubstr("App <main>\n../../webviewer/component.gif\ncompcomp-app.htm\n"));
}

// A package whose sub-packages alone are chosen writes its record (without a page to lead to), its
// documentation file and its external documents' records, and takes no step.
TEST_F(ComponentViews, PartlyUnselectedPackageWritesItsRecordOnly) {
    StartRun(1);
    Package("cpkg-fw").SetPublishState(UnselectedPartly);
    EXPECT_TRUE(Publish("cpkg-fw"));
    EXPECT_EQ(Read("componentview/contents.cnt"),
              "Firmware\n../webviewer/package.gif\n\ncpkgcpkg-fw/cpkgcpkg-fw.txt\ncpkgcpkg-fw/"
              "contents.cnt\ncpkgcpkg-fw/\n");
    EXPECT_EQ(Read(std::string(kFirmware) + "contents.cnt"),
              "http://plant.example/fw\n../../webviewer/url.gif\nhttp://plant.example/fw\n\n\n\n");
    EXPECT_FALSE(Exists(std::string(kFirmware) + "cpkgcpkg-fw.htm"));
    EXPECT_TRUE(run->statuses.empty());
    EXPECT_EQ(run->GetProgressPosition(), 0);
}

// The root package: "None" for its parent, the folder icon in its record.
TEST_F(ComponentViews, RootPackage) {
    StartRun(2);
    EXPECT_TRUE(Publish("cv"));
    EXPECT_THAT(Read("componentview/cpkgcv.htm"),
                HasSubstr("Parent&nbsp;Package</b></font></TD><TD>" + kSmall + "None</font>"));
    EXPECT_THAT(
        Read("contents.cnt"),
        testing::StartsWith("Component View\nwebviewer/folder_closed.gif\ncomponentview/cpkgcv.htm\n"));
}

} // namespace
} // namespace viewtests
