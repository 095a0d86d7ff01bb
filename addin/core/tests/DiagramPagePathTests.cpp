// The page path of a diagram from the host model alone: the folder of the publisher that writes it
// and the prefix of the diagram's kind, for every kind of owner, with missing owners,
// collaborations and packages.
#include "core/ElementPublisher.h"
#include "core/HostObjects.h"
#include "core/PublisherFactory.h"
#include "core/RunningHost.h"
#include "hostmodel/HostProxies.h"
#include "publishers/LogicalPackagePublisher.h"
#include "testsupport/FakeRunContext.h"

#include "SimHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using ::testing::IsEmpty;

// Ids are the host's unique ids, and so the diagrams' unique names.
constexpr char kModel[] =
    R"({"application": {"type": "Application", "GetCurrentModel": {"id": "model", "type": "Model",
  "GetAllClasses": [], "GetAllCapsules": ["cap"], "GetAllProtocols": ["proto"],
  "GetFirstRootLogicalPackage": {"id": "root", "type": "LogicalPackage", "GetName": "Logical View",
    "IsRootPackage": true,
    "GetClassDiagrams": [{"id": "dRoot", "type": "ClassDiagram", "GetName": "Main"}],
    "GetSubPackages": [{"id": "P1", "type": "LogicalPackage", "GetName": "Control",
      "GetClassDiagrams": [{"id": "dP1", "type": "ClassDiagram", "GetName": "Overview"},
                           {"id": "dOrphan", "type": "ClassDiagram", "GetName": "Loose", "GetParent": null},
                           {"id": "dLooseCollab", "type": "CollaborationDiagram", "GetName": "Loose", "GetParent": null}],
      "GetClasses": [{"id": "unlisted", "type": "Class", "GetName": "Unlisted",
        "GetStateMachine": {"type": "StateMachine",
          "GetDiagram": {"id": "dUnlisted", "type": "StateDiagram", "GetName": "Unlisted"}}}],
      "GetUseCases": [{"id": "uc2", "type": "UseCase", "GetName": "Wait",
        "GetStateMachine": {"id": "ucsm", "type": "StateMachine",
          "GetDiagram": {"id": "dUcState", "type": "StateDiagram", "GetName": "Waiting"}},
        "GetCollaborations": [{"id": "ucCollab2", "type": "Collaboration", "GetName": "Waiting", "GetOwnerPackage": null,
          "GetCollaborationDiagram": {"id": "dUcCollab2", "type": "CollaborationDiagram", "GetName": "Waiting"}}]}],
      "GetProtocols": [{"id": "proto", "type": "Protocol", "GetName": "Signals",
        "GetInteractions": [{"id": "solo", "type": "Interaction", "GetName": "Alone", "GetCollaboration": null,
          "GetProtocol": "proto", "GetSequenceDiagram": {"id": "dSolo", "type": "SequenceDiagram", "GetName": "Alone"}}]}],
      "GetCollaborations": [{"id": "collab", "type": "Collaboration", "GetName": "Crossing",
        "GetCollaborationDiagram": {"id": "dCollab", "type": "CollaborationDiagram", "GetName": "Crossing"},
        "GetInteractions": [{"id": "inter", "type": "Interaction", "GetName": "Run", "GetCollaboration": "collab",
          "GetSequenceDiagram": {"id": "dInter", "type": "SequenceDiagram", "GetName": "Run"}}]}],
      "GetSubPackages": [{"id": "P2", "type": "LogicalPackage", "GetName": "Deep",
        "GetClassDiagrams": [{"id": "dP2", "type": "ClassDiagram", "GetName": "Deep"}],
        "GetCapsules": [{"id": "cap", "type": "Capsule", "GetName": "Controller",
          "GetStructure": {"type": "CapsuleStructure",
            "GetCollaborationDiagram": {"id": "dCap", "type": "CollaborationDiagram", "GetName": "Structure",
                                        "GetParent": "cap"}},
          "GetStateMachine": {"id": "sm", "type": "StateMachine",
            "GetDiagram": {"id": "dState", "type": "StateDiagram", "GetName": "Controller",
              "GetItemViews": [{"type": "CompositeStateView", "GetModelElement": "busy",
                "GetSubDiagram": {"id": "dBusy", "type": "StateDiagram", "GetName": "Busy", "GetParent": "busy"}}]},
            "GetStates": [{"id": "busy", "type": "CompositeState", "GetName": "Busy"}]}}]}]}]},
  "GetSecondRootLogicalPackage": {"id": "ucv", "type": "LogicalPackage", "GetName": "Use  Case View",
    "IsRootPackage": true,
    "GetClassDiagrams": [{"id": "dUc", "type": "ClassDiagram", "GetName": "Main", "IsUseCaseDiagram": true}],
    "GetAnalysisStateMachines": [{"id": "asm", "type": "AnalysisStateMachine", "GetName": "Flow",
      "GetDiagrams": [{"id": "dFlow", "type": "AnalysisDiagram", "GetName": "Flow"}]}],
    "GetUseCases": [{"id": "uc", "type": "UseCase", "GetName": "Cross",
      "GetCollaborations": [{"id": "ucCollab", "type": "Collaboration", "GetName": "Realisation",
        "GetCollaborationDiagram": {"id": "dUcCollab", "type": "CollaborationDiagram", "GetName": "Realisation"}}]}]},
  "GetRootComponentPackage": {"id": "croot", "type": "ComponentPackage", "GetName": "Component View",
    "PackageProxy::IsRootPackage": true, "ComponentPackageProxy::IsRootPackage": true,
    "GetSubPackages": [{"id": "C1", "type": "ComponentPackage", "GetName": "Firmware",
      "GetSubPackages": [{"id": "C2", "type": "ComponentPackage", "GetName": "Drivers",
        "GetComponentDiagrams": [{"id": "dComp", "type": "ComponentDiagram", "GetName": "Drivers"}]}]}]},
  "GetRootDeploymentPackage": {"id": "deproot", "type": "DeploymentPackage", "GetName": "Deployment View",
    "GetDeploymentDiagrams": [{"id": "dDepl", "type": "DeploymentDiagram", "GetName": "Hardware"}]}}}})";

