#include "core/HostCollections.h"
#include "core/RunningHost.h"

#include "SimHost.h"
#include "testsupport/FakeRunContext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// A run that keeps the errors of the model it is told.
class TellingRun : public testsupport::FakeRunContext {
public:
    std::vector<std::string> told;

protected:
    void TellModelError(const CString& text) override { told.emplace_back(text); }
};

// Lists that hold elements of other kinds beside their own; among them the lists of elements that
// answer no type name (points, documents, property settings, add-ins) or whose kinds are open
// (views), and an enumeration value, which answers neither a type name nor an operation of a list.
constexpr char kModel[] = R"({"application": {"id": "application", "type": "Application",
  "GetAddInManager": {"type": "AddInManager", "GetAddIns": [
    {"id": "addin", "type": "AddIn", "GetName": "Plexivo"}, "cls-gear"]},
  "GetCurrentModel":
  {"id": "model", "type": "Model", "GetName": "Shop",
   "GetAllClasses": ["cls-motor", "cap-belt"],
   "GetFirstRootLogicalPackage": {"id": "pkg-top", "type": "LogicalPackage", "GetName": "Top",
     "GetClasses": [
       {"id": "cls-motor", "type": "Class", "GetName": "Motor",
        "GetAttributes": [{"id": "att-speed", "type": "Attribute", "GetName": "speed"}],
        "GetOperations": [{"id": "op-run", "type": "Operation", "GetName": "run"}, "att-speed"],
        "GetCollaborations": [{"id": "col-drive", "type": "Collaboration", "GetName": "Drive",
          "GetInteractions": [{"id": "int-start", "type": "Interaction", "GetName": "Start",
            "GetInstances": [{"id": "env", "type": "Environment", "GetName": "World"},
                             {"id": "inst-a", "type": "InteractionInstance", "GetName": "a"},
                             {"id": "msg-go", "type": "Message", "GetName": "go"},
                             {"id": "inst-b", "type": "InteractionInstance", "GetName": "b"}]}]}]},
       {"id": "cap-belt", "type": "Capsule", "GetName": "Belt"},
       "att-speed",
       {"id": "cls-gear", "type": "Class", "GetName": "Gear",
        "GetExternalDocuments": [{"id": "doc", "type": "ExternalDocument", "IsUrl": true}, "cls-motor"],
        "GetProperties": [{"id": "prop", "type": "Property", "GetName": "Colour", "GetToolName": "Paint"}, "doc"]},
       {"id": "cls-lost", "type": "Class", "GetName": "Lost", "fail": {"GetTypeName": {"description": "Unit not loaded"}}}],
     "GetClassDiagrams": [{"id": "cld", "type": "ClassDiagram", "GetName": "Main",
       "GetItemViews": [{"type": "ItemView", "GetModelElement": "cls-motor"}, {"type": "NoteView"}, "att-speed",
         {"id": "view", "type": "ItemView", "GetSubViews": [{"type": "NoteView"}, "prop"],
          "GetPoints": [{"id": "point", "type": "Point", "GetX": 1}, "cld", {"type": "EnumValue", "GetValue": 1}]},
         {"id": "view-lost", "type": "ItemView",
          "GetPoints": ["point", {"type": "Point", "fail": {"GetX": {"description": "Unit not loaded"}}}]}],
       "DiagramProxy::GetExternalDocuments": ["doc", "point"]}]},
   "GetRootDeploymentPackage": {"type": "DeploymentPackage", "GetName": "Nodes",
     "GetProcessors": [{"id": "proc", "type": "Processor", "GetName": "Board",
       "GetConnectedProcessors": ["proc", "dev"], "GetConnectedDevices": ["dev", "cls-gear"]}],
     "GetDevices": [{"id": "dev", "type": "Device", "GetName": "Lamp",
       "GetConnectedProcessors": ["proc", "att-speed"], "GetConnectedDevices": ["cls-motor", "dev"]}]}}}})";

