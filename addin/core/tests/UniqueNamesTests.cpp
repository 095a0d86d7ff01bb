#include "core/UniqueNames.h"

#include "core/ElementPublisher.h"
#include "core/Helpers.h"
#include "core/SiteMap.h"
#include "core/tests/TestAids.h"
#include "hostmodel/HostProxies.h"
#include "testsupport/ScopedLocale.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>

namespace {

using ::testing::IsEmpty;

// Ids double as the host's unique ids; "GetUniqueId": "" marks the kinds without one.
constexpr const char* kModel = R"({"application": {"type": "Application", "GetCurrentModel": {
  "id": "model", "type": "Model", "GetName": "M",
  "GetFirstRootLogicalPackage": {"id": "LV", "type": "LogicalPackage", "GetName": "Logical View",
    "IsRootPackage": true,
    "GetClasses": [
      {"id": "old", "type": "Class", "GetName": "Old", "fail": {"GetUniqueId": "missing"}},
      {"id": "A1b2", "type": "Class", "GetName": "Motor",
       "GetAttributes": [{"id": "attr", "type": "Attribute", "GetName": "speed", "GetUniqueId": ""}],
       "GetAssociations": [
         {"id": "both", "type": "Association",
          "GetEnd1": {"id": "end1", "type": "AssociationEnd"}, "GetEnd2": {"id": "end2", "type": "AssociationEnd"}},
         {"id": "one", "type": "Association", "GetEnd1": {"id": "end3", "type": "AssociationEnd"}},
         {"id": "failing", "type": "Association", "GetEnd2": {"id": "end4", "type": "AssociationEnd"},
          "fail": {"GetEnd1": {"description": "The association is being edited."}}}],
       "GetStateMachine": {"id": "SM", "type": "StateMachine",
         "GetTopState": {"id": "top", "type": "CompositeState", "GetName": "Top", "GetUniqueId": "",
           "GetStateMachine": "SM",
           "StateProxy::GetTransitions": [
             {"id": "t-init", "type": "Transition", "GetName": "init", "GetUniqueId": ""},
             {"id": "t-go", "type": "Transition", "GetName": "go", "GetUniqueId": "", "GetSource": "running"},
             {"id": "t-stop", "type": "Transition", "GetName": "stop", "GetUniqueId": "", "GetSource": "broken"},
             {"id": "t-anon1", "type": "Transition", "GetName": "", "GetUniqueId": "", "GetSource": "running"},
             {"id": "t-anon2", "type": "Transition", "GetName": "", "GetUniqueId": "", "GetSource": "running"}],
           "GetSubstates": [
             {"id": "running", "type": "CompositeState", "GetName": "Running", "GetUniqueId": "",
              "GetStateMachine": "SM",
              "GetSubstates": [
                {"id": "fast", "type": "CompositeState", "GetName": "Fast", "GetUniqueId": "",
                 "GetStateMachine": "SM"},
                {"id": "choice", "type": "ChoicePoint", "GetName": "cp", "GetUniqueId": "",
                 "GetStateMachine": "SM"},
                {"id": "anon-inner", "type": "CompositeState", "GetName": "", "GetUniqueId": "",
                 "GetStateMachine": "SM"}]},
             {"id": "anon-a", "type": "CompositeState", "GetName": "", "GetUniqueId": "", "GetStateMachine": "SM"},
             {"id": "anon-b", "type": "CompositeState", "GetName": "", "GetUniqueId": "", "GetStateMachine": "SM"},
             {"id": "selfish", "type": "CompositeState", "GetName": "Loop", "GetUniqueId": "",
              "GetStateMachine": "SM", "GetParentState": "selfish"},
             {"id": "ping", "type": "CompositeState", "GetName": "Ping", "GetUniqueId": "",
              "GetStateMachine": "SM", "GetParentState": "pong"},
             {"id": "pong", "type": "CompositeState", "GetName": "Pong", "GetUniqueId": "",
              "GetStateMachine": "SM", "GetParentState": "ping"},
             {"id": "broken", "type": "CompositeState", "GetName": "Broken", "GetUniqueId": "",
              "GetStateMachine": "SM", "fail": {"GetName": {"description": "The state is locked."}}},
             {"id": "foo-upper", "type": "CompositeState", "GetName": "Foo", "GetUniqueId": "",
              "GetStateMachine": "SM"},
             {"id": "foo-lower", "type": "CompositeState", "GetName": "foo", "GetUniqueId": "",
              "GetStateMachine": "SM"}]}}},
      {"id": "Twin", "type": "Class", "GetName": "Twin"},
      {"id": "twin", "type": "Class", "GetName": "twin"},
      {"id": "TWIN", "type": "Class", "GetName": "TWIN"}],
    "GetCapsules": [
      {"id": "CAP", "type": "Capsule", "GetName": "Belt",
       "GetStructure": {"id": "struct", "type": "CapsuleStructure", "GetName": "Structure", "GetUniqueId": "",
         "GetPorts": [{"id": "port", "type": "Port", "GetName": "ctrl", "GetUniqueId": "", "GetClassifier": "PRO"},
                      {"id": "port-anon1", "type": "Port", "GetName": "", "GetUniqueId": ""},
                      {"id": "port-anon2", "type": "Port", "GetName": "", "GetUniqueId": ""}],
         "GetClassifierRoles": [
           {"id": "role", "type": "CapsuleRole", "GetName": "r1", "GetUniqueId": "", "GetCollaboration": "struct"}]}}],
    "GetProtocols": [
      {"id": "PRO", "type": "Protocol", "GetName": "Control",
       "GetInSignals": [{"id": "sig", "type": "Signal", "GetName": "start", "GetUniqueId": "", "GetProtocol": "PRO"}]}],
    "GetUseCases": [
      {"id": "UC1", "type": "UseCase", "GetName": "Buy",
       "GetCollaborations": [
         {"id": "collab", "type": "Collaboration", "GetName": "Handshake", "GetUniqueId": "",
          "GetOwnerPackage": null,
          "GetClassifierRoles": [
            {"id": "crole", "type": "ClassifierRole", "GetName": "buyer", "GetUniqueId": "",
             "GetCollaboration": "collab"}],
          "GetAssociationRoles": [
            {"id": "arole", "type": "AssociationRole", "GetName": "pays", "GetUniqueId": "",
             "GetCollaboration": "collab"}],
          "GetConnectors": [
            {"id": "conn", "type": "Connector", "GetName": "wire", "GetUniqueId": "", "GetCollaboration": "collab"}]}]}],
    "GetCollaborations": [{"id": "plan", "type": "Collaboration", "GetName": "Plan", "GetUniqueId": ""}]
}}}})";

