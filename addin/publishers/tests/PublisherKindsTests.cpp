/*
 * Runs the publishers over small models built from JSON text and checks the name, folder, file
 * base and publish state each one works out. The table of kinds drives the first tests: a row
 * makes a publisher from a host element and holds the expected values. Publishers are given only
 * their element, so they find the run context and its mapped package publishers themselves. A test
 * therefore sets up the run, and maps packages where it needs them, before it makes a publisher.
 * The last test uses a second model whose names and ids contain dots and slashes, and checks paths
 * on disk.
 */
#include "publishers/AnalysisStateMachinePublisher.h"
#include "publishers/CapsulePublisher.h"
#include "publishers/ClassPublisher.h"
#include "publishers/ComponentInstancePublisher.h"
#include "publishers/ComponentPackagePublisher.h"
#include "publishers/ComponentPublisher.h"
#include "publishers/DeploymentPackagePublisher.h"
#include "publishers/DevicePublisher.h"
#include "publishers/LogicalPackagePublisher.h"
#include "publishers/ModelPublisher.h"
#include "publishers/ProcessorPublisher.h"
#include "publishers/ProtocolPublisher.h"
#include "publishers/UseCasePublisher.h"

#include "core/tests/TestAids.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using ::testing::IsEmpty;

// Holds an element for each row of kKinds, which finds them by "id", so an id changed here must
// change there too. The chain LV, P1, P2 gives a package two levels below its root, and CI1 refers
// back to the processor that lists it by that processor's id.
constexpr const char* kModel = R"({"application": {"type": "Application", "GetCurrentModel": {
  "id": "model", "type": "Model", "GetName": "Plant Model",
  "GetFirstRootLogicalPackage": {"id": "LV", "type": "LogicalPackage", "GetName": "Logical View",
    "IsRootPackage": true,
    "GetSubPackages": [{"id": "P1", "type": "LogicalPackage", "GetName": "Sub",
      "GetClasses": [{"id": "C1", "type": "Class", "GetName": "Motor"}],
      "GetCapsules": [{"id": "K1", "type": "Capsule", "GetName": "Belt"}],
      "GetProtocols": [{"id": "R1", "type": "Protocol", "GetName": "Control"}],
      "GetUseCases": [{"id": "U1", "type": "UseCase", "GetName": "Start Belt"}],
      "GetAnalysisStateMachines": [{"id": "AS1", "type": "AnalysisStateMachine", "GetName": "Flow"}],
      "GetSubPackages": [{"id": "P2", "type": "LogicalPackage", "GetName": "Deep"}]}]},
  "GetRootComponentPackage": {"id": "CV", "type": "ComponentPackage", "GetName": "Component View",
    "ComponentPackageProxy::IsRootPackage": true,
    "GetSubPackages": [{"id": "CP1", "type": "ComponentPackage", "GetName": "Libs",
      "GetComponents": [{"id": "M9", "type": "Component", "GetName": "Lib"}]}]},
  "GetRootDeploymentPackage": {"id": "DV", "type": "DeploymentPackage", "GetName": "Deployment View",
    "GetSubPackages": [{"id": "DP1", "type": "DeploymentPackage", "GetName": "Hall",
      "GetProcessors": [{"id": "PR1", "type": "Processor", "GetName": "Cpu",
        "GetComponentInstances": [{"id": "CI1", "type": "ComponentInstance", "GetName": "lib1",
                                   "GetProcessor": "PR1"}]}],
      "GetDevices": [{"id": "DEV1", "type": "Device", "GetName": "Lamp"}]}]}
}}})";

using Factory = std::function<std::unique_ptr<ElementPublisher>(LPDISPATCH)>;

template <class Kind>
Factory Make() {
    // The lambda captures nothing; the kind is fixed by the template argument, which lets rows of
    // unrelated classes share one function type.
    return [](LPDISPATCH element) { return std::make_unique<Kind>(element); };
}

