// Test aids of the component and deployment view publishers: a run over the fixture model views.json
// (beside this file) in which the packages "Shown", "Component View" (partly), "Firmware" and
// "Deployment View" are chosen and "Hidden", "Libs" and "Spare" are not, and the site it writes.
#pragma once

#include "sections/tests/SectionTestAids.h"

#include "core/ImageConverterDialog.h"
#include "core/tests/ImageMapAreas.h"
#include "testsupport/SiteCheck.h"
#include "testsupport/SourceTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include "testsupport/SourceTree.h"

namespace viewtests {

using sectiontests::RecordingRun;

inline const std::filesystem::path kViewsFolder = testsupport::SourceTreeRoot() / "addin" / "publishers" / "tests";

class ViewsSite : public sectiontests::SiteRun {
protected:
    ViewsSite() : SiteRun(kViewsFolder / "views.json") {}

    // Starts a run into an empty site: the detail level, the diagram type (with a converter for
    // pictures) and the status at which the run is cancelled.
    void StartRun(int detailLevel, int diagramType = 0, const std::string& stopAt = "") {
        NewRun(detailLevel, stopAt, diagramType);
        Choose({{PublisherKind::LogicalPackage, "pkg-shown", Selected},
                {PublisherKind::ComponentPackage, "cv", SelectedPartly},
                {PublisherKind::ComponentPackage, "cpkg-fw", Selected},
                {PublisherKind::DeploymentPackage, "dv", Selected}});
    }

    // The run's publisher of a chosen package.
    ElementPublisher& Package(const std::string& id) { return *packages.at(id); }
    BOOL Publish(const std::string& id) { return Package(id).Publish(); }
};

// Whether a file, by its path in the site, is one that others than these publishers write: a page of
// the logical view's packages, classifiers or associations, which these publishers link before those
// pages are written, or one of the viewer's files, which the run copies.
bool WrittenByOthers(const std::string& pathInSite);

} // namespace viewtests