class UniqueNamesTest : public ::testing::Test {
protected:
    explicit UniqueNamesTest(const char* model = kModel) : host(simhost::Host::FromText(model)) {}
    ~UniqueNamesTest() override {
        EXPECT_THAT(host->Problems(), IsEmpty());
        EXPECT_THAT(host->Leaks(), IsEmpty());
    }

    LPDISPATCH Element(const char* id) const {
        LPDISPATCH element = host->Find(id);
        EXPECT_NE(element, nullptr) << id;
        return element;
    }
    static std::string Fallback(LPDISPATCH element) {
        return "_g" + std::to_string(static_cast<long>(reinterpret_cast<std::intptr_t>(element)));
    }

    std::unique_ptr<simhost::Host> host;
};

TEST_F(UniqueNamesTest, HostIdOrNameComposedFromTheContainers) {
    const std::pair<const char*, const char*> cases[] = {
        {"A1b2", "A1b2"}, // the host's id, unchanged
        {"top", "SM"},    // the top state gives just the machine's name
        {"running", "RunningSM"},
        {"fast", "FastRunningSM"}, // up the state hierarchy, no separators
        {"choice", "cpRunningSM"},
        {"selfish", "LoopSM"},      // a state that is its own parent, once
        {"ping", "PingPongSM"},     // a loop of parents, each once
        {"t-go", "goRunningSM"},    // the source vertex
        {"t-init", "initSM"},       // no source: the owner
        {"role", "r1CAP"},          // the capsule, not its structure
        {"port", "ctrlPRO"},        // the classifier the port gives
        {"collab", "HandshakeUC1"}, // no package: the owning use case
        {"plan", "PlanLV"},         // the owning package
        {"crole", "buyerHandshakeUC1"},
        {"arole", "paysHandshakeUC1"},
        {"conn", "wireHandshakeUC1"},
        {"sig", "instartPRO"},
        {"attr", ""}, // another kind without an id
    };
    for (const auto& [id, expected] : cases)
        EXPECT_EQ(MakeUniqueName(Element(id), FALSE), expected) << id;
}