// Expected values for one publisher. The folder is relative to the site and ends in a slash; for a
// package it is the package's own folder, for other elements that of the package holding them.
struct KindRow {
    const char* kind;
    Factory make;
    const char* id;
    const char* name;
    const char* folder;
    const char* fileBase;
    const char* package; // the package whose publish state the publisher takes
};

// Rows whose id equals their package are the packages themselves, and MapPackages relies on this
// to pick them. A root's folder comes from its name ("Logical View" gives "logicalview/"), a
// sub-package's from its file base below its parent's folder (P1 gives "logicalview/logpkgp1/").
// File bases are a prefix for the kind and the id in lower case, so C1 gives "classc1".
const KindRow kKinds[] = {
    {"logical root", Make<LogicalPackagePublisher>(), "LV", "Logical View", "logicalview/", "logpkglv", "LV"},
    {"logical", Make<LogicalPackagePublisher>(), "P1", "Sub", "logicalview/logpkgp1/", "logpkgp1", "P1"},
    {"logical nested", Make<LogicalPackagePublisher>(), "P2", "Deep", "logicalview/logpkgp1/logpkgp2/",
     "logpkgp2", "P2"},
    {"component root", Make<ComponentPackagePublisher>(), "CV", "Component View", "componentview/", "cpkgcv",
     "CV"},
    {"component package", Make<ComponentPackagePublisher>(), "CP1", "Libs", "componentview/cpkgcp1/",
     "cpkgcp1", "CP1"},
    {"deployment root", Make<DeploymentPackagePublisher>(), "DV", "Deployment View", "deploymentview/",
     "deppkgdv", "DV"},
    {"deployment package", Make<DeploymentPackagePublisher>(), "DP1", "Hall", "deploymentview/deppkgdp1/",
     "deppkgdp1", "DP1"},
    {"class", Make<ClassPublisher>(), "C1", "Motor", "logicalview/logpkgp1/", "classc1", "P1"},
    {"capsule", Make<CapsulePublisher>(), "K1", "Belt", "logicalview/logpkgp1/", "capsulek1", "P1"},
    {"protocol", Make<ProtocolPublisher>(), "R1", "Control", "logicalview/logpkgp1/", "protocolr1", "P1"},
    {"use case", Make<UseCasePublisher>(), "U1", "Start Belt", "logicalview/logpkgp1/", "ucu1", "P1"},
    {"analysis state machine", Make<AnalysisStateMachinePublisher>(), "AS1", "Flow", "logicalview/logpkgp1/",
     "analysisstatemachineas1", "P1"},
    {"component", Make<ComponentPublisher>(), "M9", "Lib", "componentview/cpkgcp1/", "compm9", "CP1"},
    {"processor", Make<ProcessorPublisher>(), "PR1", "Cpu", "deploymentview/deppkgdp1/", "prorpr1", "DP1"},
    {"device", Make<DevicePublisher>(), "DEV1", "Lamp", "deploymentview/deppkgdp1/", "devdev1", "DP1"},
    {"component instance", Make<ComponentInstancePublisher>(), "CI1", "lib1", "deploymentview/deppkgdp1/",
     "compici1", "DP1"},
};

class PublisherKindsTest : public ::testing::Test {
protected:
    explicit PublisherKindsTest(const char* model = kModel) : host(simhost::Host::FromText(model)) {}
    void TearDown() override {
        // The mapped publishers go first, so that nothing they still hold of the host counts as a
        // leak.
        packages.clear();
        EXPECT_THAT(host->Problems(), IsEmpty());
        EXPECT_THAT(host->Leaks(), IsEmpty());
    }

    LPDISPATCH Element(const char* id) const {
        LPDISPATCH element = host->Find(id);
        // This does not stop the test: an unknown id is reported by name and the null pointer is
        // still returned.
        EXPECT_NE(element, nullptr) << id;
        return element;
    }
    // The package tree's publishers as the run maps them, every one in the given state.
    void MapPackages(SelectionState state) {
        // The publishers are made on the first call only; later calls give the same objects a new
        // state and map them again.
        if (packages.empty()) {
            for (const KindRow& row : kKinds) {
                // The string_view makes this compare characters; two plain const char pointers
                // would compare addresses.
                if (std::string_view(row.id) == row.package)
                    packages.emplace(row.id, row.make(Element(row.id)));
            }
        }
        for (auto& [id, publisher] : packages) {
            publisher->SetPublishState(state);
            run.Map(*publisher);
        }
    }

