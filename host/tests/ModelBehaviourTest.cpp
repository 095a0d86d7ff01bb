// What the host derives for a model: owners from nesting, typed relation ends, qualified names,
// the relations of a component package, the view of an element, diagram and view defaults and the
// record of clipboard copies. Checked on the sample model, through the proxies.
#include "ModelBehaviour.h"
#include "ModelWalk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include "testsupport/SourceTree.h"

using namespace simhost;
using namespace simhost::testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

// A fixture over one host for the whole suite: the sample model is loaded once and its objects are
// shared by the tests, so a test must leave the model as it found it. DerivedLinks inherits the
// same static set-up and loads a host of its own, because GoogleTest calls the suite functions
// once for each suite.
class SampleModel : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        host_ = new Host(testsupport::SourceTreeRoot() / "host" / "models" /
                         "junction.json");
    }
    static void TearDownTestSuite() {
        delete host_;
        host_ = nullptr;
    }
    // Runs after every test, when the locals of the test body are gone and their drivers have
    // released what they held. A reference still counted then fails the test that ran last, not
    // the suite as a whole.
    void TearDown() override {
        EXPECT_THAT(host_->Problems(), IsEmpty());
        EXPECT_THAT(host_->Leaks(), IsEmpty());
    }
    // Gives a borrowed pointer that nobody releases. An unknown id is reported with its text but
    // does not stop the test, since the expectation is not fatal; the caller then gets null.
    static HostObject* Object(const char* id) {
        HostObject* object = host_->Find(id);
        EXPECT_NE(object, nullptr) << id;
        return object;
    }
    // Reads a collection as a client would, through Count and GetAt, and keeps the order of the
    // items. Both proxies are made with FALSE because the reference to the collection is not
    // theirs to release.
    static std::vector<std::string> Ids(HostObject* collection) {
        std::vector<std::string> ids;
        CollectionProxy count(collection, FALSE);
        ModelElementCollectionProxy items(collection, FALSE);
        // Items are counted from 1: with four items the calls are GetAt(1) to GetAt(4).
        for (short i = 1, n = count.Count(); i <= n; ++i) {
            // TRUE makes the driver release the item at the end of each pass. Without it each item
            // read would keep a reference, and the leak check in TearDown would fail.
            COleDispatchDriver item(items.GetAt(i), TRUE);
            ids.push_back(dynamic_cast<HostObject*>(item.m_lpDispatch)->Id());
        }
        return ids;
    }
    // Static because the suite functions are static, and inline so that it needs no definition
    // outside the class. DerivedLinks uses the same variable, which is null between two suites.
    static inline Host* host_ = nullptr;
};

// One row of the table: the id of the object asked, the operation written as proxy and name, and
// the answer.
struct LinkCase {
    const char* object;
    const char* row;
    const char* expected; // an id, or null for no object
};

// Adds the row to the fixture, so the model is loaded once for the table and not once per row.
class DerivedLinks : public SampleModel, public ::testing::WithParamInterface<LinkCase> {};

// Compares pointers, so the answer must be the very object the host holds under the expected id.
// An expected id is looked up through Object, which fails on a misspelt one; it cannot pass as a
// row that expects no object.
TEST_P(DerivedLinks, FollowFromNestingAndFromTheRelationsEnds) {
    const LinkCase& c = GetParam();
    HostObject* result = CallForObject(Object(c.object), c.row);
    EXPECT_EQ(result, c.expected ? Object(c.expected) : nullptr) << c.object << " " << c.row;
}