class HostLists : public ::testing::Test {
protected:
    HostLists() : host(simhost::Host::FromText(kModel)) {}
    LPDISPATCH Find(const char* id) const { return host->Find(id); }
    static std::string NameOf(LPDISPATCH element) {
        return std::string(Ask<ModelElementProxy>(element, &ModelElementProxy::GetName));
    }
    // The host type names of the elements a walk of the list hands over, in order.
    static std::vector<std::string> Walked(const HostList& list) {
        std::vector<std::string> kinds;
        ForEachElement(list, [&](LPDISPATCH element) {
            kinds.push_back(static_cast<simhost::HostObject*>(element)->Type().name);
        });
        return kinds;
    }

    std::unique_ptr<simhost::Host> host;
    TellingRun run;
};

// Each list hands over the elements of its kinds alone (a sub-kind by the host's type test, but a
// capsule is no class; for the lists of elements without a type name, those that answer the list's
// question), in list order; each element of another kind is told by its name and kind, the list
// and whose list it is, as far as they answer them, and the walk goes on.
TEST_F(HostLists, WalksHandOverTheListsKindsAndTellTheOthers) {
    struct Case {
        HostList (*read)(LPDISPATCH owner);
        const char* owner;
        std::vector<std::string> walked;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {ReadList<&ClassifierProxy::GetOperations>, "cls-motor", {"Operation"},
         {R"("speed", an Attribute, is listed among the operations of "Motor"; it is left out.)"}},
        {ReadList<&InteractionProxy::GetInstances>, "int-start", {"Environment", "InteractionInstance", "InteractionInstance"},
         {R"("go", a Message, is listed among the instances of "Start"; it is left out.)"}},
        {ReadList<&ModelProxy::GetAllClasses>, "model", {"Class"},
         {R"("Belt", a Capsule, is listed among the classes of "Shop"; it is left out.)"}},
        {ReadList<&ClassifierProxy::GetAttributes>, "cls-motor", {"Attribute"}, {}},
        // Views of any kind: each answers the question of the element it shows.
        {ReadList<&DiagramProxy::GetItemViews>, "cld", {"ItemView", "NoteView", "ItemView", "ItemView"},
         {R"("speed", an Attribute, is listed among the item views of "Main"; it is left out.)"}},
        // A view answers no name: its lists are told without one. An element that answers no type
        // name is told by the kind of the list whose question it answers, and by that kind's name.
        {ReadList<&ItemViewProxy::GetSubViews>, "view", {"NoteView"},
         {R"("Colour", a Property, is listed among the sub-views; it is left out.)"}},
        {ReadList<&ItemViewProxy::GetPoints>, "view", {"Point"},
         {R"("Main", a ClassDiagram, is listed among the points; it is left out.)",
          "An element of another kind is listed among the points; it is left out."}},
        {ReadList<&ModelElementProxy::GetExternalDocuments>, "cls-gear", {"ExternalDocument"},
         {R"("Motor", a Class, is listed among the external documents of "Gear"; it is left out.)"}},
        {ReadList<&DiagramProxy::GetExternalDocuments>, "cld", {"ExternalDocument"},
         {R"(A Point is listed among the external documents of "Main"; it is left out.)"}},
        {ReadList<&ElementProxy::GetProperties>, "cls-gear", {"Property"},
         {R"(An ExternalDocument is listed among the properties of "Gear"; it is left out.)"}},
        {[](LPDISPATCH application) {
             const HostRef manager(Ask<ApplicationProxy>(application, &ApplicationProxy::GetAddInManager));
             return ReadList<&AddInManagerProxy::GetAddIns>(manager.get());
         },
         "application", {"AddIn"}, {R"("Gear", a Class, is listed among the add-ins; it is left out.)"}},
        {ReadList<&ProcessorProxy::GetConnectedProcessors>, "proc", {"Processor", "Device"}, {}},
        {ReadList<&ProcessorProxy::GetConnectedDevices>, "proc", {"Device"},
         {R"("Gear", a Class, is listed among the connected devices of "Board"; it is left out.)"}},
        {ReadList<&DeviceProxy::GetConnectedProcessors>, "dev", {"Processor"},
         {R"("speed", an Attribute, is listed among the connected processors of "Lamp"; it is left out.)"}},
        {ReadList<&DeviceProxy::GetConnectedDevices>, "dev", {"Device"},
         {R"("Motor", a Class, is listed among the connected devices of "Lamp"; it is left out.)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owner);
        run.told.clear();
        EXPECT_EQ(Walked(c.read(Find(c.owner))), c.walked);
        EXPECT_EQ(run.told, c.told);
    }
}

// An element of a wrong kind is told once for each list it stands in, however often the run walks
// that list.
TEST_F(HostLists, AWrongKindIsToldOncePerListing) {
    const auto walkToGear = [&] {
        std::vector<std::string> names;
        ForEachElement(ReadList<&LogicalPackageProxy::GetClasses>(Find("pkg-top")), [&](LPDISPATCH element) {
            names.push_back(NameOf(element));
            return names.back() != "Gear";
        });
        return names;
    };
    EXPECT_THAT(walkToGear(), ElementsAre("Motor", "Gear"));
    EXPECT_THAT(walkToGear(), ElementsAre("Motor", "Gear"));
    EXPECT_THAT(Walked(ReadList<&ClassifierProxy::GetOperations>(Find("cls-motor"))), ElementsAre("Operation"));
    EXPECT_THAT(run.told,
                ElementsAre(R"("Belt", a Capsule, is listed among the classes of "Top"; it is left out.)",
                            R"("speed", an Attribute, is listed among the classes of "Top"; it is left out.)",
                            R"("speed", an Attribute, is listed among the operations of "Motor"; it is left out.)"));
}

// The kind of an element the host cannot tell (its type name, or the question of a list of elements
// without one) reaches the caller as the host's error, as any other answer the host fails to give;
// the elements before it were handed over.
TEST_F(HostLists, AHostErrorWhileTheKindIsAskedReachesTheCaller) {
    const struct {
        HostList list;
        std::vector<std::string> walked;
    } cases[] = {
        {ReadList<&LogicalPackageProxy::GetClasses>(Find("pkg-top")), {"Class", "Class"}},
        {ReadList<&ItemViewProxy::GetPoints>(Find("view-lost")), {"Point"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> walked;
        try {
            ForEachElement(c.list, [&](LPDISPATCH element) {
                walked.push_back(static_cast<simhost::HostObject*>(element)->Type().name);
            });
            ADD_FAILURE() << "no host error";
        } catch (COleDispatchException* error) {
            EXPECT_EQ(std::string(error->m_strDescription), "Unit not loaded");
            error->Delete();
        }
        EXPECT_EQ(walked, c.walked);
    }
    // The point that failed is not told as an element of another kind.
    EXPECT_THAT(run.told, Each(Not(HasSubstr("points"))));
}

// A name is found in a list only as an element of the list's kinds.
TEST_F(HostLists, FindNamedFindsOnlyTheListsKinds) {
    EXPECT_EQ(HostRef(FindNamed<&ModelProxy::GetAllClasses>(Find("model"), "Motor")).get(), Find("cls-motor"));
    EXPECT_EQ(HostRef(FindNamed<&ModelProxy::GetAllClasses>(Find("model"), "Belt")).get(), nullptr);
    EXPECT_EQ(HostRef(FindNamed<&ModelProxy::GetAllClasses>(Find("model"), "None")).get(), nullptr);
    EXPECT_THAT(run.told,
                ElementsAre(R"("Belt", a Capsule, is listed among the classes of "Shop"; it is left out.)"));
}

// A name is found as the first element of the list's kinds of that name: an element of another kind
// before it is told and passed over.
TEST_F(HostLists, FindNamedPassesOverAnotherKindToTheNextOfTheName) {
    auto host = simhost::Host::FromText(R"({"application": {"type": "Application", "GetCurrentModel":
      {"id": "model", "type": "Model", "GetName": "Shop",
       "GetAllClasses": [{"id": "cap-motor", "type": "Capsule", "GetName": "Motor"},
                         {"id": "cls-belt", "type": "Class", "GetName": "Belt"},
                         {"id": "cls-motor", "type": "Class", "GetName": "Motor"}]}}})");
    EXPECT_EQ(HostRef(FindNamed<&ModelProxy::GetAllClasses>(host->Find("model"), "Motor")).get(),
              host->Find("cls-motor"));
    EXPECT_THAT(run.told,
                ElementsAre(R"("Motor", a Capsule, is listed among the classes of "Shop"; it is left out.)"));
}

// Without an owner there is no list.
TEST_F(HostLists, NoOwnerNoList) {
    EXPECT_THAT(Walked(ReadList<&LogicalPackageProxy::GetClasses>(nullptr)), IsEmpty());
}

// A collection of the largest size the host can count is walked to its end, once per element.
TEST(ForEachElement, WalksACollectionOfTheLargestCountOnce) {
    constexpr int kLargest = 32767;
    std::string classes;
    for (int i = 1; i <= kLargest; ++i)
        classes += (i > 1 ? ",{\"type\": \"Class\", \"GetName\": \"c" : "{\"type\": \"Class\", \"GetName\": \"c") +
                   std::to_string(i) + "\"}";
    auto host = simhost::Host::FromText(R"({"application": {"type": "Application", "GetCurrentModel":
        {"id": "model", "type": "Model", "GetAllClasses": [)" + classes + "]}}}");
    const HostRef model(Ask<ApplicationProxy>(host->Application(), &ApplicationProxy::GetCurrentModel));
    int calls = 0;
    CString last;
    ForEachElement(ReadList<&ModelProxy::GetAllClasses>(model.get()), [&](LPDISPATCH element) {
        ++calls;
        last = Ask<ModelElementProxy>(element, &ModelElementProxy::GetName);
    });
    EXPECT_EQ(calls, kLargest);
    EXPECT_EQ(last, "c32767");
}

} // namespace

