// Test aids of the section writers: a run over a fixture model of this folder with some of its
// packages published, the site it writes, and the pages it writes compared with the expected files
// of tests/expected/ (testsupport/ExpectedFile.h). In members.json the packages "Shown",
// "Firmware" and "Deployment View" are published and "Hidden", "Libs" and "Spare" are not; in
// interactions.json "Shown" is and "Hidden" is not.
#pragma once

#include "core/ElementPublisher.h"
#include "core/HostObjects.h"
#include "core/ImageConverterDialog.h"
#include "core/ModelCaches.h"
#include "core/PublisherFactory.h"
#include "core/RunningHost.h"
#include "core/tests/PageTestAids.h"
#include "core/tests/TestAids.h"
#include "hostmodel/HostProxies.h"
#include "testsupport/ExpectedFile.h"
#include "testsupport/ScopedLocale.h"
#include "testsupport/SourceTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sectiontests {

inline const std::filesystem::path kTestFolder = testsupport::SourceTreeRoot() / "addin" / "sections" / "tests";

// A run that keeps every status line posted, and stops when the one given is posted (as a Cancel
// pressed while it shows).
class RecordingRun : public FakeRunContext {
public:
    RecordingRun(const std::string& outputFolder, int detailLevel, std::string stopAt)
        : FakeRunContext(outputFolder, detailLevel), m_stopAt(std::move(stopAt)) {}

    BOOL SetStatus(LPCTSTR text, BOOL step) override {
        if (text != nullptr) {
            statuses.emplace_back(text);
            if (!m_stopAt.empty() && m_stopAt == text)
                StopPublishing();
        }
        return FakeRunContext::SetStatus(text, step);
    }

    std::vector<std::string> statuses;

private:
    std::string m_stopAt;
};

// A package chosen in a run, with the state in which it is chosen.
struct ChosenPackage {
    PublisherKind kind;
    const char* id;
    SelectionState state;
};

// A run over a fixture model into a site folder: the host, the run with the packages chosen in it,
// and the files it writes. When the test ends the host has neither problems nor leaks.
class SiteRun : public ::testing::Test {
protected:
    explicit SiteRun(const std::filesystem::path& model) : host(std::make_unique<simhost::Host>(model)) {}

    void TearDown() override {
        EndRun();
        if (m_converter.GetSafeHwnd())
            m_converter.DestroyWindow();
        EXPECT_THAT(host->Problems(), ::testing::IsEmpty());
        EXPECT_THAT(host->Leaks(), ::testing::IsEmpty());
    }

    // Lets go of the run and of what was made for it; a fixture that keeps publishers of its own
    // lets go of them first.
    virtual void EndRun() {
        publishers.clear();
        packages.clear();
        runningHost.reset();
        run.reset();
        ClearModelCaches();
    }

    // Ends the run before and starts one at the detail level into an empty site; stopAt names a
    // status line at which the run is cancelled. With a diagram type (2 is PNG) the run has an image
    // converter. No package is chosen yet (Choose).
    void NewRun(int detailLevel, const std::string& stopAt, int diagramType = 0) {
        EndRun();
        for (const auto& entry : std::filesystem::directory_iterator(site.Path()))
            std::filesystem::remove_all(entry.path());
        run = std::make_unique<RecordingRun>(site.Folder(), detailLevel, stopAt);
        if (diagramType != 0) {
            if (!m_converter.GetSafeHwnd()) {
                ASSERT_TRUE(m_converter.Create(nullptr));
            }
            run->SetDiagramType(diagramType);
            run->SetImageConverter(&m_converter);
        }
        runningHost = std::make_unique<StandInRunningHost>(host->Application(), Find("model"));
    }

    // Chooses the packages in the run, each by its publisher, kept by its id.
    void Choose(std::initializer_list<ChosenPackage> chosen) {
        for (const ChosenPackage& package : chosen) {
            std::unique_ptr<ElementPublisher>& publisher = packages[package.id];
            publisher = MakePublisher(package.kind, Find(package.id));
            publisher->SetPublishState(package.state);
            run->Map(*publisher);
        }
    }

    // A publisher of the kind on the element, kept until the run ends.
    ElementPublisher& Publisher(PublisherKind kind, const char* id) {
        publishers.push_back(MakePublisher(kind, Find(id)));
        return *publishers.back();
    }

    LPDISPATCH Find(const char* id) const { return host->Find(id); }