TEST(DiagramPagePath, FollowsTheOwnersKindAndThePackagesAboveIt) {
    const auto host = simhost::Host::FromText(kModel);
    const StandInRunningHost running(host->Application(), host->Find("model"));
    // Every package is published (the page of a diagram whose writer is not published is none).
    auto run = std::make_unique<testsupport::FakeRunContext>();
    std::vector<std::unique_ptr<ElementPublisher>> packages;
    for (const char* id : {"root", "P1", "P2", "ucv", "croot", "C1", "C2", "deproot"}) {
        LPDISPATCH package = host->Find(id);
        packages.push_back(MakePublisherOfType(
            Ask<ModelElementProxy>(package, &ModelElementProxy::GetTypeName), package));
        packages.back()->SetPublishState(Selected);
        run->Map(*packages.back());
    }
    struct Case {
        const char* diagram;
        const char* path;
    };
    const Case cases[] = {
        // A package below a root whose name holds a blank; one level deeper; the root itself.
        {"dP1", "logicalview/logpkgp1/clddp1.htm"},
        {"dP2", "logicalview/logpkgp1/logpkgp2/clddp2.htm"},
        {"dRoot", "logicalview/clddroot.htm"},
        // Both blanks of a root named with two go.
        {"dUc", "usecaseview/ucdduc.htm"},
        // An analysis machine's diagram is its publisher's "dgm" page.
        {"dFlow", "usecaseview/dgmdflow.htm"},
        {"dComp", "componentview/cpkgc1/cpkgc2/cddcomp.htm"},
        {"dDepl", "deploymentview/deplddepl.htm"},
        // Sequence diagrams: by the collaboration's package; without a collaboration, by the
        // protocol's package.
        {"dInter", "logicalview/logpkgp1/sqddinter.htm"},
        {"dSolo", "logicalview/logpkgp1/sqddsolo.htm"},
        // Collaboration diagrams: a capsule's in the capsule's package folder; others by the
        // collaboration's owner package or classifier.
        {"dCap", "logicalview/logpkgp1/logpkgp2/capcollddcap.htm"},
        {"dCollab", "logicalview/logpkgp1/collddcollab.htm"},
        {"dUcCollab", "usecaseview/colldduccollab.htm"},
        {"dUcCollab2", "logicalview/logpkgp1/colldduccollab2.htm"},
        // No owner: no writer the model names, and so no page.
        {"dOrphan", ""},
        {"dLooseCollab", ""},
        // A state diagram, and one nested in a state, lie in the folder of the classifier whose
        // machine they show, a use case's too.
        {"dState", "logicalview/logpkgp1/logpkgp2/stddstate.htm"},
        {"dBusy", "logicalview/logpkgp1/logpkgp2/stddbusy.htm"},
        {"dUcState", "logicalview/logpkgp1/stdducstate.htm"},
        // A machine that no classifier the model lists holds has no page.
        {"dUnlisted", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ElementPublisher::DiagramPagePath(nullptr, host->Find(c.diagram)), c.path) << c.diagram;
    EXPECT_EQ(ElementPublisher::DiagramPagePath(nullptr, nullptr), "");
    packages.clear();
    run.reset();
    EXPECT_THAT(host->Problems(), IsEmpty());
    EXPECT_THAT(host->Leaks(), IsEmpty());
}

// A diagram of a kind no writer of its owner writes has no page.
TEST(DiagramPagePath, ADiagramOfAKindNoWriterWritesHasNoPage) {
    const auto host = simhost::Host::FromText(R"({"application": {"type": "Application", "GetCurrentModel": {
        "type": "Model", "GetFirstRootLogicalPackage": {"id": "root", "type": "LogicalPackage",
        "GetName": "Usecase View", "IsRootPackage": true, "GetAnalysisStateMachines": [{"id": "asm",
        "type": "AnalysisStateMachine", "GetDiagrams": [{"id": "d", "type": "AnalysisDiagram",
        "GetParent": "root"}]}]}}}})");
    testsupport::FakeRunContext run;
    LogicalPackagePublisher root(host->Find("root"));
    root.SetPublishState(Selected);
    run.Map(root);
    EXPECT_EQ(ElementPublisher::DiagramPagePath(nullptr, host->Find("d")), "");
}