namespace {

// References to elements of their kinds and of others: a package dependency supplied by a class, a
// component dependency supplied by a logical package (which a package dependency takes), a signal
// whose data class is a capsule, a class whose export control is a signal, and a signal whose
// protocol is an enumeration value (which answers no kind at all).
constexpr char kReferences[] = R"({"application": {"type": "Application", "GetCurrentModel":
  {"id": "model", "type": "Model", "GetName": "Shop",
   "GetFirstRootLogicalPackage": {"id": "pkg-top", "type": "LogicalPackage", "GetName": "Top",
     "GetPackageDependencies": [
       {"id": "dep-class", "type": "LogicalPackageDependency", "GetName": "uses", "GetClient": "pkg-top",
        "GetSupplier": "cls-motor"}],
     "GetCapsules": [{"id": "cap-belt", "type": "Capsule", "GetName": "Belt"}],
     "GetClasses": [{"id": "cls-motor", "type": "Class", "GetName": "Motor", "GetExportControl": "sig-go",
       "GetAttributes": [{"id": "att-speed", "type": "Attribute", "GetName": "speed",
                          "GetExportControl": {"value": 0, "text": "Public"}}]}],
     "GetProtocols": [{"id": "pro-wire", "type": "Protocol", "GetName": "Wire",
       "GetInSignals": [{"id": "sig-go", "type": "Signal", "GetName": "go", "GetDataClass": "cap-belt",
                         "GetProtocol": {"value": 1, "text": "Odd"}}]}]},
   "GetRootComponentPackage": {"id": "cpkg", "type": "ComponentPackage", "GetName": "Parts",
     "GetComponents": [{"id": "comp-app", "type": "Component", "GetName": "App"},
       {"id": "cdep-package", "type": "ComponentDependency", "GetName": "needs", "GetClient": "comp-app",
        "GetSupplier": "pkg-top"},
       {"id": "cdep-component", "type": "ComponentDependency", "GetName": "runs", "GetClient": "comp-app",
        "GetSupplier": "comp-app"}]}}}})";

