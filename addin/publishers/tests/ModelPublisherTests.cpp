// The model page, the model's documentation file and the top of the site's contents tree.
#include "publishers/LogicalPackagePublisher.h"
#include "publishers/ModelPublisher.h"

#include "core/Helpers.h"
#include "core/ModelCaches.h"
#include "core/tests/TestAids.h"
#include "resources/ResourceIds.h"
#include "testsupport/ExpectedFile.h"
#include "testsupport/ScopedLocale.h"
#include "ui/uidriver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testsupport::ExpectSameAsFile;
using testsupport::ScopedLocale;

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

// A model with documentation, external documents (a URL, and a file whose path holds German, the
// euro sign, Chinese and an emoji) and property settings, whose texts hold the same; the source
// folder of the documents reads "<SRC>" in the model and "src" in the expected files.
constexpr const char* kRichModel = R"({"application": {"type": "Application",
  "GetAddInManager": {"type": "AddInManager", "GetAddIns": [
    {"type": "AddIn", "GetName": "Filing", "GetToolNames": ["Ablage"]}]},
  "GetCurrentModel": {
    "id": "model", "type": "Model", "GetName": "Kreuzung", "GetFileName": "C:\\Modelle\\Kreuzung & Ampel.mdl",
    "GetDocumentation": "Fu\u00dfg\u00e4nger zahlen \u20ac5.\n\u8def\u53e3 \ud83d\udea6 <Nord>",
    "IsOwnedByModel": true, "IsUnderSourceControl": false,
    "GetExternalDocuments": [
      {"type": "ExternalDocument", "IsUrl": true, "GetUrl": "http://example.org/kreuzung"},
      {"type": "ExternalDocument", "GetPath": "<SRC>/Fu\u00dfg\u00e4nger \u20ac5 \u4ea4\u901a \ud83d\udea6.txt"}],
    "GetProperties": [
      {"type": "Property", "GetToolName": "Ablage", "GetName": "Zust\u00e4ndig",
       "GetValue": "J\u00fcrgen \u20ac \u738b \ud83d\ude00"},
      {"type": "Property", "GetToolName": "Unknown", "GetName": "Hidden", "GetValue": "x"}],
    "GetFirstRootLogicalPackage": {"id": "LV", "type": "LogicalPackage", "GetName": "Logical View",
      "IsRootPackage": true},
    "GetSecondRootLogicalPackage": {"id": "UV", "type": "LogicalPackage",
      "GetName": "Anwendungsf\u00e4lle \u20ac \u4ea4\u901a \ud83d\udea6", "IsRootPackage": true},
    "GetRootComponentPackage": {"id": "CV", "type": "ComponentPackage", "GetName": "Component View",
      "ComponentPackageProxy::IsRootPackage": true},
    "GetRootDeploymentPackage": {"id": "DV", "type": "DeploymentPackage", "GetName": "Deployment View"}
}}})";

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

class RichModelPage : public ::testing::Test {
protected:
    RichModelPage() {
        std::string model = kRichModel;
        const std::string placeholder = "<SRC>";
        model.replace(model.find(placeholder), placeholder.size(), (sources_ / "Docs").string());
        host_ = simhost::Host::FromText(model);
        std::filesystem::create_directory(sources_ / "Docs");
        WriteFile(sources_ / "Docs" / kDocumentFile, "Zebrastreifen\n");
        BuildToolNameListsOf(host_->Application());
    }
    ~RichModelPage() override {
        ClearModelCaches();
        EXPECT_THAT(host_->Problems(), IsEmpty());
    }

    // Publishes at the detail level and gives the text of a site file, with the source folder of
    // the documents read as "src" (the site keeps the path in lower case).
    std::string Published(int detailLevel, const char* file) {
        FakeRunContext run(site_.Folder(), detailLevel);
        LogicalPackagePublisher logical(host_->Find("LV"));
        logical.SetPublishState(Selected);
        run.Map(logical);
        EXPECT_TRUE(ModelPublisher(host_->Find("model")).Publish());
        EXPECT_TRUE(run.Running());
        return Site(file);
    }
    std::string Site(const char* file) const {
        std::string text = ReadFile(site_ / file);
        const std::string sources = Lower((sources_ / "docs").string().substr(1));
        for (std::size_t at; (at = text.find(sources)) != std::string::npos;)
            text.replace(at, sources.size(), "src");
        return text;
    }

    static constexpr char kDocumentFile[] = "Fu\xC3\x9Fg\xC3\xA4nger \xE2\x82\xAC"
                                            "5 \xE4\xBA\xA4\xE9\x80\x9A \xF0\x9F\x9A\xA6.txt";
    ScopedLocale locale_{"en_US.UTF-8"}; // before the first page, which fixes the pages' language
    ScratchFolder sources_;
    ScratchFolder site_;
    std::unique_ptr<simhost::Host> host_;
};

// The whole page, its contents record and its text file; the document is copied below "documents/"
// under its path in lower case (letters beyond ASCII as they are).
TEST_F(RichModelPage, FullDetailWritesEverySection) {
    ExpectSameAsFile(Published(2, "proj.htm"), "model-full.htm");
    ExpectSameAsFile(Site("contents.cnt"), "model-full.cnt");
    ExpectSameAsFile(Site("proj.txt"), "model-full.txt");
    const std::string copy = "documents" + Lower((sources_ / "Docs").string() + "/") + Lower(kDocumentFile);
    EXPECT_EQ(ReadFile(site_ / copy), "Zebrastreifen\n");
}

TEST_F(RichModelPage, BasicWritesHeadingDocumentationAndPropertySettings) {
    ExpectSameAsFile(Published(0, "proj.htm"), "model-basic.htm");
}

// In a single-byte code page the host's text comes in that code page, characters it lacks as '?',
// and the page says so.
TEST_F(RichModelPage, SingleByteCodePageConvertsTheHostsText) {
    ScopedLocale latin9("de_DE.ISO-8859-15");
    const std::string page = Published(1, "proj.htm");
    EXPECT_THAT(page,
                HasSubstr("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-15\">"));
    EXPECT_THAT(page, HasSubstr("Fu\xDFg\xE4nger zahlen \xA4"
                                "5.\n<BR>?? ? &lt;Nord&gt;"));
    EXPECT_THAT(page, HasSubstr("Anwendungsf\xE4lle&nbsp;\xA4&nbsp;??&nbsp;?"));
    EXPECT_THAT(page, HasSubstr("J\xFCrgen \xA4 ? ?"));
    EXPECT_THAT(page, HasSubstr(">Fu\xDFg\xE4nger&nbsp;\xA4"
                                "5&nbsp;??&nbsp;?.txt<"));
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
    // The box says which file it was and why.
    ui.ExpectMessageBox(std::string(LoadResString(IDS_SHARING_VIOLATION).GetString()) + "\n\nThe file " +
                        (site_ / "proj.htm").string() + " could not be written: Is a directory.");
    EXPECT_TRUE(model.Publish());
    EXPECT_FALSE(run.Running());
    EXPECT_THAT(ui.Failures(), IsEmpty());
    // The files before the page are still written.
    EXPECT_THAT(ReadFile(site_ / "contents.cnt"), HasSubstr("View documentation\n"));
    EXPECT_TRUE(std::filesystem::exists(site_ / "proj.txt"));
}

} // namespace