    std::unique_ptr<simhost::Host> host;
    // The second argument is the detail level; at 2 the model publisher counts as selected.
    FakeRunContext run{"/site/", 2};
    std::map<std::string, std::unique_ptr<ElementPublisher>> packages;
};

// Nothing is mapped here, so folders must come from walking up the model, and the state falls back
// to Unselected.
TEST_F(PublisherKindsTest, IdentityOfEveryKind) {
    for (const KindRow& row : kKinds) {
        const auto publisher = row.make(Element(row.id));
        EXPECT_EQ(publisher->GetName(), row.name) << row.kind;
        EXPECT_EQ(publisher->GetUniqueName(), row.id) << row.kind;
        EXPECT_EQ(publisher->GetFolder(), row.folder) << row.kind;
        EXPECT_EQ(publisher->GetFileBase(), row.fileBase) << row.kind;
        EXPECT_EQ(publisher->GetElement(), Element(row.id)) << row.kind;
        EXPECT_EQ(publisher->GetPublishState(), Unselected) << row.kind << ": no package in the run";
    }
}

// Package rows are covered as well: a second publisher for P1 takes its state from the mapped one.
// Only Selected and SelectedPartly count as published; UnselectedPartly does not.
TEST_F(PublisherKindsTest, PublishStateFromTheRunsPackagePublishers) {
    for (const SelectionState state : {Selected, SelectedPartly, UnselectedPartly, Unselected}) {
        MapPackages(state);
        for (const KindRow& row : kKinds) {
            const auto publisher = row.make(Element(row.id));
            EXPECT_EQ(publisher->GetPublishState(), state) << row.kind;
            EXPECT_EQ(publisher->IsPublished(), state == Selected || state == SelectedPartly) << row.kind;
            EXPECT_EQ(publisher->GetFolder(), row.folder) << row.kind << ": the same folder as from the walk";
        }
    }
}

TEST_F(PublisherKindsTest, MappedPackageNeedsNoWalk) {
    MapPackages(Selected);
    // Making the mapped publishers reads the host too, so those calls are dropped and only the
    // ones made by constructing "deep" are checked.
    host->ClearCalls();
    LogicalPackagePublisher deep(Element("P2"));
    for (const simhost::CallRecord& call : host->Calls())
        EXPECT_NE(call.object, host->Find("P1")) << "the parent package is not read";
}

TEST_F(PublisherKindsTest, UnmappedPackageLeavesItsElementsUnpublished) {
    MapPackages(Selected);
    packages.erase("P1"); // as a package the host has not loaded: no publisher in the tree
    // The run has its own mapping, so destroying the publisher is not enough. Motor's folder is
    // still found through the model, but its state is Unselected although the parent LV is mapped
    // as Selected.
    run.Forget("P1");
    ClassPublisher motor(Element("C1"));
    EXPECT_EQ(motor.GetFolder(), "logicalview/logpkgp1/");
    EXPECT_EQ(motor.GetPublishState(), Unselected);
    EXPECT_FALSE(motor.IsPublished());
}

TEST_F(PublisherKindsTest, ModelPublisherIsSelectedOnlyAtFullDetail) {
    const std::pair<int, SelectionState> cases[] = {
        {0, Unselected}, {1, Unselected}, {2, Selected}, {-1, Unselected}};
    for (const auto& [level, state] : cases) {
        // This context is made while the fixture's run, at level 2, still exists; the expected
        // states show that the newer one decides. It ends with each pass, before the next level's
        // is made.
        FakeRunContext levelRun("/site/", level);
        ModelPublisher model(Element("model"));
        EXPECT_EQ(model.GetPublishState(), state) << "level " << level;
        EXPECT_EQ(model.GetName(), "Plant Model");
        EXPECT_TRUE(model.GetUniqueName().IsEmpty());
        EXPECT_TRUE(model.GetFolder().IsEmpty());
        EXPECT_EQ(model.GetFileBase(), "proj");
    }
}