TEST_F(UniqueNamesTest, SignalNamesDifferOnlyByDirection) {
    EXPECT_EQ(MakeUniqueName(Element("sig"), TRUE), "outstartPRO");
    EXPECT_EQ(MakeUniqueName(Element("sig"), FALSE), "instartPRO");
    EXPECT_EQ(ElementPublisher::UniqueNameOf(Element("sig")), "instartPRO");
}

TEST_F(UniqueNamesTest, NullElementHasNoName) {
    EXPECT_TRUE(MakeUniqueName(nullptr, FALSE).IsEmpty());
}

// The pointer name holds for the one host object: other pages name the element otherwise, so the
// run counts each such error as one it passed over.
TEST_F(UniqueNamesTest, HostErrorGivesThePointerName) {
    FakeRunContext run;
    LPDISPATCH broken = Element("broken");
    EXPECT_EQ(std::string(MakeUniqueName(broken, FALSE)), Fallback(broken));
    EXPECT_EQ(run.HostErrorsPassedOver(), 1);
    // Inside a container's name the container answers for itself and the rest goes on.
    EXPECT_EQ(std::string(MakeUniqueName(Element("t-stop"), FALSE)), "stop" + Fallback(broken));
    EXPECT_EQ(run.HostErrorsPassedOver(), 2);
    EXPECT_EQ(MakeUniqueName(Element("A1b2"), FALSE), "A1b2");
    EXPECT_EQ(run.HostErrorsPassedOver(), 2);
}

TEST_F(UniqueNamesTest, OtherFailuresPassToTheCaller) {
    try {
        MakeUniqueName(Element("old"), FALSE);
        ADD_FAILURE() << "a missing member is not a host-reported error";
    } catch (COleException* e) {
        e->Delete();
    }
}

// Site paths are lower case: within a run, names that differ only in case must not share pages.
TEST_F(UniqueNamesTest, NamesDifferingOnlyInCaseTakeNamesOfTheirOwnInARun) {
    EXPECT_EQ(MakeUniqueName(Element("twin"), FALSE), "twin"); // no run: as the host gives it
    FakeRunContext run;
    // The first met keeps its name; so does every name without a twin.
    EXPECT_EQ(MakeUniqueName(Element("Twin"), FALSE), "Twin");
    EXPECT_EQ(MakeUniqueName(Element("A1b2"), FALSE), "A1b2");
    const CString lower = MakeUniqueName(Element("twin"), FALSE);
    const CString upper = MakeUniqueName(Element("TWIN"), FALSE);
    std::set<CString> lowerCased;
    for (CString name : {CString("Twin"), lower, upper}) {
        name.MakeLower();
        lowerCased.insert(name);
    }
    EXPECT_EQ(lowerCased.size(), 3u) << lower << " " << upper;
    EXPECT_EQ(lower.Left(5), "twin~");
    EXPECT_EQ(upper.Left(5), "TWIN~");
    // The same name every time the run asks, whatever was met since.
    EXPECT_EQ(MakeUniqueName(Element("twin"), FALSE), lower);
    EXPECT_EQ(ElementPublisher::UniqueNameOf(Element("Twin")), "Twin");
    // Composed names too, and the names composed from them.
    EXPECT_EQ(MakeUniqueName(Element("foo-upper"), FALSE), "FooSM");
    const CString state = MakeUniqueName(Element("foo-lower"), FALSE);
    EXPECT_EQ(state.Left(6), "fooSM~");
    // A later element whose name is what a twin took is a twin in its turn.
    LPDISPATCH forged = Element("A1b2");
    EXPECT_NE(run.ElementDistinctName(forged, lower, [] { return CString("forged"); }).CompareNoCase(lower), 0);
}

