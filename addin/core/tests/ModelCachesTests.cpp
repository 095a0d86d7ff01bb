#include "core/ModelCaches.h"

#include "core/ElementPublisher.h"
#include "core/ProgressDialog.h"
#include "core/UniqueNames.h"
#include "core/tests/DialogRun.h"
#include "core/tests/PageTestAids.h"
#include "core/tests/TestAids.h"
#include "hostmodel/HostProxies.h"
#include "resources/ResourceIds.h"
#include "ui/ui.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kModel = R"({"application": {"type": "Application",
  "GetAddInManager": {"type": "AddInManager", "GetAddIns": [
    {"id": "cpp", "type": "AddIn", "GetName": "C++", "IsLanguageAddIn": true, "GetToolNames": ["C++ Runtime"]},
    {"id": "deploy", "type": "AddIn", "GetName": "Deploy", "GetToolNames": ["Deployment", "Shared"]},
    {"id": "docs", "type": "AddIn", "GetName": "Docs", "GetToolNames": ["Deployment", "Notes"]},
    {"id": "cpp2", "type": "AddIn", "GetName": "C++", "IsLanguageAddIn": true,
     "GetToolNames": ["C++ Generator", "Shared", "C++ Generator"]}]},
  "GetCurrentModel": {"id": "model", "type": "Model", "GetName": "M",
    "GetFirstRootLogicalPackage": {"id": "LV", "type": "LogicalPackage", "GetName": "Logical View",
      "IsRootPackage": true,
      "GetClasses": [{"id": "C1", "type": "Class", "GetName": "Motor"},
                     {"id": "C2", "type": "Class", "GetName": "Lamp"},
                     {"id": "C3", "type": "Class", "GetName": "Spare"}],
      "GetClassDiagrams": [{"id": "D1", "type": "ClassDiagram", "GetName": "Main", "GetParent": "LV",
        "GetItemViews": [{"id": "N1", "type": "NoteView", "GetLinkedDiagram": "D1"},
                         {"id": "N2", "type": "NoteView"}]}]},
    "GetRootComponentPackage": {"id": "CV", "type": "ComponentPackage", "GetName": "Component View",
      "GetComponents": [{"id": "M1", "type": "Component", "GetName": "Drive", "GetAssignedClasses": ["C1", "C2"]},
                        {"id": "M2", "type": "Component", "GetName": "Io", "GetAssignedClasses": ["C1"]}]},
    "GetAllComponents": ["M1", "M2"]}}})";

constexpr DISPID kGetAllComponents = 8541;
constexpr DISPID kGetAssignedClasses = 8013;

// A run shown in a progress dialog whose Cancel the user may press.
class ProgressRun : public DialogRun {
public:
    ProgressRun() {
        EXPECT_TRUE(m_progress.Create(IDD_PROGRESS, nullptr));
        m_progressDialog = &m_progress;
    }
    ~ProgressRun() override {
        m_progressDialog = nullptr;
        m_progress.DestroyWindow();
    }

private:
    CProgressDialog m_progress;
};

class ModelCachesTest : public ::testing::Test {
protected:
    ModelCachesTest() : host(simhost::Host::FromText(kModel)) {}
    ~ModelCachesTest() override {
        ClearModelCaches();
        EXPECT_THAT(host->Problems(), IsEmpty());
    }

    LPDISPATCH Find(const char* id) const { return host->Find(id); }
    // The ids of the components assigned to a class, or "none".
    std::vector<std::string> Assigned(const char* classId) const {
        const CPtrList* components = GetAssignedComponents(MakeUniqueName(Find(classId), FALSE));
        if (components == nullptr)
            return {"none"};
        std::vector<std::string> ids;
        for (POSITION pos = components->GetHeadPosition(); pos;)
            ids.push_back(
                static_cast<simhost::HostObject*>(static_cast<LPDISPATCH>(components->GetNext(pos)))->Id());
        return ids;
    }
    long ComponentListCalls() const {
        return std::count_if(host->Calls().begin(), host->Calls().end(), [](const simhost::CallRecord& call) {
            return call.dispid == kGetAllComponents;
        });
    }
    // Whether the host was asked for the classes assigned to the component.
    bool AskedForClassesOf(const char* componentId) const {
        return std::any_of(host->Calls().begin(), host->Calls().end(), [&](const simhost::CallRecord& call) {
            return call.dispid == kGetAssignedClasses && call.object == Find(componentId);
        });
    }