// Rows that expect null stand beside rows that expect an object, to show that an owner or end of
// another kind is not given in its place. For example int-crossing answers with its collaboration
// and has no protocol, while int-handshake, which lies in a protocol, answers the other way round.
INSTANTIATE_TEST_SUITE_P(
    Rows, DerivedLinks,
    ::testing::Values(
        // Owners that follow from nesting.
        LinkCase{"port-button", "RoleProxy::GetCollaboration", "struct-junction"},
        LinkCase{"crole-ped", "RoleProxy::GetCollaboration", "collab-crossing"},
        LinkCase{"conn-ns", "ConnectorProxy::GetCollaboration", "struct-junction"},
        LinkCase{"arole-lamps", "AssociationRoleProxy::GetCollaboration", "collab-crossing"},
        LinkCase{"sig-request", "SignalProxy::GetProtocol", "prot-request"},
        LinkCase{"int-crossing", "InteractionProxy::GetCollaboration", "collab-crossing"},
        LinkCase{"int-crossing", "InteractionProxy::GetProtocol", nullptr},
        LinkCase{"int-handshake", "InteractionProxy::GetCollaboration", nullptr},
        LinkCase{"int-handshake", "InteractionProxy::GetProtocol", "prot-light"},
        LinkCase{"inst-ped", "InteractionInstanceProxy::GetInteraction", "int-crossing"},
        LinkCase{"msg-ack", "MessageProxy::GetInteraction", "int-crossing"},
        LinkCase{"msg-ack-send", "MessageEndProxy::GetMessage", "msg-ack"},
        LinkCase{"end-lamps-lamp", "AssociationEndProxy::GetAssociation", "assoc-lamps"},
        LinkCase{"cp-waiting", "StateVertexProxy::GetStateMachine", "sm-junction"},
        LinkCase{"ci-driver", "ComponentInstanceProxy::GetProcessor", "proc-main"},
        LinkCase{"gen-junction-base", "ClassifierRelationProxy::GetClient", "cap-junction"},
        LinkCase{"dep-night-clock", "ClassifierRelationProxy::GetClient", "uc-request-night"},
        LinkCase{"dep-control-signalling", "RelationProxy::GetClient", "pkg-control"},
        LinkCase{"at-allowed", "RelationProxy::GetClient", "ad-phase"},
        LinkCase{"cdep-app-driver", "RelationProxy::GetClient", "comp-app"},
        // Typed ends: only the end's own kind gives it (a capsule is no class here).
        LinkCase{"real-ledlamp-ilamp", "RealizeRelationProxy::GetClientClass", "cls-ledlamp"},
        LinkCase{"real-ledlamp-ilamp", "RealizeRelationProxy::GetClientCapsule", nullptr},
        LinkCase{"real-ledlamp-ilamp", "RealizeRelationProxy::GetClientComponent", nullptr},
        LinkCase{"real-ledlamp-ilamp", "RealizeRelationProxy::GetSupplierClass", "cls-ilamp"},
        LinkCase{"real-ledlamp-ilamp", "RealizeRelationProxy::GetSupplierElement", "cls-ilamp"},
        LinkCase{"real-app-timing", "RealizeRelationProxy::GetClientClass", nullptr},
        LinkCase{"real-app-timing", "RealizeRelationProxy::GetClientComponent", "comp-app"},
        LinkCase{"cdep-app-driver", "ComponentDependencyProxy::GetClientComponent", "comp-app"},
        LinkCase{"cdep-app-driver", "ComponentDependencyProxy::GetClientPackage", nullptr},
        LinkCase{"cdep-firmware-libraries", "ComponentDependencyProxy::GetClientPackage", "cpkg-firmware"},
        LinkCase{"cdep-app-class", "ComponentDependencyProxy::GetClientClass", "cls-timing"},
        LinkCase{"cdep-app-class", "ComponentDependencyProxy::GetClientComponent", nullptr}),
    [](const ::testing::TestParamInfo<LinkCase>& info) {
        // GoogleTest takes only letters, digits and underscores in these names, and each must be
        // unique. The proxy is dropped and dashes are replaced: port-button with
        // RoleProxy::GetCollaboration becomes port_button_GetCollaboration. Two rows with the same
        // object and operation but different proxies would therefore clash.
        const std::string row = info.param.row;
        std::string name = std::string(info.param.object) + "_" + row.substr(row.rfind(':') + 1);
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// A flag must agree with the link, so each one is tried where the link is there and where it is
// not: at-abandon has a client but no supplier, and only the first of the two packages has a
// component package assigned.
TEST_F(SampleModel, PresenceFlagsFollowTheLinksTheyStandFor) {
    AnalysisStateTransitionProxy complete(Object("at-waited"), FALSE), dangling(Object("at-abandon"), FALSE);
    EXPECT_TRUE(complete.HasClient());
    EXPECT_TRUE(complete.HasSupplier());
    EXPECT_TRUE(dangling.HasClient());
    EXPECT_FALSE(dangling.HasSupplier());
    EXPECT_TRUE(LogicalPackageProxy(Object("pkg-control"), FALSE).HasAssignedComponentPackage());
    EXPECT_FALSE(LogicalPackageProxy(Object("pkg-signalling"), FALSE).HasAssignedComponentPackage());
}

TEST_F(SampleModel, QualifiedNamesFollowTheNamedOwners) {
    // Each row brings its own reader because the operation is reached through different proxy
    // classes. The lambdas capture nothing, which lets them convert to a plain function pointer.
    struct Case {
        const char* object;
        CString (*read)(HostObject*);
        const char* expected;
    };
    // Names are joined by two colons from the outermost named owner inwards. Phase lies in Timing,
    // in Control, in Logical View, and the diagram sd-operating also carries the state machine it
    // belongs to. The package pkg-logical-top has an empty qualified name, and none of the longer
    // names starts with a separator.
    const Case cases[] = {
        {"pkg-logical", [](HostObject* o) { return LogicalPackageProxy(o, FALSE).GetQualifiedName(); },
         "Logical View"},
        {"pkg-logical-top", [](HostObject* o) { return LogicalPackageProxy(o, FALSE).GetQualifiedName(); },
         ""},
        {"cls-phase", [](HostObject* o) { return ClassifierProxy(o, FALSE).GetQualifiedName(); },
         "Logical View::Control::Timing::Phase"},
        {"cld-control", [](HostObject* o) { return ClassDiagramProxy(o, FALSE).GetQualifiedName(); },
         "Logical View::Control::Control Overview"},
        {"sd-operating", [](HostObject* o) { return DiagramProxy(o, FALSE).GetQualifiedName(); },
         "Logical View::Control::JunctionController::State Machine::Operating"},
        {"asm-startup", [](HostObject* o) { return ModelElementProxy(o, FALSE).GetQualifiedName(); },
         "Logical View::Control::JunctionController::Start-up"},
        {"cpkg-firmware", [](HostObject* o) { return ComponentPackageProxy(o, FALSE).GetQualifiedName(); },
         "Component View::Firmware"},
        {"dev-modem", [](HostObject* o) { return ModelElementProxy(o, FALSE).GetQualifiedName(); },
         "Deployment View::Roadside Cabinet::Modem"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(c.read(Object(c.object))), c.expected) << c.object;
}

TEST_F(SampleModel, TheRootComponentPackageGivesTheRelationsThatInvolveAPackage) {
    // The question goes to the root package, with the package of interest as its argument. The
    // answer comes back as ids, so that a failure prints names instead of pointers.
    auto relationsOf = [&](const char* package) {
        HostObject* relations =
            CallForObject(Object("cpkg-root"), "ComponentPackageProxy::GetRelationsOf", Object(package));
        return Ids(relations);
    };
    // Its own dependency, and those of its components as client or supplier.
    EXPECT_THAT(relationsOf("cpkg-firmware"),
                UnorderedElementsAre("cdep-firmware-libraries", "cdep-app-driver", "real-app-timing",
                                     "cdep-app-class"));
    // Compares two lists in order, which the unordered matchers do not: the same question must
    // give the same sequence.
    EXPECT_EQ(relationsOf("cpkg-firmware"), relationsOf("cpkg-firmware"));
    // Asked again, the host gives the same collection rather than a new one each time.
    EXPECT_EQ(CallForObject(Object("cpkg-root"), "ComponentPackageProxy::GetRelationsOf", Object("cpkg-firmware")),
              CallForObject(Object("cpkg-root"), "ComponentPackageProxy::GetRelationsOf", Object("cpkg-firmware")));
    // A realize relation of one of its components drawn on another package's diagram counts too.
    EXPECT_THAT(relationsOf("cpkg-libraries"), UnorderedElementsAre("cdep-firmware-libraries", "real-rts-clock"));
    // The root can be asked about itself and has no relations of its own; those found for the
    // other two packages are not counted for it.
    EXPECT_THAT(relationsOf("cpkg-root"), IsEmpty());
}

TEST_F(SampleModel, AnAnalysisDiagramFindsTheViewOfAnElementAmongItsViewsAndSubViews) {
    AnalysisDiagramProxy diagram(Object("adg-crossing"), FALSE);
    // Looks up the view and checks that it shows the element asked for. The driver releases its
    // reference on return, and the pointer handed back stays usable because the host owns the
    // view. The return type is written out because the two return statements would otherwise
    // deduce different types.
    auto viewOf = [&](HostObject* element) -> HostObject* {
        COleDispatchDriver view(diagram.GetViewOf(element), TRUE);
        // No view is a valid answer, so it returns before the cast result is used to ask for the
        // model element.
        if (!view.m_lpDispatch)
            return nullptr;
        HostObject* found = dynamic_cast<HostObject*>(view.m_lpDispatch);
        EXPECT_EQ(CallForObject(found, "ItemViewProxy::GetModelElement"), element);
        return found;
    };
    EXPECT_NE(viewOf(Object("at-waited")), nullptr); // a view of the diagram
    EXPECT_NE(viewOf(Object("at-start")), nullptr);  // a view drawn in a swim lane
    EXPECT_EQ(viewOf(Object("at-flow")), nullptr);   // shown on another diagram
    // Asking for the view of no element gives no view; views that show no element must not match
    // it.
    EXPECT_EQ(viewOf(nullptr), nullptr);
}

TEST_F(SampleModel, DiagramsZoomToAHundredAndViewsHaveEmptyCollectionsUnlessTheModelSaysOtherwise) {
    // The first diagram has a zoom of its own in the model, the second answers with the default.
    EXPECT_EQ(DiagramProxy(Object("cld-control"), FALSE).GetZoom(), 125);
    EXPECT_EQ(DiagramProxy(Object("cld-main"), FALSE).GetZoom(), 100);

    HostObject* views = CallForObject(Object("cld-main"), "DiagramProxy::GetItemViews");
    HostObject* box = CallForObject(views, "ItemViewCollectionProxy::GetAt"); // the first view
    for (const char* row : {"ItemViewProxy::GetSubViews", "ItemViewProxy::GetPoints"}) {
        HostObject* empty = CallForObject(box, row);
        // Fatal, because the next line would ask a null object for its count. An absent collection
        // must come back as an empty one and not as null, so that clients can loop over it
        // unchecked.
        ASSERT_NE(empty, nullptr) << row;
        EXPECT_EQ(CollectionProxy(empty, FALSE).Count(), 0) << row;
        EXPECT_EQ(CallForObject(box, row), empty) << row << " gives the same collection again";
    }
    // The position counts from 1, so this is the fourth view in the order the model gives. The
    // driver owns the reference and must outlive the uses of line.
    COleDispatchDriver fourth(ItemViewCollectionProxy(views, FALSE).GetAt(4), TRUE); // a dependency line
    HostObject* line = dynamic_cast<HostObject*>(fourth.m_lpDispatch);
    ASSERT_NE(line, nullptr);
    // Shows the other side of the default: points given in the model are served, here the two ends
    // of the line.
    EXPECT_EQ(CollectionProxy(CallForObject(line, "ItemViewProxy::GetPoints"), FALSE).Count(), 2);
}

TEST_F(SampleModel, ItsFileDocumentIsFoundBesideTheModel) {
    // Both checks are needed: a relative path could name an existing file by chance of the current
    // folder, and an absolute one could lead nowhere.
    const std::filesystem::path path(
        std::string(ExternalDocumentProxy(Object("doc-timing-file"), FALSE).GetPath()));
    EXPECT_TRUE(path.is_absolute()) << path;
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
}

// The count is kept for each diagram: two copies of one leave the other at zero. The host is
// shared by the suite, so another test that copied either diagram would upset these exact numbers.
TEST_F(SampleModel, CopyingADiagramToTheClipboardIsCounted) {
    DiagramProxy main(Object("ddg-main"), FALSE);
    main.CopyToClipboard();
    main.CopyToClipboard();
    EXPECT_EQ(ClipboardCopies(*Object("ddg-main")), 2);
    EXPECT_EQ(ClipboardCopies(*Object("cdg-main")), 0);
}

TEST(DerivedValues, TheModelsValueWins) {
    // Each object here would get another answer by derivation. The port is nested in "structure"
    // but names "other" as its collaboration, "other" has a qualified name that matches no owner,
    // and the diagram has a zoom different from the default of 100.
    auto host = Host::FromText(R"({"application": {"type": "Application", "GetCurrentModel": {
        "id": "model", "type": "Model", "GetAllCapsules": [{"id": "structure", "type": "CapsuleStructure",
          "GetPorts": [{"id": "port", "type": "Port", "GetCollaboration": "other"},
                       {"id": "loose", "type": "Port", "GetCollaboration": null}]},
          {"id": "other", "type": "CapsuleStructure", "GetQualifiedName": "Given::Name"},
          {"id": "diagram", "type": "ClassDiagram", "GetZoom": 150}]}}})");
    EXPECT_EQ(CallForObject(host->Find("port"), "RoleProxy::GetCollaboration"), host->Find("other"));
    // A null in the model is a value and not a gap. Were it taken as missing, nesting would give
    // "structure" here.
    EXPECT_EQ(CallForObject(host->Find("loose"), "RoleProxy::GetCollaboration"), nullptr);
    EXPECT_EQ(std::string(CollaborationProxy(host->Find("other"), FALSE).GetQualifiedName()), "Given::Name");
    EXPECT_EQ(DiagramProxy(host->Find("diagram"), FALSE).GetZoom(), 150);
    EXPECT_THAT(host->Problems(), IsEmpty());
    EXPECT_THAT(host->Leaks(), IsEmpty());
}