// A run meets a name for every element of the model: the names it keeps are found again however
// many came between, and a twin of the first, or another element of the same id, still takes a name
// of its own.
TEST_F(UniqueNamesTest, TwinsAreFoundAmongManyNames) {
    FakeRunContext run;
    const int count = 20000;
    const auto element = [](int i) { return reinterpret_cast<LPDISPATCH>(static_cast<std::uintptr_t>(16 * (i + 1))); };
    const auto none = [] { return CString("described"); };
    for (int i = 0; i < count; ++i) {
        CString name;
        name.Format("Class%d", i);
        ASSERT_EQ(run.ElementDistinctName(element(i), name, none), name);
    }
    for (int i = 0; i < count; i += 997) {
        CString name, twin;
        name.Format("Class%d", i);
        twin.Format("CLASS%d", i);
        EXPECT_EQ(run.ElementDistinctName(element(count + i), twin, none).Left(twin.GetLength() + 1), twin + "~");
        EXPECT_EQ(run.ElementDistinctName(element(2 * count + i), name, none).Left(name.GetLength() + 1),
                  name + "~");
        EXPECT_EQ(run.ElementDistinctName(element(i), name, none), name);
    }
}

// Ids that differ only in the case of letters beyond ASCII meet on a file system that ignores case,
// in the code page the run's text is in: the second takes a name of its own.
TEST_F(UniqueNamesTest, IdsDifferingInTheCaseOfAnyLetterTakeNamesOfTheirOwn) {
    const struct {
        const char* locale;
        const char* first;
        const char* second;
    } cases[] = {
        {"de_DE.UTF-8", "cls-\xC3\x84", "cls-\xC3\xA4"}, // A and a with diaeresis
        {"el_GR.UTF-8", "cls-\xCE\xA3", "cls-\xCF\x82"}, // capital and final sigma
        {"ru_RU.UTF-8", "cls-\xD0\xAF", "cls-\xD1\x8F"}, // Cyrillic ya
        {"ru_RU.KOI8-R", "cls-\xF1", "cls-\xD1"},        // the same in KOI8-R
    };
    const auto element = [](int i) {
        return reinterpret_cast<LPDISPATCH>(static_cast<std::uintptr_t>(16 * (i + 1)));
    };
    const auto none = [] { return CString("described"); };
    for (const auto& c : cases) {
        testsupport::ScopedLocale locale(c.locale);
        FakeRunContext run;
        EXPECT_EQ(run.ElementDistinctName(element(0), c.first, none), c.first) << c.locale;
        EXPECT_EQ(run.ElementDistinctName(element(1), c.second, none)
                      .Left(static_cast<int>(std::strlen(c.second)) + 1),
                  CString(c.second) + "~")
            << c.locale;
    }
}

// Empty names tell no elements apart: two nameless states of one machine compose the same name, and
// a nameless state inside Running composes Running's. Within a run, each element whose composed
// name took an empty name has a name of its own, the same every time it is asked for; elements
// composed from names alone keep theirs.
TEST_F(UniqueNamesTest, ElementsComposedFromEmptyNamesTakeNamesOfTheirOwnInARun) {
    EXPECT_EQ(MakeUniqueName(Element("anon-a"), FALSE), "SM"); // no run: as composed
    FakeRunContext run;
    EXPECT_EQ(MakeUniqueName(Element("running"), FALSE), "RunningSM");
    const char* unnamed[] = {"anon-a",  "anon-b",     "anon-inner", "t-anon1",
                             "t-anon2", "port-anon1", "port-anon2"};
    std::set<CString> taken = {"sm", "runningsm"};
    std::map<std::string, CString> names;
    for (const char* id : unnamed) {
        names[id] = MakeUniqueName(Element(id), FALSE);
        CString lower = names[id];
        lower.MakeLower();
        EXPECT_TRUE(taken.insert(lower).second) << id << " takes " << names[id];
    }
    EXPECT_EQ(names["anon-a"], "SM~1");
    EXPECT_EQ(names["anon-b"], "SM~2");
    EXPECT_EQ(names["anon-inner"], "RunningSM~1");
    EXPECT_EQ(names["port-anon1"], "~1"); // nothing else to compose from
    for (const char* id : unnamed)
        EXPECT_EQ(MakeUniqueName(Element(id), FALSE), names[id]) << id;
    EXPECT_EQ(MakeUniqueName(Element("top"), FALSE), "SM");
    EXPECT_EQ(MakeUniqueName(Element("running"), FALSE), "RunningSM");
}

// An end the host fails to give counts as a host error the run passed over.
TEST_F(UniqueNamesTest, HasBothEnds) {
    FakeRunContext run;
    const std::tuple<const char*, BOOL, int> cases[] = {{"both", TRUE, 0}, {"one", FALSE, 0}, {"failing", FALSE, 1}};
    for (const auto& [id, expected, passedOver] : cases) {
        AssociationProxy association;
        association.AttachDispatch(Element(id), FALSE);
        EXPECT_EQ(HasBothEnds(association), expected) << id;
        EXPECT_EQ(run.HostErrorsPassedOver(), passedOver) << id;
    }
}