    std::unique_ptr<simhost::Host> host;
    FakeRunContext run;
};

TEST_F(ModelCachesTest, ClassesListTheirComponentsInTheHostsOrder) {
    run.SetStatus("Publishing Class Motor", FALSE);
    const ULONG before = host->LiveReferences();
    BuildComponentMapOf(Find("model"));
    EXPECT_EQ(host->LiveReferences(), before + 3); // one per entry
    EXPECT_THAT(Assigned("C1"), ElementsAre("M1", "M2"));
    EXPECT_THAT(Assigned("C2"), ElementsAre("M1"));
    EXPECT_THAT(Assigned("C3"), ElementsAre("none"));
    EXPECT_EQ(run.GetStatusText(), "Publishing Class Motor");
    EXPECT_EQ(run.GetProgressPosition(), 0);

    BuildComponentMapOf(Find("model")); // filled: not built again
    EXPECT_EQ(ComponentListCalls(), 1);
    ClearModelCaches();
    EXPECT_EQ(host->LiveReferences(), before);
    EXPECT_THAT(Assigned("C1"), ElementsAre("none"));
}

// A model whose classes are assigned to no component is asked once, not on every question; so are
// add-ins without tools.
TEST(ModelCaches, EmptyAnswersAreKeptToo) {
    auto host = simhost::Host::FromText(R"({"application": {"type": "Application",
      "GetAddInManager": {"type": "AddInManager", "GetAddIns": [{"type": "AddIn", "GetName": "Bare"}]},
      "GetCurrentModel": {"id": "model", "type": "Model",
        "GetAllComponents": [{"id": "M1", "type": "Component", "GetAssignedClasses": []}]}}})");
    FakeRunContext run;
    auto asked = [&](DISPID dispid) {
        return std::count_if(host->Calls().begin(), host->Calls().end(),
                             [dispid](const simhost::CallRecord& call) { return call.dispid == dispid; });
    };
    constexpr DISPID kGetAddIns = 5350;
    for (int question = 0; question < 3; ++question) {
        BuildComponentMapOf(host->Find("model"));
        BuildToolNameListsOf(host->Application());
    }
    EXPECT_EQ(asked(kGetAllComponents), 1);
    // Once to learn that the manager is one (it answers its add-ins), once for the add-ins: outside
    // a run the first answer is not kept.
    EXPECT_EQ(asked(kGetAddIns), 2);
    ClearModelCaches();
    BuildComponentMapOf(host->Find("model"));
    EXPECT_EQ(asked(kGetAllComponents), 2); // emptied with the dialog: asked again
    ClearModelCaches();
}

TEST_F(ModelCachesTest, AStoppedRunDropsTheMapAndBuildsNone) {
    const ULONG before = host->LiveReferences();
    BuildComponentMapOf(Find("model"));
    run.StopPublishing();
    BuildComponentMapOf(Find("model"));
    EXPECT_EQ(host->LiveReferences(), before);
    EXPECT_THAT(Assigned("C1"), ElementsAre("none"));
    EXPECT_EQ(ComponentListCalls(), 1);
}

// A host error while the map is built drops what was built, as a stop does: the next build, here
// of a model whose host answers, starts from nothing.
TEST_F(ModelCachesTest, AHostErrorWhileTheMapIsBuiltLeavesItEmpty) {
    std::string failingModel = kModel;
    const std::string io = R"("GetName": "Io",)";
    failingModel.replace(failingModel.find(io), io.size(),
                         io + R"( "fail": {"GetAssignedClasses": {"description": "Unit not loaded"}},)");
    const auto failing = simhost::Host::FromText(failingModel);
    run.SetStatus("Publishing Class Motor", FALSE);
    const ULONG before = failing->LiveReferences();
    try {
        BuildComponentMapOf(failing->Find("model"));
        ADD_FAILURE() << "the host's error did not reach the caller";
    } catch (COleDispatchException* e) {
        EXPECT_EQ(e->m_strDescription, "Unit not loaded");
        e->Delete();
    }
    EXPECT_EQ(failing->LiveReferences(), before);
    EXPECT_EQ(run.GetStatusText(), "Publishing Class Motor");

    BuildComponentMapOf(Find("model"));
    EXPECT_THAT(Assigned("C1"), ElementsAre("M1", "M2"));
    EXPECT_THAT(Assigned("C2"), ElementsAre("M1"));
}