class HostReferences : public ::testing::Test {
protected:
    HostReferences() : host(simhost::Host::FromText(kReferences)) {}
    LPDISPATCH Find(const char* id) const { return host->Find(id); }

    std::unique_ptr<simhost::Host> host;
    testsupport::FakeRunContext run;
};

// What an operation gives is of the kinds its rows take for the kind of the object asked; an object
// of another kind is told once per run by its name and kind (as far as it answers them), the
// reference and the element that refers to it, and the proxy gives null in its place.
TEST_F(HostReferences, AnObjectOfAnotherKindIsToldAndGivesNull) {
    struct Case {
        LPDISPATCH (*read)(LPDISPATCH asked);
        const char* asked;
        const char* given; // null: none
    };
    const Case cases[] = {
        {[](LPDISPATCH d) { return Ask<RelationProxy>(d, &RelationProxy::GetSupplier); }, "dep-class",
         nullptr},
        {[](LPDISPATCH d) { return Ask<RelationProxy>(d, &RelationProxy::GetClient); }, "dep-class",
         "pkg-top"},
        // The same operation takes another kind for another kind of relation.
        {[](LPDISPATCH d) { return Ask<RelationProxy>(d, &RelationProxy::GetSupplier); }, "cdep-package",
         nullptr},
        {[](LPDISPATCH d) { return Ask<RelationProxy>(d, &RelationProxy::GetSupplier); }, "cdep-component",
         "comp-app"},
        {[](LPDISPATCH d) { return Ask<SignalProxy>(d, &SignalProxy::GetDataClass); }, "sig-go", nullptr},
        {[](LPDISPATCH d) { return Ask<SignalProxy>(d, &SignalProxy::GetProtocol); }, "sig-go", nullptr},
        {[](LPDISPATCH d) { return Ask<ClassifierProxy>(d, &ClassifierProxy::GetExportControl); },
         "cls-motor", nullptr},
        {[](LPDISPATCH d) { return Ask<AttributeProxy>(d, &AttributeProxy::GetExportControl); }, "att-speed",
         "att-speed.GetExportControl"},
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.asked);
            const HostRef given(c.read(Find(c.asked)));
            EXPECT_EQ(given.get(), c.given ? Find(c.given) : nullptr);
        }
    }
    EXPECT_THAT(
        run.ModelErrors(),
        ElementsAre(
            R"("Motor", a Class, stands as the supplier of "uses", a LogicalPackageDependency; it is left out there.)",
            R"("Top", a LogicalPackage, stands as the supplier of "needs", a ComponentDependency; it is left out there.)",
            R"("Belt", a Capsule, stands as the data class of "go", a Signal; it is left out there.)",
            R"(An element of another kind stands as the protocol of "go", a Signal; it is left out there.)",
            R"("go", a Signal, stands as the export control of "Motor", a Class; it is left out there.)"));
    // A run after it tells them again.
    run.StartAnotherRun();
    EXPECT_EQ(HostRef(Ask<SignalProxy>(Find("sig-go"), &SignalProxy::GetDataClass)).get(), nullptr);
    EXPECT_EQ(run.ModelErrors().size(), 6u);
}

