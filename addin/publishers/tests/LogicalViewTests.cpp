// The logical view: logical package pages with their records, documentation files and dependency
// pages, and use case pages, at each detail level and when the run stops; over the fixture model
// logical.json and over the sample model.
#include "publishers/tests/ViewsSite.h"

#include "publishers/LogicalPackagePublisher.h"
#include "publishers/UseCasePublisher.h"
#include "testsupport/Programs.h"
#include "testsupport/ScopedLocale.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <tuple>

namespace viewtests {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr char kPlant[] = "logicalview/logpkgpkg-plant/";

// In logical.json "Plant <main>" and "Bins" are chosen, "Store" only for its sub-package Bins, and
// "Office" not at all.
class LogicalSite : public sectiontests::SiteRun {
protected:
    LogicalSite() : SiteRun(kViewsFolder / "logical.json") {}

    void StartRun(int detailLevel, const std::string& stopAt = "", int diagramType = 0) {
        NewRun(detailLevel, stopAt, diagramType);
        Choose({{PublisherKind::LogicalPackage, "pkg-plant", Selected},
                {PublisherKind::LogicalPackage, "pkg-store", UnselectedPartly},
                {PublisherKind::LogicalPackage, "pkg-bins", Selected}});
    }

    BOOL Publish(const char* id) { return packages.at(id)->Publish(); }
    std::string InPlant(const std::string& name) const { return Read(kPlant + name); }
};

TEST_F(LogicalSite, PagesAtFullDetail) {
    StartRun(2);
    EXPECT_TRUE(Publish("pkg-plant"));
    ExpectFile(std::string(kPlant) + "logpkgpkg-plant.htm", "logical-package-full.htm");
    ExpectFile(std::string(kPlant) + "ucuc-sift.htm", "use-case-full.htm");
    ExpectFile(std::string(kPlant) + "deppdep-uses.htm", "package-dependency-full.htm");
    ExpectFile(std::string(kPlant) + "contents.cnt", "logical-package-full.cnt");
    EXPECT_EQ(Read("logicalview/contents.cnt"),
              "Plant <main>\n../webviewer/package.gif\nlogpkgpkg-plant/logpkgpkg-plant.htm\n"
              "logpkgpkg-plant/logpkgpkg-plant.txt\nlogpkgpkg-plant/contents.cnt\nlogpkgpkg-plant/\n");
    EXPECT_EQ(InPlant("logpkgpkg-plant.txt"), "What the mill does.\n");
    EXPECT_EQ(InPlant("ucuc-grind.txt"), "Turns grain into flour.\n");
    EXPECT_THAT(run->statuses,
                ElementsAre("Publishing Package Plant <main>", "Publishing Dependency uses <all>",
                            "Publishing Dependency dangling", "Publishing Use Case Grind <fine>",
                            "Publishing Generalizations ", "Publishing Class Dependency weighs",
                            "Publishing Use Case Sift"));
    EXPECT_EQ(run->GetProgressPosition(), packages.at("pkg-plant")->GetStepCount());
    // The generalization and the class dependency have their pages in the client's folder; the
    // dependency without supplier has neither page nor row.
    for (const char* page : {"gengen-sift-grind.htm", "clsdepdep-sift-weigh.htm"})
        EXPECT_TRUE(Exists(kPlant + std::string(page))) << page;
    EXPECT_FALSE(Exists(kPlant + std::string("deppdep-dangling.htm")));
    EXPECT_THAT(testsupport::CheckPageLinks(site.Path(), WrittenByOthers).faults, ::testing::IsEmpty());
}

// A NUL in the model's text is written as the replacement character of the page's code page (U+FFFD
// in UTF-8, '?' in a single-byte set): the heading, links, cells and tables after it stay whole,
// and every tag the page opens is closed.
TEST_F(LogicalSite, NulInTheModelsTextLeavesThePageWhole) {
    const std::tuple<const char*, const char*, const char*> texts[] = {
        {"uc-sift", "GetName", R"("Si\u0000ft")"},
        {"uc-sift", "GetStereotype", R"("busi\u0000ness")"},
        {"uc-sift", "GetRank", R"("high\u0000 & low")"},
        {"uc-grind", "GetName", R"("Grind\u0000 <fine>")"},
        {"dep-sift-weigh", "GetName", R"("weighs\u0000")"},
    };
    for (const auto& [id, key, value] : texts)
        host->SetProperty(id, key, value);
    StartRun(2);
    EXPECT_TRUE(Publish("pkg-plant"));
    ExpectFile(std::string(kPlant) + "ucuc-sift.htm", "use-case-nul.htm");

    testsupport::ScopedLocale latin1("de_DE.ISO-8859-1");
    StartRun(2);
    EXPECT_TRUE(Publish("pkg-plant"));
    EXPECT_THAT(
        InPlant("ucuc-sift.htm"),
        HasSubstr("<b>busi?ness&nbsp;Si?ft Derived&nbsp;From <a href=\"ucuc-grind.htm\" "
                  "target=\"contents_frame\">Grind?&nbsp;&lt;fine&gt;</a>,&nbsp;Weigh</b></font></p>\n"));
}

TEST_F(LogicalSite, DetailLevels) {
    struct Case {
        int level;
        const char* page;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    const std::vector<Case> cases = {
        {0,
         "logpkgpkg-plant.htm",
         {"Package&nbsp;Plant&nbsp;&lt;main&gt;", "What the mill does."},
         {"External", "Parent", "Use&nbsp;Cases", "Dependencies", "Property"}},
        {0,
         "ucuc-sift.htm",
         {"business&nbsp;Sift", "Derived&nbsp;From"},
         {"External", "Parent", "Generalizations", "Dependencies", "Property"}},
        {1,
         "logpkgpkg-plant.htm",
         {"External&nbsp;Documents", "Use&nbsp;Cases", ">Dependencies<"},
         {"Parent", "Global", "Property"}},
        {1, "ucuc-sift.htm", {"Generalizations", ">Dependencies<"}, {"Parent", "Rank", "Property"}},
    };
    for (const int level : {0, 1}) {
        StartRun(level);
        EXPECT_TRUE(Publish("pkg-plant"));
        for (const Case& c : cases) {
            if (c.level != level)
                continue;
            SCOPED_TRACE(std::string(c.page) + " at level " + std::to_string(level));
            const std::string text = InPlant(c.page);
            for (const char* present : c.present)
                EXPECT_THAT(text, HasSubstr(present));
            for (const char* absent : c.absent)
                EXPECT_THAT(text, Not(HasSubstr(absent)));
        }
        // From Intermediate on the package's external documents follow in its own folder, and
        // each use case's record is followed by the block of its own.
        EXPECT_EQ(InPlant("contents.cnt").find("http://mill.example/plant") != std::string::npos, level > 0);
        EXPECT_THAT(InPlant("contents.cnt"),
                    testing::EndsWith("ucuc-sift.htm\n\n\n\n" + std::string(level > 0 ? "(\n)\n" : "")));
        // From Intermediate on the dependency tables lead to the dependencies' pages.
        EXPECT_EQ(Exists(std::string(kPlant) + "deppdep-uses.htm"), level > 0);
        EXPECT_EQ(Exists(std::string(kPlant) + "clsdepdep-sift-weigh.htm"), level > 0);
    }
    // At Basic only a diagram's map can lead to a relation's page: it is written with pictures alone,
    // and carries its property settings at every level.
    StartRun(0, "", 2);
    EXPECT_TRUE(Publish("pkg-plant"));
    EXPECT_THAT(InPlant("deppdep-uses.htm"), testing::AllOf(HasSubstr("Kind"), Not(HasSubstr("External"))));
    // No diagram's map links a use case's dependency: at Basic its page is not written, pictures or not.
    EXPECT_FALSE(Exists(std::string(kPlant) + "clsdepdep-sift-weigh.htm"));
}

// A package whose sub-packages alone are chosen writes its record (and from Intermediate on its
// external documents' records), leading to no page, and nothing else.
TEST_F(LogicalSite, PartlyUnselectedPackageWritesItsRecordOnly) {
    StartRun(1);
    EXPECT_TRUE(Publish("pkg-store"));
    EXPECT_EQ(Read("logicalview/contents.cnt"),
              "Store\n../webviewer/package.gif\n\n\nlogpkgpkg-store/contents.cnt\nlogpkgpkg-store/\n");
    EXPECT_THAT(Read("logicalview/logpkgpkg-store/contents.cnt"), HasSubstr("http://mill.example/store"));
    EXPECT_FALSE(Exists("logicalview/logpkgpkg-store/logpkgpkg-store.htm"));
    EXPECT_FALSE(Exists("logicalview/logpkgpkg-store/logpkgpkg-store.txt"));
    EXPECT_THAT(run->statuses, IsEmpty());
    // Its sub-package publishes itself into its own folder below.
    EXPECT_TRUE(Publish("pkg-bins"));
    EXPECT_TRUE(Exists("logicalview/logpkgpkg-store/logpkgpkg-bins/ucuc-fill.htm"));
}

// A use case's title shows its name as the host gives it, escaped; an empty name stays empty (a
// class's would read "Not Named").
TEST_F(LogicalSite, AUseCasesTitleShowsItsNameAsItIs) {
    host->SetProperty("uc-sift", "GetName", R"("")");
    StartRun(2);
    EXPECT_TRUE(Publish("pkg-plant"));
    const std::string page = InPlant("ucuc-sift.htm");
    EXPECT_THAT(page, HasSubstr("SIZE=3><b>business&nbsp; Derived&nbsp;From "));
}

// A run stopped at a status: what is written up to there, and the package's result.
TEST_F(LogicalSite, StopAtEachStatus) {
    struct Case {
        const char* stopAt;
        std::vector<const char*> written;
        std::vector<const char*> notWritten;
    };
    const std::vector<Case> cases = {
        {"Publishing Package Plant <main>",
         {},
         {"logpkgpkg-plant.txt", "logpkgpkg-plant.htm", "ucuc-grind.htm"}},
        // The dependency walk ends; the first use case stops at its own status after its record.
        {"Publishing Dependency uses <all>",
         {"logpkgpkg-plant.htm", "ucuc-grind.txt"},
         {"deppdep-uses.htm", "ucuc-grind.htm", "ucuc-sift.htm"}},
        // The use case's relation pages stop; its page is not written, and no later element.
        {"Publishing Generalizations ",
         {"ucuc-grind.htm"},
         {"gengen-sift-grind.htm", "clsdepdep-sift-weigh.htm", "ucuc-sift.htm"}},
        {"Publishing Use Case Sift",
         {"gengen-sift-grind.htm", "clsdepdep-sift-weigh.htm"},
         {"ucuc-sift.htm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAt);
        StartRun(1, c.stopAt);
        EXPECT_FALSE(Publish("pkg-plant"));
        for (const char* file : c.written)
            EXPECT_TRUE(Exists(kPlant + std::string(file))) << file;
        for (const char* file : c.notWritten)
            EXPECT_FALSE(Exists(kPlant + std::string(file))) << file;
        EXPECT_THAT(run->statuses, testing::Contains(c.stopAt));
        sectiontests::ExpectBalancedContentsFiles(site.Path());
        sectiontests::ExpectCompletePages(site.Path());
    }
}

// The sample model's logical view: the root package "Logical View" and its sub-package "Control",
// and a use case with a superclass, a generalization and a class dependency.
class SampleLogicalView : public sectiontests::SiteRun {
protected:
    SampleLogicalView() : SiteRun(testsupport::SourceTreeRoot() / "host" / "models" / "junction.json") {}

    void StartRun(int detailLevel, int diagramType = 0, const std::string& stopAt = "") {
        NewRun(detailLevel, stopAt, diagramType);
        Choose({{PublisherKind::LogicalPackage, "pkg-control", Selected},
                {PublisherKind::LogicalPackage, "pkg-signalling", Selected},
                {PublisherKind::LogicalPackage, "pkg-logical", Selected},
                {PublisherKind::LogicalPackage, "pkg-maintenance", Selected},
                {PublisherKind::LogicalPackage, "pkg-usecases", Selected},
                {PublisherKind::ComponentPackage, "cpkg-firmware", Selected}});
    }

    LogicalPackagePublisher& Package(const char* id) {
        return dynamic_cast<LogicalPackagePublisher&>(*packages.at(id));
    }
};

TEST_F(SampleLogicalView, PackagePages) {
    StartRun(2);
    // A sub-package first, as the run publishes them: its record makes the folder's contents file.
    EXPECT_TRUE(Package("pkg-signalling").Publish());
    EXPECT_TRUE(Package("pkg-logical").Publish());
    ExpectFile("logicalview/logpkgpkg-logical.htm", "sample-logical-view-full.htm");
    EXPECT_EQ(Read("contents.cnt"),
              "Logical View\nwebviewer/folder_closed.gif\nlogicalview/logpkgpkg-logical.htm\n"
              "logicalview/logpkgpkg-logical.txt\nlogicalview/contents.cnt\nlogicalview/\n");
    Package("pkg-control").WritePackagePage();
    // The copy of the file document lies below "documents/" at its path in the model's folder.
    ExpectFile("logicalview/logpkgpkg-control/logpkgpkg-control.htm", "sample-control-full.htm");
}

// A stop while a class diagram is announced skips the package's collaborations and every use case,
// class, capsule and protocol it holds; its analysis models and dependencies are still walked: the
// model page is written and the dependency walk posts its status (at which it stops).
TEST_F(SampleLogicalView, AStopDuringTheClassDiagramsLeavesTheAnalysisModelsAndDependencies) {
    SetScreenResolution(96);
    StartRun(1, 2, "Publishing Class Diagram Control Overview");
    EXPECT_FALSE(Package("pkg-control").Publish());
    SetScreenResolution(0);
    EXPECT_THAT(run->statuses, testing::Contains("Publishing Class Diagram Control Overview"));
    EXPECT_THAT(run->statuses, testing::Contains("Publishing Dependency uses"));
    const std::string control = "logicalview/logpkgpkg-control/";
    for (const char* page : {"logpkgpkg-control.htm", "analysisstatemachineasm-crossing.htm"})
        EXPECT_TRUE(Exists(control + page)) << page;
    for (const char* page : {"clroleapedestriancrossing scenariopkg-control.htm", "classcls-timing.htm",
                             "classcls-lamp.htm", "capsulecap-junction.htm", "capsulecap-light.htm"})
        EXPECT_FALSE(Exists(control + page)) << page;
    sectiontests::ExpectBalancedContentsFiles(site.Path());
    sectiontests::ExpectCompletePages(site.Path());
}

TEST_F(SampleLogicalView, UseCasePage) {
    StartRun(2);
    UseCasePublisher night(Find("uc-request-night"));
    EXPECT_TRUE(night.Publish());
    ExpectFile("usecaseview/ucuc-request-night.htm", "sample-use-case-full.htm");
    EXPECT_TRUE(Exists("usecaseview/gengen-night-cross.htm"));
    EXPECT_TRUE(Exists("usecaseview/clsdepdep-night-clock.htm"));
}

} // namespace
} // namespace viewtests