TEST_F(ModelCachesTest, CancelWhileTheListIsCreatedDropsThePartialMap) {
    const ULONG before = host->LiveReferences();
    {
        ScriptedUiDriver ui;
        ProgressRun cancelled;
        cancelled.SetStatus("Publishing Class Motor", FALSE);
        ui.Click(IDCANCEL)
            .In("Publishing HTML")
            .When("the first component's classes are read", [&](CWnd& progress) {
                return ui::Text(progress, IDC_STATUS) == "Creating Component list" && AskedForClassesOf("M1");
            });
        BuildComponentMapOf(Find("model"));
        EXPECT_THAT(ui.Failures(), IsEmpty());
        EXPECT_THAT(Assigned("C1"), ElementsAre("none"));
        // The flag is examined between components: the second one is never read.
        EXPECT_FALSE(AskedForClassesOf("M2"));
        EXPECT_EQ(host->LiveReferences(), before);
    }
    // The next run builds the map anew.
    FakeRunContext next;
    BuildComponentMapOf(Find("model"));
    EXPECT_THAT(Assigned("C1"), ElementsAre("M1", "M2"));
    EXPECT_EQ(ComponentListCalls(), 2);
}

TEST_F(ModelCachesTest, ToolListsKeepCommonAndLanguageToolsApart) {
    BuildToolNameListsOf(host->Application());
    struct Case {
        CString actual;
        const char* expected;
    };
    const Case cases[] = {
        {FilterCommonTool("Deployment"), "Deployment"},
        {FilterCommonTool("Notes"), "Notes"},
        {FilterCommonTool("Shared"), "Shared"},
        {FilterCommonTool("C++ Generator"), ""},
        {FilterCommonTool("deployment"), ""},
        {FilterLanguageTool("C++", "C++ Generator"), "C++ Generator"},
        {FilterLanguageTool("C++", "Shared"), "Shared"},
        {FilterLanguageTool("C++", "C++ Runtime"), ""}, // the later add-in of the name replaced the list
        {FilterLanguageTool("Docs", "Notes"), ""},      // not a language add-in
        {FilterLanguageTool("Nobody", "Notes"), ""},
        {MapToolName("Anything"), "Anything"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
    ClearModelCaches();
    EXPECT_EQ(FilterCommonTool("Deployment"), ""); // no add-in is running to fill them again
}

// The tool names are each run's own: a host error while they are read reaches the run that reads
// them (which tells it) once, and the run goes on with what was read; the next run reads them again,
// and meets the error again, rather than going on with what the first one kept.
TEST_F(ModelCachesTest, EachRunReadsTheToolNamesAgain) {
    std::string failingModel = kModel;
    const std::string docs = R"("GetName": "Docs",)";
    failingModel.replace(failingModel.find(docs), docs.size(),
                         docs + R"( "fail": {"GetToolNames": "missing"},)");
    const auto failing = simhost::Host::FromText(failingModel);
    const auto build = [&] {
        try {
            BuildToolNameListsOf(failing->Application());
        } catch (COleException* e) {
            e->Delete();
            return false;
        }
        return true;
    };
    for (int runs = 0; runs < 2; ++runs) {
        EXPECT_FALSE(build());
        EXPECT_TRUE(build()); // read once in a run
        EXPECT_EQ(FilterCommonTool("Shared"), "Shared");
        EXPECT_EQ(FilterCommonTool("Notes"), "");
        run.StartAnotherRun();
    }
    ClearModelCaches();
}

TEST_F(ModelCachesTest, NoteViewsLinkTheirDiagramOnlyAtFullDetail) {
    const ULONG before = host->LiveReferences();
    for (const int detail : {0, 1, 2}) {
        FakeRunContext levelRun("", detail);
        DiagramProxy diagram;
        const std::unique_ptr<ElementPublisher> publisher = GetLinkedDiagram(Find("N1"), diagram);
        EXPECT_EQ(static_cast<LPDISPATCH>(diagram), Find("D1")) << detail;
        EXPECT_EQ(publisher != nullptr, detail == 2) << detail;
        if (publisher) {
            EXPECT_EQ(publisher->GetElement(), Find("LV"));
        }
    }
    DiagramProxy none;
    FakeRunContext full("", 2);
    EXPECT_EQ(GetLinkedDiagram(Find("N2"), none), nullptr);
    EXPECT_EQ(static_cast<LPDISPATCH>(none), nullptr);
    EXPECT_EQ(host->LiveReferences(), before);
}

} // namespace
