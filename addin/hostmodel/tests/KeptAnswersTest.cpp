// Answers kept for a publish run: while a scope lives a kept operation reaches the host once per
// object and argument, a failed call is asked again, and the scope's end gives every reference back.
#include "SimHost.h"
#include "hostmodel/HostProxies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

using simhost::Failure;
using simhost::Host;

namespace {

const char* const kModel = R"({
  "application": {"type": "Application",
    "GetCurrentModel": {"id": "model", "type": "Model", "GetName": "Junction", "GetFileName": "junction.mdl",
      "GetAllClasses": [{"id": "red", "type": "Class", "GetName": "Red"},
                        {"id": "amber", "type": "Class", "GetName": "Amber"}]}}})";

class KeptAnswers : public ::testing::Test {
protected:
    void SetUp() override {
        host_ = Host::FromText(kModel, "kept.json");
        app_.AttachDispatch(host_->Application(), FALSE);
        model_.AttachDispatch(app_.GetCurrentModel());
        classes_.AttachDispatch(model_.GetAllClasses());
    }
    void TearDown() override {
        classes_.ReleaseDispatch();
        model_.ReleaseDispatch();
    }

public:
    // How many calls reach the host while the action runs.
    std::size_t HostCalls(const std::function<void()>& action) const {
        const std::size_t before = host_->CallCount();
        action();
        return host_->CallCount() - before;
    }

    // The name of the classes' element at the index, through the kept GetAt and GetName.
    CString ClassNameAt(short index) {
        ClassProxy element(classes_.GetAt(index));
        return element.GetName();
    }

    std::unique_ptr<Host> host_;
    ApplicationProxy app_;
    ModelProxy model_;
    ClassCollectionProxy classes_;
};