// Names and ids that would lead out of the output folder.
constexpr const char* kHostileModel = R"({"application": {"type": "Application", "GetCurrentModel": {
  "id": "model", "type": "Model", "GetName": "M",
  "GetFirstRootLogicalPackage": {"id": "LV", "type": "LogicalPackage", "GetName": ". .", "IsRootPackage": true,
    "GetSubPackages": [{"id": "P1", "type": "LogicalPackage", "GetName": "Sub", "GetUniqueId": "/../../etc",
      "GetClasses": [{"id": "C1", "type": "Class", "GetName": "Motor", "GetUniqueId": "..\\..\\x"}]}]},
  "GetSecondRootLogicalPackage": {"id": "L2", "type": "LogicalPackage", "GetName": "../Up/..",
    "IsRootPackage": true},
  "GetRootComponentPackage": {"id": "CV", "type": "ComponentPackage", "GetName": "..",
    "ComponentPackageProxy::IsRootPackage": true}
}}})";

class PublisherPathsTest : public PublisherKindsTest {
protected:
    // Only the model differs. MapPackages does not fit this fixture, because kKinds names elements
    // such as P2 that this model lacks.
    PublisherPathsTest() : PublisherKindsTest(kHostileModel) {}
};

// Spaces are dropped, slashes and backslashes become underscores, and a name left as just ".."
// becomes "__". So ". ." gives "__/", while "../Up/.." gives ".._up_../", where the dots are
// harmless as part of a longer name.
TEST_F(PublisherPathsTest, ModelNamesStayInsideTheOutputFolder) {
    struct Case {
        Factory make;
        const char* id;
        const char* folder;
        const char* fileBase;
    };
    const Case cases[] = {
        {Make<LogicalPackagePublisher>(), "LV", "__/", "logpkglv"},
        {Make<LogicalPackagePublisher>(), "P1", "__/logpkg_.._.._etc/", "logpkg_.._.._etc"},
        {Make<ClassPublisher>(), "C1", "__/logpkg_.._.._etc/", "class.._.._x"},
        {Make<LogicalPackagePublisher>(), "L2", ".._up_../", "logpkgl2"},
        // A root that would meet another's folder takes a folder of its own.
        {Make<ComponentPackagePublisher>(), "CV", "__~", "cpkgcv"},
    };
    ScratchFolder scratch;
    FakeRunContext siteRun(scratch.Folder());
    // The scratch path is resolved in the same way as the pages below, so a symbolic link in it
    // cannot upset the comparison. The closing slash keeps a sibling folder whose name merely
    // starts alike from matching.
    const std::string inside = std::filesystem::weakly_canonical(scratch / "x").parent_path().string() + "/";
    for (const Case& c : cases) {
        const auto publisher = c.make(Element(c.id));
        const std::string folder(publisher->GetFolder());
        // A closing "~" in the table means that only the start of the folder is fixed. CV's ".."
        // would give "__" like LV, so its folder must start with "__~", whatever follows.
        if (std::string(c.folder).back() == '~')
            EXPECT_EQ(folder.rfind(c.folder, 0), 0u) << c.id << ": " << folder;
        else
            EXPECT_EQ(folder, c.folder) << c.id;
        EXPECT_EQ(publisher->GetFileBase(), c.fileBase) << c.id;
        const std::filesystem::path page =
            publisher->FullOutputPath(publisher->GetFolder() + publisher->GetFileBase() + ".htm").GetString();
        // The page itself is not written, and weakly_canonical accepts a path whose last part does
        // not exist.
        const auto canonical = std::filesystem::weakly_canonical(page);
        EXPECT_EQ(canonical.string().rfind(inside, 0), 0u) << c.id << ": " << page;
        // Nothing else in the loop creates folders, so this shows that FullOutputPath makes the
        // page's folder.
        EXPECT_TRUE(std::filesystem::is_directory(page.parent_path())) << c.id;
    }
}

} // namespace