// A host that lacks the type name (an older host) has the kinds told by the type test; one that
// lacks the type test too has each element taken as it comes, as the writers' own questions then
// meet the missing member.
TEST(OlderHostReferences, KindsAreToldAsFarAsTheHostAnswers) {
    struct Case {
        const char* lacks;
        const char* supplier; // of the package dependency: the class, or none
        std::size_t told;
    };
    for (const Case& c : {Case{"[7121]", nullptr, 1}, Case{"[7121, 7120]", "cls-motor", 0}}) {
        std::string model = kReferences;
        model.insert(1, std::string(R"("host": {"lacks": )") + c.lacks + "}, ");
        const auto host = simhost::Host::FromText(model);
        const StandInRunningHost running(host->Application(), host->Find("model"));
        testsupport::FakeRunContext run;
        EXPECT_EQ(HostRef(Ask<RelationProxy>(host->Find("dep-class"), &RelationProxy::GetSupplier)).get(),
                  c.supplier ? host->Find(c.supplier) : nullptr)
            << c.lacks;
        EXPECT_EQ(HostRef(Ask<RelationProxy>(host->Find("dep-class"), &RelationProxy::GetClient)).get(),
                  host->Find("pkg-top"))
            << c.lacks;
        EXPECT_EQ(run.ModelErrors().size(), c.told) << c.lacks;
    }
}

} // namespace