// Elements whose composed names, or whose ids as a site path reads them, are one: state "AB" beside
// state "A" inside "B", two transitions "go" from one state, two capsules' ports "timer" typed by
// one protocol, ids "a/b" and "a_b".
constexpr const char* kMeetingNames = R"({"application": {"type": "Application", "GetCurrentModel": {
  "id": "model", "type": "Model", "GetName": "M",
  "GetFirstRootLogicalPackage": {"id": "LV", "type": "LogicalPackage", "GetName": "Logical View",
    "IsRootPackage": true,
    "GetClasses": [
      {"id": "a/b", "type": "Class", "GetName": "Slash"},
      {"id": "a_b", "type": "Class", "GetName": "Underscore"},
      {"id": "C", "type": "Class", "GetName": "C", "GetStateMachine": {"id": "SM", "type": "StateMachine",
        "GetTopState": {"id": "top", "type": "CompositeState", "GetName": "Top", "GetStateMachine": "SM",
          "StateProxy::GetTransitions": [
            {"id": "go1", "type": "Transition", "GetName": "go", "GetSource": "ab", "GetTarget": "b"},
            {"id": "go2", "type": "Transition", "GetName": "go", "GetSource": "ab", "GetTarget": "end"}],
          "GetSubstates": [
            {"id": "ab", "type": "CompositeState", "GetName": "AB", "GetStateMachine": "SM", "GetParentState": "top"},
            {"id": "b", "type": "CompositeState", "GetName": "B", "GetStateMachine": "SM", "GetParentState": "top",
             "GetSubstates": [{"id": "a", "type": "CompositeState", "GetName": "A", "GetStateMachine": "SM",
                               "GetParentState": "b"}]},
            {"id": "end", "type": "CompositeState", "GetName": "End", "GetStateMachine": "SM",
             "GetParentState": "top"}]}}}],
    "GetCapsules": [
      {"id": "CAP1", "type": "Capsule", "GetName": "One",
       "GetStructure": {"id": "s1", "type": "CapsuleStructure", "GetName": "One",
         "GetPorts": [{"id": "p1", "type": "Port", "GetName": "timer", "GetClassifier": "PRO",
                       "GetCollaboration": "s1"}]}},
      {"id": "CAP2", "type": "Capsule", "GetName": "Two",
       "GetStructure": {"id": "s2", "type": "CapsuleStructure", "GetName": "Two",
         "GetPorts": [{"id": "p2", "type": "Port", "GetName": "timer", "GetClassifier": "PRO",
                       "GetCollaboration": "s2"}]}}],
    "GetProtocols": [{"id": "PRO", "type": "Protocol", "GetName": "Clock"}]
}}}})";

class RunNamesTest : public UniqueNamesTest {
protected:
    RunNamesTest() : UniqueNamesTest(kMeetingNames) {}
    // The name as a site path reads it.
    static CString SitePathForm(const CString& name) {
        CString form = ElementPublisher::PathCharsOf(name);
        form.MakeLower();
        return form;
    }
};

// Within a run, the element asked first keeps the name it composes, the other takes a name of its
// own, "~" and a hash of what tells it apart, the same whenever it is asked and whichever element
// came first; without a run both compose the same name.
TEST_F(RunNamesTest, ElementsWhoseNamesMeetTakeNamesOfTheirOwn) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"ab", "a", "ABSM"},      // names joined without a separator
        {"go1", "go2", "goABSM"}, // one name from one state
        {"p1", "p2", "timerPRO"}, // ports of two capsules typed by one protocol
        {"a/b", "a_b", nullptr},  // ids one as a file name
    };
    for (const auto& [first, second, composed] : cases) {
        SCOPED_TRACE(first);
        if (composed != nullptr) {
            EXPECT_EQ(MakeUniqueName(Element(first), FALSE), composed);
            EXPECT_EQ(MakeUniqueName(Element(second), FALSE), composed);
        }
        CString firstAlone, secondAfter, secondAlone, firstAfter;
        {
            FakeRunContext run;
            firstAlone = MakeUniqueName(Element(first), FALSE);
            secondAfter = MakeUniqueName(Element(second), FALSE);
            EXPECT_NE(SitePathForm(firstAlone), SitePathForm(secondAfter));
            EXPECT_EQ(MakeUniqueName(Element(second), FALSE), secondAfter);
            EXPECT_EQ(MakeUniqueName(Element(first), FALSE), firstAlone);
        }
        {
            FakeRunContext run;
            secondAlone = MakeUniqueName(Element(second), FALSE);
            firstAfter = MakeUniqueName(Element(first), FALSE);
        }
        if (composed != nullptr) {
            EXPECT_EQ(firstAlone, composed);
        }
        EXPECT_EQ(firstAfter.Left(firstAlone.GetLength() + 1), firstAlone + "~");
        EXPECT_EQ(secondAfter.Left(secondAlone.GetLength() + 1), secondAlone + "~");
        EXPECT_NE(SitePathForm(firstAfter), SitePathForm(secondAlone));
    }
}

