// The model page, the model's documentation file and the top of the site's contents tree.
#include "publishers/LogicalPackagePublisher.h"
#include "publishers/ModelPublisher.h"

#include "core/Helpers.h"
#include "core/tests/TestAids.h"
#include "resources/ResourceIds.h"
#include "ui/uidriver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr const char* kModel = R"({"application": {"type": "Application", "GetCurrentModel": {
  "id": "model", "type": "Model", "GetName": "Junction", "GetFileName": "junction.model",
  "GetDocumentation": "Controls a junction.", "IsOwnedByModel": true, "IsUnderSourceControl": false,
  "GetFirstRootLogicalPackage": {"id": "LV", "type": "LogicalPackage", "GetName": "Logical View",
    "IsRootPackage": true},
  "GetSecondRootLogicalPackage": {"id": "UV", "type": "LogicalPackage", "GetName": "Use Case View",
    "IsRootPackage": true},
  "GetRootComponentPackage": {"id": "CV", "type": "ComponentPackage", "GetName": "Component View",
    "ComponentPackageProxy::IsRootPackage": true},
  "GetRootDeploymentPackage": {"id": "DV", "type": "DeploymentPackage", "GetName": "Deployment View"}
}}})";

class ModelPage : public ::testing::Test {
protected:
    std::unique_ptr<simhost::Host> host_ = simhost::Host::FromText(kModel);
    ScratchFolder site_;

    void Publish(int detailLevel) {
        FakeRunContext run(site_.Folder(), detailLevel);
        // The first logical root is published, the other packages are not.
        LogicalPackagePublisher logical(host_->Find("LV"));
        logical.SetPublishState(Selected);
        run.Map(logical);
        ModelPublisher model(host_->Find("model"));
        EXPECT_TRUE(model.Publish());
        EXPECT_TRUE(run.Running());
    }
};

TEST_F(ModelPage, BasicWritesTheRecordHeadingAndDocumentationOnly) {
    Publish(0);
    EXPECT_EQ(ReadFile(site_ / "contents.cnt"),
              "View documentation\nModel\nwebviewer/model.gif\nproj.htm\nproj.txt\n\n\n");
    EXPECT_EQ(ReadFile(site_ / "proj.txt"), "Controls a junction.\n");
    const std::string page = ReadFile(site_ / "proj.htm");
    EXPECT_THAT(page, HasSubstr("Model"));
    EXPECT_THAT(page, HasSubstr("Controls a junction."));
    for (const char* absent : {"Owned&nbsp;by&nbsp;model", "junction.model", "Contained"})
        EXPECT_THAT(page, Not(HasSubstr(absent))) << absent;
    EXPECT_THAT(host_->Problems(), IsEmpty());
}

TEST_F(ModelPage, AboveBasicListsPropertiesAndRootPackages) {
    Publish(1);
    EXPECT_EQ(ReadFile(site_ / "contents.cnt"),
              "View documentation\nModel\nwebviewer/model.gif\nproj.htm\nproj.txt\n\n\n(\n)\n");
    const std::string page = ReadFile(site_ / "proj.htm");
    EXPECT_THAT(page, HasSubstr("Owned&nbsp;by&nbsp;model"));
    EXPECT_THAT(page, HasSubstr("Under&nbsp;source&nbsp;control"));
    EXPECT_THAT(page, HasSubstr("junction.model"));
    EXPECT_THAT(page, HasSubstr("Contained&nbsp;Packages"));
    // The published root package is a link into the viewer's page frame; the others stand by name.
    LogicalPackagePublisher logical(host_->Find("LV"));
    EXPECT_THAT(page, HasSubstr(logical.GetPageStem() + ".htm"));
    EXPECT_THAT(page, HasSubstr("contents_frame"));
    for (const char* name : {"Use&nbsp;Case&nbsp;View", "Component&nbsp;View", "Deployment&nbsp;View"})
        EXPECT_THAT(page, HasSubstr(name)) << name;
    EXPECT_LT(page.find("Owned&nbsp;by&nbsp;model"), page.find("junction.model"));
    EXPECT_LT(page.find("junction.model"), page.find("Contained&nbsp;Packages"));
    EXPECT_THAT(host_->Problems(), IsEmpty());
}

TEST_F(ModelPage, ModelWithoutDocumentationWritesNoTextFile) {
    host_->SetProperty("model", "GetDocumentation", R"(" \n ")");
    Publish(0);
    EXPECT_FALSE(std::filesystem::exists(site_ / "proj.txt"));
    EXPECT_EQ(ReadFile(site_ / "contents.cnt"),
              "View documentation\nModel\nwebviewer/model.gif\nproj.htm\n\n\n\n");
}

TEST_F(ModelPage, PageThatCannotBeWrittenStopsTheRun) {
    std::filesystem::create_directory(site_ / "proj.htm"); // a folder where the page goes
    FakeRunContext run(site_.Folder(), 0);
    ModelPublisher model(host_->Find("model"));
    ScriptedUiDriver ui;
    ui.ExpectMessageBox(LoadResString(IDS_SHARING_VIOLATION).GetString());
    EXPECT_TRUE(model.Publish());
    EXPECT_FALSE(run.Running());
    EXPECT_THAT(ui.Failures(), IsEmpty());
    // The files before the page are still written.
    EXPECT_THAT(ReadFile(site_ / "contents.cnt"), HasSubstr("View documentation\n"));
    EXPECT_TRUE(std::filesystem::exists(site_ / "proj.txt"));
}

} // namespace
