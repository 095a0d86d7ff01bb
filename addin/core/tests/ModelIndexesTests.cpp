// The run's indexes of the model: the states a machine lists and the classifier that holds a
// machine, the same answers as the model gives, kept for one scope of kept answers and built anew
// in the next.
#include "core/ModelIndexes.h"

#include "core/HostObjects.h"
#include "hostmodel/KeptAnswers.h"

#include "SimHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

using ::testing::IsEmpty;

// Two classes hold SM1 (the model lists C3 nowhere); a capsule and a use case hold SM2; a use case
// of a sub-package holds SMU.
constexpr const char* kModel = R"({"application": {"type": "Application", "GetCurrentModel": {
  "id": "model", "type": "Model", "GetName": "M",
  "GetAllClasses": ["C1", "C2"], "GetAllCapsules": ["CAP"], "GetAllProtocols": ["PRO"],
  "GetFirstRootLogicalPackage": {"id": "LV", "type": "LogicalPackage", "GetName": "Logical View",
    "IsRootPackage": true,
    "GetClasses": [
      {"id": "C1", "type": "Class", "GetName": "Motor",
       "GetStateMachine": {"id": "SM1", "type": "StateMachine", "GetStates": ["s1", "s2"],
         "GetTopState": {"id": "top1", "type": "CompositeState", "GetName": "Top",
           "GetSubstates": [{"id": "s1", "type": "CompositeState", "GetName": "Idle"},
                            {"id": "s2", "type": "CompositeState", "GetName": "Busy"},
                            {"id": "s3", "type": "CompositeState", "GetName": "Unlisted"}]}}},
      {"id": "C2", "type": "Class", "GetName": "Copy", "GetStateMachine": "SM1"},
      {"id": "C3", "type": "Class", "GetName": "Loose", "GetStateMachine": {"id": "SM3", "type": "StateMachine"}}],
    "GetCapsules": [
      {"id": "CAP", "type": "Capsule", "GetName": "Belt",
       "GetStateMachine": {"id": "SM2", "type": "StateMachine", "GetStates": ["c1"],
         "GetTopState": {"id": "top2", "type": "CompositeState", "GetName": "Top",
           "GetSubstates": [{"id": "c1", "type": "CompositeState", "GetName": "Idle"}]}}}],
    "GetProtocols": [{"id": "PRO", "type": "Protocol", "GetName": "Control"}],
    "GetSubPackages": [{"id": "P1", "type": "LogicalPackage", "GetName": "Deep",
      "GetUseCases": [{"id": "UC1", "type": "UseCase", "GetName": "Buy",
                       "GetStateMachine": {"id": "SMU", "type": "StateMachine"}}]}]},
  "GetSecondRootLogicalPackage": {"id": "UCV", "type": "LogicalPackage", "GetName": "Use Case View",
    "IsRootPackage": true,
    "GetUseCases": [{"id": "UC2", "type": "UseCase", "GetName": "Sell", "GetStateMachine": "SM2"}]}
}}})";

class ModelIndexesTest : public ::testing::Test {
protected:
    ModelIndexesTest() : host(simhost::Host::FromText(kModel)) {}
    ~ModelIndexesTest() override {
        EXPECT_THAT(host->Problems(), IsEmpty());
        EXPECT_THAT(host->Leaks(), IsEmpty());
    }

    LPDISPATCH Element(const char* id) const { return host->Find(id); }
    // The id of the classifier that holds the machine, or "" for none.
    std::string OwnerOf(const char* machine) const {
        const HostRef owner(ClassifierOfMachine(Element("model"), Element(machine)));
        return owner ? static_cast<simhost::HostObject*>(owner.get())->Id() : std::string();
    }
    bool Listed(const char* machine, const char* vertex) const {
        return IsListedState(Element(machine), Element(vertex));
    }
    // Makes the collection of this id hold these elements.
    void SetItems(const char* collection, std::initializer_list<const char*> ids) const {
        std::vector<simhost::HostObject*>& items = host->Find(collection)->MutableItems();
        items.clear();
        for (const char* id : ids)
            items.push_back(host->Find(id));
    }

    std::unique_ptr<simhost::Host> host;
};

TEST_F(ModelIndexesTest, AnswerAsTheModelDoes) {
    for (const bool scoped : {false, true}) {
        SCOPED_TRACE(scoped ? "in a scope" : "without a scope");
        std::optional<KeptAnswersScope> scope;
        if (scoped)
            scope.emplace();
        // The classes first, in the model's order, then capsules and protocols, then the use cases
        // of the packages, however deep.
        EXPECT_EQ(OwnerOf("SM1"), "C1");
        EXPECT_EQ(OwnerOf("SM2"), "CAP");
        EXPECT_EQ(OwnerOf("SMU"), "UC1");
        EXPECT_EQ(OwnerOf("SM3"), "");
        EXPECT_TRUE(Listed("SM1", "s1"));
        EXPECT_TRUE(Listed("SM1", "s2"));
        EXPECT_FALSE(Listed("SM1", "s3")); // a substate the machine does not list
        EXPECT_FALSE(Listed("SM1", "c1")); // a state of another machine
        EXPECT_TRUE(Listed("SM2", "c1"));
    }
}

// The model does not change while answers are kept; between scopes it may.
TEST_F(ModelIndexesTest, AnswerAsTheModelWasWhenTheScopeOpened) {
    {
        const KeptAnswersScope scope;
        EXPECT_FALSE(Listed("SM1", "s3"));
        EXPECT_EQ(OwnerOf("SM3"), "");
    }
    SetItems("SM1.GetStates", {"s1", "s2", "s3"});
    SetItems("model.GetAllClasses", {"C3", "C1"});
    {
        const KeptAnswersScope scope;
        EXPECT_TRUE(Listed("SM1", "s3"));
        EXPECT_EQ(OwnerOf("SM3"), "C3");
    }
    SetItems("SM1.GetStates", {"s1"});
    SetItems("model.GetAllClasses", {"C2", "C1"});
    EXPECT_FALSE(Listed("SM1", "s3"));
    EXPECT_EQ(OwnerOf("SM1"), "C2");
}

// A host error while an index is built goes to the caller; the next question builds it again.
TEST_F(ModelIndexesTest, AHostErrorLeavesTheIndexToBeBuiltAgain) {
    const KeptAnswersScope scope;
    const auto fails = [&](const auto& question) {
        host->FailCall(1, simhost::Failure{});
        try {
            question();
        } catch (CException* e) {
            e->Delete();
            return true;
        }
        host->FailCall(0, simhost::Failure{});
        return false;
    };
    EXPECT_TRUE(fails([&] { Listed("SM1", "s1"); }));
    EXPECT_TRUE(Listed("SM1", "s1"));
    EXPECT_TRUE(fails([&] { OwnerOf("SMU"); }));
    EXPECT_EQ(OwnerOf("SMU"), "UC1");
}

} // namespace