// Names composed from one that took a name of its own follow it: a transition from the state that
// took a suffix composes with it.
TEST_F(RunNamesTest, ContainersLendTheirNamesAsTheyTookThem) {
    FakeRunContext run;
    EXPECT_EQ(MakeUniqueName(Element("a"), FALSE), "ABSM");
    const CString ab = MakeUniqueName(Element("ab"), FALSE);
    EXPECT_EQ(ab.Left(5), "ABSM~");
    EXPECT_EQ(MakeUniqueName(Element("go1"), FALSE), "go" + ab);
}

// Elements that compose one name and are told apart by one description (sibling states of one
// name) take the name, "~" and the description's hash, then that and a count: each the first name
// the run has not taken, the counts in turn. A name of another case goes on with the same counts.
TEST_F(RunNamesTest, TwinsOfOneDescriptionTakeCountsInTurn) {
    FakeRunContext run;
    const auto same = [] { return CString("CompositeState\x1fSame\x1fSM\x1f"); };
    EXPECT_EQ(run.ElementDistinctName(Element("ab"), "Same", same), "Same");
    CString hash;
    hash.Format("~%08x", static_cast<unsigned>(TextHash(same())));
    EXPECT_EQ(run.ElementDistinctName(Element("a"), "Same", same), "Same" + hash);
    // A name taken meanwhile is passed over.
    EXPECT_EQ(run.ElementDistinctName(Element("go1"), "same" + hash + "-3", same), "same" + hash + "-3");
    EXPECT_EQ(run.ElementDistinctName(Element("b"), "Same", same), "Same" + hash + "-2");
    EXPECT_EQ(run.ElementDistinctName(Element("end"), "SAME", same), "SAME" + hash + "-4");
    EXPECT_EQ(run.ElementDistinctName(Element("top"), "Same", same), "Same" + hash + "-5");
    // Each keeps the name it took.
    EXPECT_EQ(run.ElementDistinctName(Element("b"), "Same", same), "Same" + hash + "-2");
    EXPECT_EQ(run.ElementDistinctName(Element("ab"), "Same", same), "Same");
}

// A path name cut to its 200 bytes ends in 16 hexadecimal digits of a hash of the whole text: two
// texts whose 32-bit hashes are one stay apart. A text that is another's cut name takes a name of its
// own in the site map; the same text keeps its name.
TEST(PathNameOf, CutNamesStayApartFromEveryOtherName) {
    const std::string x(225, 'x');
    const CString one((x + "xxxxx00329599").c_str()), two((x + "xxxxx00532382").c_str());
    EXPECT_EQ(TextHash("class" + one), TextHash("class" + two));
    EXPECT_NE(ElementPublisher::PathNameOf("class" + one), ElementPublisher::PathNameOf("class" + two));

    const CString longText(std::string(250, 'y').c_str());
    const CString cut = ElementPublisher::PathNameOf(longText);
    ASSERT_EQ(cut.GetLength(), 200);
    EXPECT_EQ(ElementPublisher::PathNameOf(cut), cut); // as the rules give it
    SiteMap map;
    const CString first = map.Stem("f/", "", longText);
    EXPECT_EQ(first, "f/" + cut);
    const CString forged = map.Stem("f/", "", cut);
    EXPECT_NE(forged, first);
    EXPECT_EQ(map.Stem("f/", "", longText), first);
    EXPECT_EQ(map.Stem("f/", "", cut), forged);
}

} // namespace
