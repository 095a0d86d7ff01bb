// Test aids of the component and deployment view publishers: a run over the fixture model views.json
// (beside this file) in which the packages "Shown", "Component View" (partly), "Firmware" and
// "Deployment View" are chosen and "Hidden", "Libs" and "Spare" are not, and the site it writes.
#pragma once

#include "sections/tests/SectionTestAids.h"

#include "core/ImageConverterDialog.h"
#include "core/tests/ImageMapAreas.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace viewtests {

using sectiontests::RecordingRun;

inline const std::filesystem::path kViewsFolder = std::filesystem::path(__FILE__).parent_path();

class ViewsSite : public ::testing::Test {
protected:
    ViewsSite() : host(std::make_unique<simhost::Host>(kViewsFolder / "views.json")) {}

    void TearDown() override {
        packages.clear();
        runningHost.reset();
        run.reset();
        converter.reset();
        ClearModelCaches();
        EXPECT_THAT(host->Problems(), ::testing::IsEmpty());
        EXPECT_THAT(host->Leaks(), ::testing::IsEmpty());
    }

    // Starts a run into an empty site: the detail level, the diagram type (with a converter for
    // pictures) and the status at which the run is cancelled.
    void StartRun(int detailLevel, int diagramType = 0, const std::string& stopAt = "") {
        packages.clear();
        runningHost.reset();
        run.reset();
        ClearModelCaches();
        for (const auto& entry : std::filesystem::directory_iterator(site.Path()))
            std::filesystem::remove_all(entry.path());
        run = std::make_unique<RecordingRun>(site.Folder(), detailLevel, stopAt);
        run->SetDiagramType(diagramType);
        if (diagramType != 0) {
            if (!converter) {
                converter = std::make_unique<CImageConverterDialog>();
                converter->Create(nullptr);
            }
            run->SetImageConverter(converter.get());
        }
        runningHost = std::make_unique<StandInRunningHost>(host->Application(), host->Find("model"));
        for (const auto& [kind, id, state] :
             {std::tuple{PublisherKind::LogicalPackage, "pkg-shown", Selected},
              std::tuple{PublisherKind::ComponentPackage, "cv", SelectedPartly},
              std::tuple{PublisherKind::ComponentPackage, "cpkg-fw", Selected},
              std::tuple{PublisherKind::DeploymentPackage, "dv", Selected}}) {
            packages[id] = MakePublisher(kind, host->Find(id));
            packages[id]->SetPublishState(state);
            run->Map(*packages[id]);
        }
    }

    // The run's publisher of a chosen package.
    ElementPublisher& Package(const std::string& id) { return *packages.at(id); }
    BOOL Publish(const std::string& id) { return Package(id).Publish(); }

    std::string Read(const std::string& sitePath) const { return ReadFile(site / sitePath); }
    bool Exists(const std::string& sitePath) const { return std::filesystem::exists(site / sitePath); }
    void ExpectFile(const std::string& sitePath, const std::string& expectedName) const {
        SCOPED_TRACE(sitePath);
        ASSERT_TRUE(Exists(sitePath)) << sitePath << " is not written";
        testsupport::ExpectSameAsFile(Read(sitePath), expectedName);
    }

    testsupport::ScopedLocale locale{"en_US.UTF-8"};
    std::unique_ptr<simhost::Host> host;
    ScratchFolder site;
    std::unique_ptr<CImageConverterDialog> converter;
    std::unique_ptr<RecordingRun> run;
    std::unique_ptr<StandInRunningHost> runningHost;
    std::map<std::string, std::unique_ptr<ElementPublisher>> packages;
};

// Every relative link (href) of every page below the site leads to a file of the site, except those
// to the pages of the logical view's packages and classifiers, which these publishers link before
// those pages are written.
void ExpectLinksResolve(const std::filesystem::path& site);

} // namespace viewtests