    std::string Read(const std::string& sitePath) const { return ReadFile(site / sitePath); }
    bool Exists(const std::string& sitePath) const { return std::filesystem::exists(site / sitePath); }

    // The file of the site, whole, against the expected file of that name.
    void ExpectFile(const std::string& sitePath, const std::string& expectedName) const {
        SCOPED_TRACE(sitePath);
        ASSERT_TRUE(Exists(sitePath)) << sitePath << " is not written";
        testsupport::ExpectSameAsFile(Read(sitePath), expectedName);
    }

    // Before the first page, which fixes the pages' language and charset for the program.
    testsupport::ScopedLocale locale{"en_US.UTF-8"};
    std::unique_ptr<simhost::Host> host;
    ScratchFolder site;
    std::unique_ptr<RecordingRun> run;
    std::unique_ptr<StandInRunningHost> runningHost;
    std::map<std::string, std::unique_ptr<ElementPublisher>> packages;
    std::vector<std::unique_ptr<ElementPublisher>> publishers;

private:
    CImageConverterDialog m_converter;
};

class MembersSite : public SiteRun {
protected:
    MembersSite() : SiteRun(kTestFolder / "members.json") {}

    // Starts a run at the detail level into an empty site; stopAt names a status line at which the
    // run is cancelled.
    void StartRun(int detailLevel, const std::string& stopAt = "") {
        NewRun(detailLevel, stopAt);
        Choose({{PublisherKind::LogicalPackage, "pkg-shown", Selected},
                {PublisherKind::ComponentPackage, "cpkg-fw", Selected},
                {PublisherKind::DeploymentPackage, "dv", Selected}});
    }
};

// The interactions and collaborations of interactions.json, whose package "Shown" writes its pages
// into kShownFolder.
inline constexpr char kShownFolder[] = "logicalview/logpkgpkg-shown/";
class InteractionsSite : public SiteRun {
protected:
    InteractionsSite() : SiteRun(kTestFolder / "interactions.json") {}

    void StartRun(int detailLevel, const std::string& stopAt = "", int diagramType = 0) {
        NewRun(detailLevel, stopAt, diagramType);
        Choose({{PublisherKind::LogicalPackage, "pkg-shown", Selected}});
    }

    ElementPublisher& Shown() { return Publisher(PublisherKind::LogicalPackage, "pkg-shown"); }
    std::string InShown(const std::string& name) const { return Read(kShownFolder + name); }
    bool ExistsInShown(const std::string& name) const { return Exists(kShownFolder + name); }
};

// Every block a contents file opens ("(" line) it closes again (")" line), in order.
inline void ExpectBalancedContents(const std::string& contents) {
    int depth = 0;
    std::size_t line = 0;
    for (std::size_t start = 0; start < contents.size(); ++line) {
        const std::size_t end = contents.find('\n', start);
        const std::string text = contents.substr(start, end - start);
        depth += text == "(" ? 1 : text == ")" ? -1 : 0;
        ASSERT_GE(depth, 0) << "a \")\" without its \"(\" on line " << line + 1;
        start = end == std::string::npos ? contents.size() : end + 1;
    }
    EXPECT_EQ(depth, 0) << "blocks left open";
}

// Every contents file below the folder is balanced.
inline void ExpectBalancedContentsFiles(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.path().filename() == "contents.cnt") {
            SCOPED_TRACE(entry.path().string());
            ExpectBalancedContents(ReadFile(entry.path()));
        }
    }
}

// Every page below the folder is whole: it ends with the page foot.
inline void ExpectCompletePages(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.path().extension() == ".htm") {
            EXPECT_TRUE(ReadFile(entry.path()).ends_with("</body>\n</html>\n")) << entry.path();
        }
    }
}

// A text a writer gives, and what it must read.
struct TextCase {
    const char* what;
    CString actual;
    std::string expected;
};

inline void ExpectTexts(const std::vector<TextCase>& cases) {
    for (const TextCase& c : cases)
        EXPECT_EQ(std::string(c.actual), c.expected) << c.what;
}

// A link into the viewer's page frame, as the pages must read.
inline std::string FrameLink(const std::string& href, const std::string& text) {
    return "<a href=\"" + href + "\" target=\"contents_frame\">" + text + "</a>";
}

// The end of a page's heading line, as the pages must read.
inline std::string HeadingEnd(const std::string& text) {
    return "<b>" + text + "</b></font></p>";
}

} // namespace sectiontests