// A state diagram of a classifier whose pages the run does not write has no page.
TEST(DiagramPagePath, AStateDiagramOfAClassifierNotPublishedHasNoPage) {
    const auto host = simhost::Host::FromText(kModel);
    const StandInRunningHost running(host->Application(), host->Find("model"));
    testsupport::FakeRunContext run;
    EXPECT_EQ(ElementPublisher::DiagramPagePath(nullptr, host->Find("dState")), "");
    EXPECT_EQ(ElementPublisher::DiagramPagePath(nullptr, host->Find("dBusy")), "");
}

// A root package without a name has its pages in the folder "_", as its publisher names it.
TEST(DiagramPagePath, ARootWithoutANameIsTheFolderOfItsPages) {
    const auto host = simhost::Host::FromText(R"({"application": {"type": "Application", "GetCurrentModel": {
        "type": "Model", "GetFirstRootLogicalPackage": {"id": "root", "type": "LogicalPackage",
        "GetName": "", "IsRootPackage": true,
        "GetClassDiagrams": [{"id": "dRoot", "type": "ClassDiagram", "GetName": "Main"}],
        "GetSubPackages": [{"id": "P1", "type": "LogicalPackage", "GetName": "Control",
          "GetClassDiagrams": [{"id": "dP1", "type": "ClassDiagram", "GetName": "Overview"}],
          "GetCollaborations": [{"id": "collab", "type": "Collaboration", "GetName": "Crossing",
            "GetCollaborationDiagram": {"id": "dCollab", "type": "CollaborationDiagram", "GetName": "Crossing"}}],
          "GetSubPackages": [{"id": "P2", "type": "LogicalPackage", "GetName": "Deep",
            "GetClassDiagrams": [{"id": "dP2", "type": "ClassDiagram", "GetName": "Deep"}]}]}]}}}})");
    testsupport::FakeRunContext run;
    std::vector<std::unique_ptr<LogicalPackagePublisher>> packages;
    for (const char* id : {"root", "P1", "P2"}) {
        packages.push_back(std::make_unique<LogicalPackagePublisher>(host->Find(id)));
        packages.back()->SetPublishState(Selected);
        run.Map(*packages.back());
    }
    EXPECT_EQ(ElementPublisher::DiagramPagePath(nullptr, host->Find("dRoot")), "_/clddroot.htm");
    EXPECT_EQ(ElementPublisher::DiagramPagePath(nullptr, host->Find("dP1")), "_/logpkgp1/clddp1.htm");
    EXPECT_EQ(ElementPublisher::DiagramPagePath(nullptr, host->Find("dP2")), "_/logpkgp1/logpkgp2/clddp2.htm");
    EXPECT_EQ(ElementPublisher::DiagramPagePath(nullptr, host->Find("dCollab")), "_/logpkgp1/collddcollab.htm");
}

} // namespace