// A model whose view holds itself among its sub-views: the search ends, and finds what is there.
TEST(DerivedValues, TheViewOfAnElementIsFoundInAModelWhoseViewsHoldThemselves) {
    // The view "outer" has the collection "inner" as its sub-views, and that collection lists
    // "outer" again before "leaf". A search that did not remember where it had been would go round
    // this loop and never reach "leaf".
    auto host = Host::FromText(R"({"application": {"type": "Application", "GetCurrentModel": {
        "id": "model", "type": "Model", "GetAllClasses": [
          {"id": "shown", "type": "AnalysisState"}, {"id": "absent", "type": "AnalysisState"},
          {"id": "diagram", "type": "AnalysisDiagram", "GetItemViews": [
            {"id": "outer", "type": "ItemView", "GetSubViews": {"id": "inner", "type": "Collection",
              "items": ["outer", {"id": "leaf", "type": "ItemView", "GetModelElement": "shown"}]}}]}]}}})");
    AnalysisDiagramProxy diagram(host->Find("diagram"), FALSE);
    // An element without a view is the hard case, since the search has to go through all the views
    // before it can answer. Nothing is returned, so nothing needs a release.
    EXPECT_EQ(diagram.GetViewOf(host->Find("absent")), nullptr);
    COleDispatchDriver view(diagram.GetViewOf(host->Find("shown")), TRUE);
    EXPECT_EQ(view.m_lpDispatch, host->Find("leaf"));
    // Released by hand because the driver's destructor runs only at the end of the test, after the
    // leak check below has already looked.
    view.ReleaseDispatch();
    EXPECT_THAT(host->Problems(), IsEmpty());
    EXPECT_THAT(host->Leaks(), IsEmpty());
}

} // namespace