// Each result kind and argument form: asked twice in a scope, the host answers once and both
// answers are the host's; asked twice outside a scope, the host answers both.
TEST_F(KeptAnswers, AKeptOperationReachesTheHostOncePerObjectAndArgument) {
    struct Case {
        const char* what;
        std::function<std::string(KeptAnswers&)> ask;
        std::string answer;
        std::size_t keptCalls; // calls of one ask in a scope, the first time
    };
    const Case cases[] = {
        {"a text", [](KeptAnswers& t) { return std::string(t.model_.GetName()); }, "Junction", 1},
        {"an object by index",
         [](KeptAnswers& t) { return std::string(t.ClassNameAt(2)) + std::string(t.ClassNameAt(1)); },
         "AmberRed", 4},
        {"a number by name",
         [](KeptAnswers& t) {
             return std::to_string(t.classes_.FindFirst("Amber")) + std::to_string(t.classes_.FindFirst("Red")) +
                    std::to_string(t.classes_.FindFirst("Blue"));
         },
         "210", 3},
        {"a number", [](KeptAnswers& t) { return std::to_string(CollectionProxy(t.classes_, FALSE).Count()); }, "2", 1},
        {"a flag by name",
         [](KeptAnswers& t) {
             ModelElementProxy red(t.classes_.GetAt(1));
             return std::to_string(red.IsClass("Class")) + std::to_string(red.IsClass("Capsule"));
         },
         "10", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string first, second;
        EXPECT_EQ(HostCalls([&] { first = c.ask(*this), second = c.ask(*this); }), 2 * c.keptCalls);
        {
            KeptAnswersScope scope;
            EXPECT_EQ(HostCalls([&] { first = c.ask(*this); }), c.keptCalls);
            EXPECT_EQ(HostCalls([&] { second = c.ask(*this); }), 0u);
        }
        EXPECT_EQ(first, c.answer);
        EXPECT_EQ(second, c.answer);
        EXPECT_EQ(HostCalls([&] { c.ask(*this); }), c.keptCalls);
    }
}

TEST_F(KeptAnswers, OperationsThatAreNotKeptReachTheHostEveryTime) {
    KeptAnswersScope scope;
    EXPECT_EQ(HostCalls([&] {
                  EXPECT_EQ(model_.GetFileName(), "junction.mdl");
                  EXPECT_EQ(model_.GetFileName(), "junction.mdl");
              }),
              2u);
}

TEST_F(KeptAnswers, AFailedCallIsAskedAgainAndFailsAsTheHostSays) {
    KeptAnswersScope scope;
    const struct {
        Failure::Kind kind;
        short index;
        const char* name;
    } cases[] = {{Failure::Kind::kMissing, 1, "Red"}, {Failure::Kind::kReported, 2, "Amber"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClassProxy element(classes_.GetAt(c.index));
        Failure failure;
        failure.kind = c.kind;
        failure.description = "Unit not loaded";
        host_->FailCall(1, failure);
        bool failed = false;
        try {
            element.GetName();
        } catch (CException* e) {
            failed = true;
            e->Delete();
        }
        EXPECT_TRUE(failed);
        EXPECT_EQ(HostCalls([&] { EXPECT_EQ(element.GetName(), c.name); }), 1u);
        EXPECT_EQ(HostCalls([&] { EXPECT_EQ(element.GetName(), c.name); }), 0u);
    }
}

// Every failed call is counted, whatever its form, in a scope or not.
TEST_F(KeptAnswers, EveryFailedCallIsCounted) {
    const std::function<void()> calls[] = {
        [&] { AddInProxy(model_, FALSE).ReadSetting("Options", "Detail", ""); }, // a model is no add-in
        [&] { RoleCollectionProxy(model_, FALSE).Exists(nullptr); },
        [&] { ModelElementProxy(model_, FALSE).GetDocumentation(); },
        [&] { ModelElementProxy(model_, FALSE).GetUniqueId(); },
    };
    for (const bool keeping : {false, true}) {
        std::optional<KeptAnswersScope> scope;
        if (keeping)
            scope.emplace();
        for (const auto& call : calls) {
            const unsigned long before = hostcall::FailedCalls();
            Failure failure;
            failure.kind = Failure::Kind::kMissing;
            host_->FailCall(1, failure);
            try {
                call();
                ADD_FAILURE() << "no failure";
            } catch (CException* e) {
                e->Delete();
            }
            EXPECT_EQ(hostcall::FailedCalls(), before + 1);
        }
    }
}

TEST_F(KeptAnswers, TheScopesEndGivesBackEveryReferenceAndKeepsNothing) {
    const ULONG before = host_->LiveReferences();
    {
        KeptAnswersScope outer;
        {
            KeptAnswersScope inner;
            EXPECT_EQ(ClassNameAt(1), "Red");
        }
        // The outer scope still keeps them.
        EXPECT_EQ(HostCalls([&] { EXPECT_EQ(ClassNameAt(1), "Red"); }), 0u);
        EXPECT_GT(host_->LiveReferences(), before);
    }
    EXPECT_EQ(host_->LiveReferences(), before);
    EXPECT_EQ(KeptAnswersScope::HeldCount(), 0u);
    host_->SetProperty("red", "GetName", "\"Scarlet\"");
    KeptAnswersScope next;
    EXPECT_EQ(ClassNameAt(1), "Scarlet");
}

// Emptying the table at the limit gives back the texts' memory: no slot keeps the room of a long
// text it held before.
TEST_F(KeptAnswers, PastTheLimitTheTextsRoomIsGivenBack) {
    KeptAnswersScope scope;
    const CString row(std::string(1000, 'x'));
    const std::size_t texts = KeptAnswersScope::kLimit;
    for (std::size_t i = 0; i < texts; ++i)
        hostcall::KeepText(model_.m_lpDispatch, -1, std::to_string(i), row);
    EXPECT_GE(KeptAnswersScope::HeldRoom(), texts * 1000);
    hostcall::KeepText(model_.m_lpDispatch, -1, "past the limit", row); // empties the table first
    EXPECT_EQ(KeptAnswersScope::HeldCount(), 1u);
    EXPECT_LT(KeptAnswersScope::HeldRoom(), 2000u);
    CString kept;
    EXPECT_TRUE(hostcall::FindKeptText(model_.m_lpDispatch, -1, "past the limit", kept));
    EXPECT_EQ(kept, row);
}

// Past the limit the kept answers are let go and keeping starts anew, the answers right throughout.
TEST(KeptAnswersLimit, PastTheLimitTheAnswersAreLetGoAndKeptAnew) {
    constexpr int kClasses = 6000; // three kept answers for each: past the limit once
    static_assert(3 * kClasses > KeptAnswersScope::kLimit && 3 * kClasses < 2 * KeptAnswersScope::kLimit);
    std::string model = R"({"application": {"type": "Application", "GetCurrentModel": {"type": "Model",
        "GetAllClasses": [)";
    for (int i = 0; i < kClasses; ++i)
        model += (i ? "," : "") + std::string(R"({"type": "Class", "GetName": "C)") + std::to_string(i) + "\"}";
    model += "]}}}";
    const std::unique_ptr<Host> host = Host::FromText(model, "limit.json");
    const ULONG before = host->LiveReferences();
    {
        ApplicationProxy app(host->Application(), FALSE);
        ModelProxy current(app.GetCurrentModel());
        ClassCollectionProxy classes(current.GetAllClasses());
        KeptAnswersScope scope;
        std::size_t most = 0;
        for (int i = 0; i < kClasses; ++i) {
            ClassProxy element(classes.GetAt(static_cast<short>(i + 1)));
            const CString name = element.GetName();
            ASSERT_EQ(name, ("C" + std::to_string(i)).c_str());
            ASSERT_EQ(classes.FindFirst(name), i + 1);
            most = std::max(most, KeptAnswersScope::HeldCount());
        }
        EXPECT_GE(most, KeptAnswersScope::kLimit - 2); // sampled after every third answer
        EXPECT_EQ(KeptAnswersScope::HeldCount(), 3 * kClasses - KeptAnswersScope::kLimit);
        // What was kept after the limit is answered without the host.
        const std::size_t calls = host->CallCount();
        ClassProxy last(classes.GetAt(kClasses));
        EXPECT_EQ(last.GetName(), ("C" + std::to_string(kClasses - 1)).c_str());
        EXPECT_EQ(host->CallCount(), calls);
    }
    EXPECT_EQ(host->LiveReferences(), before);
}

} // namespace
