#include "core/HostCollections.h"

#include "SimHost.h"
#include "testsupport/FakeRunContext.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A run that keeps the errors of the model it is told.
class TellingRun : public testsupport::FakeRunContext {
public:
    std::vector<std::string> told;

protected:
    void TellModelError(const CString& text) override { told.emplace_back(text); }
};

// Lists that hold elements of other kinds beside their own.
constexpr char kModel[] = R"({"application": {"type": "Application", "GetCurrentModel":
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
       {"id": "cls-gear", "type": "Class", "GetName": "Gear"},
       {"id": "cls-lost", "type": "Class", "GetName": "Lost", "fail": {"GetTypeName": {"description": "Unit not loaded"}}}],
     "GetClassDiagrams": [{"id": "cld", "type": "ClassDiagram", "GetName": "Main",
       "GetItemViews": [{"type": "ItemView", "GetModelElement": "cls-motor"}, {"type": "NoteView"}]}]}}}})";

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
            kinds.emplace_back(Ask<ModelElementProxy>(element, &ModelElementProxy::GetTypeName));
        });
        return kinds;
    }

    std::unique_ptr<simhost::Host> host;
    TellingRun run;
};

// Each list hands over the elements of its kinds alone (a sub-kind by the host's type test, but a
// capsule is no class), in list order; each element of another kind is told by its name and kind,
// the list and whose list it is, and the walk goes on. A list of any kind hands over every element.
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
        {ReadList<&DiagramProxy::GetItemViews>, "cld", {"ItemView", "NoteView"}, {}},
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

// The kind of an element the host cannot tell reaches the caller as the host's error, as any
// other answer the host fails to give; the elements before it were handed over.
TEST_F(HostLists, AHostErrorWhileTheKindIsAskedReachesTheCaller) {
    std::vector<std::string> walked;
    try {
        ForEachElement(ReadList<&LogicalPackageProxy::GetClasses>(Find("pkg-top")),
                       [&](LPDISPATCH element) { walked.push_back(NameOf(element)); });
        ADD_FAILURE() << "no host error";
    } catch (COleDispatchException* error) {
        EXPECT_EQ(std::string(error->m_strDescription), "Unit not loaded");
        error->Delete();
    }
    EXPECT_THAT(walked, ElementsAre("Motor", "Gear"));
}

// A name is found in a list only as an element of the list's kinds.
TEST_F(HostLists, FindNamedFindsOnlyTheListsKinds) {
    EXPECT_EQ(HostRef(FindNamed<&ModelProxy::GetAllClasses>(Find("model"), "Motor")).get(), Find("cls-motor"));
    EXPECT_EQ(HostRef(FindNamed<&ModelProxy::GetAllClasses>(Find("model"), "Belt")).get(), nullptr);
    EXPECT_EQ(HostRef(FindNamed<&ModelProxy::GetAllClasses>(Find("model"), "None")).get(), nullptr);
    EXPECT_THAT(run.told,
                ElementsAre(R"("Belt", a Capsule, is listed among the classes of "Shop"; it is left out.)"));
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
