// hostsim publish over small models whose names and shapes real models hold: names that meet once
// composed or made file names, machines nested in another package's activity, states of no known
// kind, regions and transitions that cross machines, elements listed where their kind does not
// belong, and nesting deeper than the run follows. Every site is checked as a reader meets it, at
// a few detail levels and kinds of diagram picture, and the exit status tells whether the run
// reported errors.
#include "HostsimTest.h"

#include "testsupport/ModelJson.h"
#include "testsupport/Programs.h"
#include "testsupport/SiteCheck.h"
#include "testsupport/SourceTree.h"
#include "testsupport/TextAids.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using testsupport::ReadFile;

// The settings each model is published at: every detail level, every kind of picture among them.
const char* const kSettings[] = {"--detail basic --diagrams none", "--detail intermediate --diagrams bmp",
                                 "--detail full --diagrams png", "--detail full --diagrams jpeg"};

class ModelShapes : public hostsimtest::HostsimTest {
protected:
    static fs::path Model(const std::string& name) {
        return testsupport::SourceTreeRoot() / "host" / "hostsim" / "tests" / "models" / (name + ".json");
    }
    fs::path Site() const { return folder_ / "site"; }
    // An element of the wrong kind in a list, as the run tells it, and a page of the same list that
    // is still published.
    struct WrongKind {
        const char* told;
        const char* sibling;
        bool atBasic; // whether the list is walked at Basic without pictures
    };
    // Publishes the model at every setting: the run ends with errors, tells each element of the
    // wrong kind whose list it walks and no more, and publishes the rest of each list (at Basic too
    // with siblingsAtBasic).
    template <std::size_t N>
    void ExpectWrongKindsLeftOut(const std::string& model, const WrongKind (&cases)[N], bool siblingsAtBasic) {
        for (const char* settings : kSettings) {
            SCOPED_TRACE(settings);
            const bool basic = std::string(settings).find("basic") != std::string::npos;
            const Outcome run = Publish(Model(model), settings);
            EXPECT_EQ(run.exitCode, 3) << run.output;
            int told = 0;
            for (const WrongKind& each : cases) {
                if (basic && !each.atBasic)
                    continue;
                ++told;
                EXPECT_THAT(run.output, HasSubstr(std::string(each.told) + "; it is left out.")) << run.output;
                if (siblingsAtBasic || !basic) {
                    EXPECT_TRUE(fs::exists(Site() / each.sibling)) << each.sibling;
                }
            }
            EXPECT_THAT(run.output, HasSubstr("Published with errors: " + std::to_string(told) + " errors"));
            EXPECT_THAT(run.output, Not(HasSubstr("Member not found")));
        }
    }

    struct Outcome {
        int exitCode;
        std::string output; // standard output and error
    };
    // Publishes the model afresh with the settings (words as a shell reads them) and checks the
    // site it wrote.
    Outcome Publish(const fs::path& model, const std::string& settings) const {
        fs::remove_all(Site());
        testsupport::ProgramOptions options;
        options.withErrors = true;
        const testsupport::ProgramRun run = testsupport::RunProgram(
            "/bin/sh",
            {"-c", "'" + (bin_ / "hostsim").string() + "' publish '" + model.string() + "' --root '" +
                       (Site() / "index.html").string() + "' --yes " + settings},
            options);
        if (fs::exists(Site() / "index.html")) {
            for (const std::string& fault : testsupport::CheckSite(Site()).faults)
                ADD_FAILURE() << model.filename() << " " << settings << "\n  " << fault;
        }
        return {run.status, run.output};
    }

    // The files of a folder of the site whose names begin with the text.
    std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& start) const {
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(Site() / folder)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(start, 0) == 0)
                files.push_back(name);
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    // The targets of the page's links that begin with the text.
    std::set<std::string> LinksStartingWith(const fs::path& page, const std::string& start) const {
        std::set<std::string> links;
        const std::string text = ReadFile(page);
        // Each href="...", the name in any case and blanks around the '='.
        const std::string lower = testsupport::Lower(text);
        for (std::size_t at = lower.find("href"); at != std::string::npos; at = lower.find("href", at + 4)) {
            std::size_t value = lower.find_first_not_of(" \t\r\n", at + 4);
            if (value == std::string::npos || text[value] != '=')
                continue;
            value = lower.find_first_not_of(" \t\r\n", value + 1);
            if (value == std::string::npos || text[value] != '"')
                continue;
            const std::string link = text.substr(value + 1, text.find('"', value + 1) - value - 1);
            if (link.rfind(start, 0) == 0)
                links.insert(link);
        }
        return links;
    }
};

// Names that meet once composed or made file names: two capsules' ports "timer" typed by one
// protocol, two transitions "go" from one state, state "AB" beside state "A" inside "B", states
// "Open/Close" and "Open_Close", class ids "a/b" and "a_b", two long ids whose 32-bit hashes of
// their page names are one, and an id that is the cut page name of another. Each element keeps a
// page of its own, and the names of the rest stay as they are.
TEST_F(ModelShapes, ElementsWhoseNamesMeetKeepPagesOfTheirOwn) {
    const std::string parts = "logicalview/logpkgpkg-parts";
    for (const char* settings : kSettings) {
        SCOPED_TRACE(settings);
        const Outcome run = Publish(Model("names"), settings);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // The element met first keeps its name; the other takes a suffix of its own.
        // Without pictures at Basic, nothing leads to port, state and transition pages: none is written.
        const bool pictures = std::string(settings).find("none") == std::string::npos;
        if (pictures) {
            EXPECT_THAT(FilesStartingWith(parts, "porttimer"),
                        ::testing::ElementsAre("porttimer.htm",
                                               ::testing::MatchesRegex("porttimer~[0-9a-f]{8}\\.htm")));
        }
        EXPECT_THAT(
            FilesStartingWith(parts, "classa_b"),
            ::testing::ElementsAre("classa_b.htm", ::testing::MatchesRegex("classa_b~[0-9a-f]{8}\\.htm")));
        EXPECT_EQ(FilesStartingWith(parts, "classxxx").size(), 2u);
        // A name forged as another's cut name takes a suffix of its own ("." sorts before "~").
        const std::vector<std::string> cut = FilesStartingWith(parts, "classyyy");
        ASSERT_EQ(cut.size(), 2u);
        EXPECT_THAT(cut[1], ::testing::MatchesRegex(cut[0].substr(0, cut[0].size() - 4) + "~[0-9a-f]{8}\\.htm"));
        if (pictures) {
            EXPECT_THAT(
                FilesStartingWith(parts, "staab"),
                ::testing::ElementsAre("staabsm-firstcap-first.htm",
                                       ::testing::MatchesRegex("staabsm-first~[0-9a-f]{8}cap-first\\.htm")));
            EXPECT_EQ(FilesStartingWith(parts, "staopen_close").size(), 2u);
            EXPECT_EQ(FilesStartingWith(parts, "trngoab").size(),
                      std::string(settings).find("basic") != std::string::npos ? 0u : 2u);
        }
        // Names that meet nothing stay as they are.
        std::vector<std::string> plain = {"capsulecap-first.htm", "protocolprot-clock.htm"};
        if (pictures)
            plain.insert(plain.end(), {"stabsm-firstcap-first.htm", "staendsm-firstcap-first.htm"});
        for (const std::string& page : plain)
            EXPECT_TRUE(fs::exists(Site() / parts / page)) << page;
        // Each capsule's page links its own port's page.
        if (std::string(settings).find("basic") == std::string::npos) {
            EXPECT_THAT(LinksStartingWith(Site() / parts / "capsulecap-first.htm", "porttimer"),
                        ::testing::ElementsAre("porttimer.htm"));
            EXPECT_THAT(LinksStartingWith(Site() / parts / "capsulecap-second.htm", "porttimer"),
                        ::testing::ElementsAre(::testing::MatchesRegex("porttimer~[0-9a-f]{8}\\.htm")));
        }
    }
}

// A state drawn by a view of another type has its region lead to the page the state page writer
// names; a transition into another capsule's machine links only to pages that exist (checked with
// every site).
TEST_F(ModelShapes, RegionsAndTransitionsLeadToWrittenPages) {
    for (const char* settings : kSettings) {
        SCOPED_TRACE(settings);
        const Outcome run = Publish(Model("machines"), settings);
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }
    const std::string parts = "logicalview/logpkgpkg-parts/";
    Publish(Model("machines"), "--detail full --diagrams png");
    EXPECT_THAT(ReadFile(Site() / parts / "stdsd-m1.htm"),
                ::testing::AllOf(HasSubstr("HREF=\"staidlesm-1cap-first.htm\""),
                                 HasSubstr("HREF=\"stachoicesm-1cap-first.htm\"")));
    // The transition names the state of the other machine without a link.
    const std::string jump = ReadFile(Site() / parts / "trnjumpidlesm-1.htm");
    EXPECT_THAT(jump, ::testing::AllOf(HasSubstr("Far"), Not(HasSubstr("stafar"))));
}

// A machine nested in an activity and owned by another package: the activity's block of the
// contents file closes in the file it opened in, so both packages' contents files stay whole
// (checked with every site). A state whose kind is absent, empty or unknown has a whole page.
TEST_F(ModelShapes, NestedMachinesAndStatesOfNoKnownKind) {
    for (const char* settings : kSettings) {
        SCOPED_TRACE(settings);
        const Outcome run = Publish(Model("analysis"), settings);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        for (const char* page : {"stvas-nokind.htm", "stvas-emptykind.htm", "stvas-oddkind.htm"}) {
            const std::string text = ReadFile(Site() / "logicalview/logpkgpkg-a" / page);
            EXPECT_THAT(text, HasSubstr("<html")) << page;
            EXPECT_THAT(text, HasSubstr("</html>")) << page;
        }
        // The records of the second package are not nested under the machine.
        const std::string contents = ReadFile(Site() / "logicalview/logpkgpkg-b/contents.cnt");
        EXPECT_THAT(contents, Not(HasSubstr(")\n)\n"))) << contents;
    }
}

// A package that lists itself, or the root above it, among its sub-packages stands once in the
// package tree: the run tells each listing left out, and no two records lead to one page or one
// contents file (CheckSite, with every site).
TEST_F(ModelShapes, PackagesListedBelowThemselvesStandOnce) {
    for (const char* settings : kSettings) {
        SCOPED_TRACE(settings);
        const Outcome run = Publish(Model("loops"), settings);
        EXPECT_EQ(run.exitCode, 3) << run.output;
        for (const char* told :
             {"\"Loop\" is listed among the sub-packages of \"Loop\" but stands in the package tree already",
              "\"Logical View\" is listed among the sub-packages of \"Loop\" but stands in the package tree"})
            EXPECT_THAT(run.output, HasSubstr(told));
        EXPECT_TRUE(fs::exists(Site() / "logicalview/logpkgpkg-loop/logpkgpkg-loop.htm"));
        EXPECT_FALSE(fs::exists(Site() / "logicalview/logpkgpkg-loop/logpkgpkg-loop"));
    }
}

// A capsule listed among a package's classes and a transition among a machine's states are told
// by name and kind, left out, and the rest of the package is published; the run ends with errors.
TEST_F(ModelShapes, ElementsListedWhereTheirKindDoesNotBelongAreLeftOut) {
    for (const char* settings : kSettings) {
        SCOPED_TRACE(settings);
        const Outcome run = Publish(Model("kinds"), settings);
        EXPECT_EQ(run.exitCode, 3) << run.output;
        EXPECT_THAT(run.output,
                    HasSubstr("\"Intruder\", a Capsule, is listed among the classes of \"Parts\""));
        // The states are walked where their pages are written: with pictures of the state diagram.
        if (std::string(settings).find("none") == std::string::npos) {
            EXPECT_THAT(run.output,
                        HasSubstr("\"stray\", a Transition, is listed among the states of \"Intruder\""));
        }
        EXPECT_THAT(run.output, Not(HasSubstr("Member not found")));
        const std::string parts = "logicalview/logpkgpkg-parts/";
        for (const char* page : {"classcls-before.htm", "classcls-after.htm", "capsulecap-intruder.htm"})
            EXPECT_TRUE(fs::exists(Site() / parts / page)) << page;
    }
}

// An element of the wrong kind in each collection the run walks: an attribute among a class's
// operations, a state among a state's transitions, a protocol among a package's use cases and a
// class among a component package's components. Each is told by name and kind and left out, no
// page links it, the rest of its list is published, and the run ends with errors.
TEST_F(ModelShapes, WrongKindsInMembersTransitionsUseCasesAndComponentsAreLeftOut) {
    const WrongKind cases[] = {
        {"\"total\", an Attribute, is listed among the operations of \"Cart\"",
         "logicalview/logpkgpkg-shop/opop-clear.htm", false},
        {"\"Busy\", a CompositeState, is listed among the transitions of \"Idle\"",
         "logicalview/logpkgpkg-shop/trngoidlesm-k.htm", false},
        {"\"Wire\", a Protocol, is listed among the use cases of \"Use Case View\"", "usecaseview/ucuc-order.htm",
         true},
        {"\"Cart\", a Class, is listed among the components of \"Bins\"",
         "componentview/cpkgcpkg-bins/compcomp-core.htm", true},
    };
    ExpectWrongKindsLeftOut("listed", cases, true);
}

// An element of the wrong kind in each collection of an analysis machine the run walks: an
// activity among a state's transitions, a swim lane among an activity's entry actions, a decision
// among its object flows and an object among the machine's decisions. Each is told by name and kind
// and left out, no page or image map links it (the activity, listed among the machine's activities
// and drawn on its diagram, is none of its states), the rest of its list is published, and the run
// ends with errors.
TEST_F(ModelShapes, WrongKindsInAnalysisMachinesAreLeftOut) {
    const WrongKind cases[] = {
        {"\"Stray\", an AnalysisActivityState, is listed among the transitions of \"Begin\"", "logicalview/logpkgpkg-flow/trnat-go.htm", true},
        {"\"Lane X\", an AnalysisSwimLane, is listed among the entry actions of \"Work\"", "logicalview/logpkgpkg-flow/actac-log.htm", false},
        {"\"Which\", an AnalysisDecision, is listed among the object flows of \"Work\"", "logicalview/logpkgpkg-flow/messagesof-out.htm", true},
        {"\"Box\", an AnalysisObject, is listed among the decisions of \"Steps\"", "logicalview/logpkgpkg-flow/decisionsad-ok.htm", true},
    };
    // Transition and flow pages stand at Basic only where a map leads to them.
    ExpectWrongKindsLeftOut("analysiskinds", cases, false);
}

// The files of a site by their paths in it, with their contents.
std::map<std::string, std::string> SiteFiles(const fs::path& site) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(site))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), site).string()] = ReadFile(entry.path());
    return files;
}

// An element listed where its kind does not belong, in a list of each kind of walk of the sample:
// an instance list that holds a message end (which cut the whole package), sub-packages that hold
// a class diagram (read for the package tree), and the lists of parameters, superclasses, component
// instances, triggers, roles, class diagrams, devices, nested classes, analysis states and analysis
// state machines; and the lists of views, points, documents, property settings, add-ins and
// connected nodes. The run tells each by its name and kind, the list and whose list it is, once;
// counts each (exit 3); and writes the site the sample has without them, every page and contents
// file as it is.
TEST_F(ModelShapes, AWrongKindInAnyListIsToldAndTheRestIsPublished) {
    const struct {
        const char* owner;
        int view; // the list is that of the owner's view of this index; -1: the owner's own
        const char* list; // the key in the model file
        const char* element;
        const char* told;
    } rows[] = {
        {"int-crossing", -1, "GetInstances", "su-set-send",
         R"("", a MessageEnd, is listed among the instances of "Pedestrian Crossing")"},
        {"pkg-logical", -1, "GetSubPackages", "cld-main",
         R"("Main", a ClassDiagram, is listed among the sub-packages of "Logical View")"},
        {"op-setphase", -1, "GetParameters", "cls-lamp", R"("Lamp", a Class, is listed among the parameters of "setPhase")"},
        {"cls-ledlamp", -1, "GetSuperclasses", "attr-green",
         R"("greenTime", an Attribute, is listed among the superclasses of "LedLamp")"},
        {"proc-main", -1, "GetComponentInstances", "dev-modem",
         R"("Modem", a Device, is listed among the component instances of "Main Board")"},
        {"tr-resume", -1, "GetTriggers", "tr-init", R"("Initial", a Transition, is listed among the triggers of "resume")"},
        // Lists that hold nothing else: no "Triggers:" heading, no contents file for the empty
        // package's record to lead to, and the capsule's activity models still come from its
        // analysis model.
        {"tr-init", -1, "GetTriggers", "dev-heater", R"("Cabinet Heater", a Device, is listed among the triggers of "Initial")"},
        {"pkg-empty", -1, "GetClasses", "dev-heater", R"("Cabinet Heater", a Device, is listed among the classes of "Empty")"},
        {"cap-junction", -1, "GetAnalysisStateMachines", "dev-heater",
         R"("Cabinet Heater", a Device, is listed among the analysis state machines of "JunctionController")"},
        {"collab-crossing", -1, "GetClassifierRoles", "inst-ped",
         R"("aPedestrian", an InteractionInstance, is listed among the classifier roles of "Crossing Scenario")"},
        {"pkg-control", -1, "GetClassDiagrams", "cls-lamp",
         R"("Lamp", a Class, is listed among the class diagrams of "Control")"},
        {"dpkg-root", -1, "GetDevices", "proc-pedestrian",
         R"("Pedestrian Unit", a Processor, is listed among the devices of "Deployment View")"},
        {"cls-timing", -1, "GetNestedClasses", "cap-light",
         R"("TrafficLight", a Capsule, is listed among the nested classes of "Timing")"},
        {"asm-crossing", -1, "GetAllStates", "of-request",
         R"("request", an AnalysisObjectFlow, is listed among the states of "Crossing Activity")"},
        // Views, points, documents, property settings and add-ins, which answer no kind of their own
        // or whose kinds are open, and the nodes connected to a processor or device.
        {"sd-junction", -1, "GetItemViews", "trg-ns-amber",
         R"("", a Trigger, is listed among the item views of "JunctionController")"},
        {"adg-timing-plan", 0, "GetSubViews", "cls-lamp", R"("Lamp", a Class, is listed among the sub-views of "Timing Plan")"},
        {"sd-junction", 4, "GetPoints", "su-set-send", R"("", a MessageEnd, is listed among the points of "Initial")"},
        {"cls-timing", -1, "GetExternalDocuments", "cls-lamp",
         R"("Lamp", a Class, is listed among the external documents of "Timing")"},
        {"cld-control", -1, "DiagramProxy::GetExternalDocuments", "attr-green",
         R"("greenTime", an Attribute, is listed among the external documents of "Control Overview")"},
        {"cap-junction", -1, "GetProperties", "dev-heater",
         R"("Cabinet Heater", a Device, is listed among the properties of "JunctionController")"},
        {"addins", -1, "GetAddIns", "cls-lamp", R"("Lamp", a Class, is listed among the add-ins)"},
        {"proc-main", -1, "GetConnectedProcessors", "comp-app",
         R"("ControllerApp", a Component, is listed among the connected processors of "Main Board")"},
        {"proc-main", -1, "GetConnectedDevices", "attr-green",
         R"("greenTime", an Attribute, is listed among the connected devices of "Main Board")"},
        {"dev-button", -1, "GetConnectedProcessors", "cls-lamp",
         R"("Lamp", a Class, is listed among the connected processors of "Push Button")"},
        {"dev-button", -1, "GetConnectedDevices", "comp-app",
         R"("ControllerApp", a Component, is listed among the connected devices of "Push Button")"},
    };
    const fs::path sample = testsupport::SourceTreeRoot() / "host" / "models";
    fs::copy(sample / "docs", folder_ / "docs"); // the model's documents
    nlohmann::json model = nlohmann::json::parse(ReadFile(sample / "junction.json"));
    // A package of no elements of its own, whose record then leads to no contents file of its folder.
    (*testsupport::ElementById(model, "pkg-logical"))["GetSubPackages"].push_back(
        {{"id", "pkg-empty"}, {"type", "LogicalPackage"}, {"GetName", "Empty"}, {"IsLoaded", true}});
    const fs::path clean = folder_ / "clean.json";
    const fs::path listed = folder_ / "listed.json";
    std::ofstream(clean) << model.dump();
    for (const auto& row : rows) {
        nlohmann::json* owner = testsupport::ElementById(model, row.owner);
        ASSERT_NE(owner, nullptr) << row.owner;
        if (row.view >= 0)
            owner = &(*owner)["GetItemViews"].at(row.view);
        (*owner)[row.list].push_back(row.element);
    }
    std::ofstream(listed) << model.dump();

    ASSERT_EQ(Publish(clean, "").exitCode, 0);
    const std::map<std::string, std::string> sampleSite = SiteFiles(Site());
    const Outcome run = Publish(listed, "");
    EXPECT_EQ(run.exitCode, 3) << run.output;
    for (const auto& row : rows) {
        const std::string told = std::string(row.told) + "; it is left out.";
        const std::size_t at = run.output.find(told);
        EXPECT_NE(at, std::string::npos) << told;
        EXPECT_EQ(run.output.find(told, at + 1), std::string::npos) << told << " is told once";
    }
    EXPECT_THAT(run.output, HasSubstr("Published with errors: " + std::to_string(std::size(rows)) + " errors"));
    EXPECT_THAT(run.output, Not(HasSubstr("Member not found")));
    EXPECT_THAT(run.output, Not(HasSubstr("old version")));
    // The host draws the pictures of the diagrams whose views changed as they now are.
    const auto drawnAnew = [&](const std::string& path) {
        return std::any_of(std::begin(rows), std::end(rows), [&](const auto& row) {
            return (row.view >= 0 || std::string(row.list) == "GetItemViews") &&
                   path.ends_with(std::string(row.owner) + ".png");
        });
    };
    const std::map<std::string, std::string> site = SiteFiles(Site());
    EXPECT_EQ(site.size(), sampleSite.size());
    for (const auto& [path, text] : sampleSite) {
        const auto written = site.find(path);
        if (written == site.end())
            ADD_FAILURE() << path << " is not written";
        else if (written->second != text && !drawnAnew(path))
            ADD_FAILURE() << path << " differs from the sample's";
    }
}

// A model "Deep" whose logical view holds the packages given (JSON objects, comma-separated) and
// whose model object takes the further members given (each with a leading comma).
std::string DeepModel(const std::string& packages, const std::string& modelMembers) {
    return R"({"application": {"id": "application", "type": "Application",
  "GetAddInManager": {"id": "addins", "type": "AddInManager",
    "GetAddIns": [{"id": "addin-plexivo", "type": "AddIn", "GetName": "VeskelHY Plexivo", "GetToolNames": []}]},
  "GetCurrentModel": {"id": "model", "type": "Model", "GetName": "Deep",
    "GetFirstRootLogicalPackage": {"id": "pkg-logical", "type": "LogicalPackage", "GetName": "Logical View",
      "IsRootPackage": true, "IsLoaded": true,
      "GetParentPackage": {"id": "pkg-top", "type": "LogicalPackage", "GetName": "", "GetParentPackage": null,
                           "IsTopLevel": true},
      "GetSubPackages": [)" +
           packages + "]}" + modelMembers + "}}}";
}

// A model of one capsule whose state machine nests `depth` composite states, one inside the other,
// each drawn with the next on a sub-diagram. The diagrams below the first stand in a package of
// their own (referred to by id), so that the file nests no deeper than the loader takes.
std::string DeeplyNestedModel(int depth) {
    auto state = [](int i) { return "s" + std::to_string(i); };
    auto diagram = [&](int i) {
        std::string text =
            R"({"id": "d)" + std::to_string(i) + R"(", "type": "StateDiagram", "GetName": "D)" +
            std::to_string(i) + R"(", "GetItemViews": [{"type": "CompositeStateView", "GetModelElement": ")" +
            state(i) +
            R"(", "GetXPosition": 60, "GetYPosition": 60, "GetWidth": 80, "GetHeight": 40, "GetKindCode": 200)";
        if (i + 1 < depth)
            text += R"(, "GetSubDiagram": "d)" + std::to_string(i + 1) + "\"";
        return text + "}]}";
    };
    std::string states =
        R"({"id": "top", "type": "CompositeState", "GetName": "TOP", "StateProxy::GetSubstates": ["s0"]})";
    for (int i = 0; i < depth; ++i) {
        states += R"(, {"id": ")" + state(i) + R"(", "type": "CompositeState", "GetName": "S)" +
                  std::to_string(i) + R"(", "GetParentState": ")" +
                  (i > 0 ? state(i - 1) : std::string("top")) + "\"";
        if (i + 1 < depth)
            states += R"(, "StateProxy::GetSubstates": [")" + state(i + 1) + "\"]";
        states += "}";
    }
    std::string stored;
    for (int i = 1; i < depth; ++i)
        stored += (i > 1 ? ", " : "") + diagram(i);
    return DeepModel(R"({"id": "pkg-deep", "type": "LogicalPackage", "GetName": "Deep", "IsLoaded": true,
         "GetCapsules": [{"id": "cap", "type": "Capsule", "GetName": "Deep",
           "GetExportControl": {"value": 0, "text": "Public"},
           "GetStateMachine": {"id": "sm", "type": "StateMachine", "GetName": "State Machine", "GetTopState": "top",
             "GetStates": [)" +
                         states + R"(], "GetDiagram": )" + diagram(0) + R"(}}]},
        {"id": "pkg-store", "type": "LogicalPackage", "GetName": "Store", "IsLoaded": true,
         "GetClassDiagrams": [)" +
                         stored + "]}",
                     R"(, "GetAllCapsules": ["cap"])");
}

// State diagrams nested 5,000 deep: the run publishes the first 256 levels, tells once that the rest
// lies deeper than it follows, and ends with errors; the site holds.
TEST_F(ModelShapes, NestingDeeperThanTheRunFollowsIsToldOnce) {
    const fs::path model = folder_ / "deep.json";
    std::ofstream(model) << DeeplyNestedModel(5000);
    const Outcome run = Publish(model, "--detail basic --diagrams png --package 'Logical View/Deep'");
    EXPECT_EQ(run.exitCode, 3) << run.output;
    const std::string told = "\"Deep\" nests its state diagram deeper than 256 levels";
    EXPECT_THAT(run.output, HasSubstr(told));
    EXPECT_EQ(run.output.find(told), run.output.rfind(told)) << "told once";
    EXPECT_THAT(run.output, HasSubstr("Published with errors: 1 error"));
    const std::string deep = "logicalview/logpkgpkg-deep/";
    EXPECT_TRUE(fs::exists(Site() / deep / "stdd255.htm"));
    EXPECT_FALSE(fs::exists(Site() / deep / "stdd256.htm"));
    // Every state has its page.
    EXPECT_THAT(FilesStartingWith(deep, "stas4999"), ::testing::SizeIs(1));
}

// A package holding one class whose nested classes nest `depth` deep; the classes stand in the
// model's list of all classes (referred to by id), so that the file nests no deeper than the loader
// takes.
std::string DeeplyNestedClassesModel(int depth) {
    std::string classes;
    for (int i = 0; i < depth; ++i) {
        const std::string id = "c" + std::to_string(i);
        classes += (i > 0 ? ", " : "") + std::string(R"({"id": ")") + id +
                   R"(", "type": "Class", "GetName": "C)" + std::to_string(i) +
                   R"(", "GetParentPackage": "pkg-deep")";
        if (i + 1 < depth)
            classes += R"(, "GetNestedClasses": ["c)" + std::to_string(i + 1) + "\"]";
        classes += "}";
    }
    return DeepModel(R"({"id": "pkg-deep", "type": "LogicalPackage", "GetName": "Deep", "IsLoaded": true,
                          "GetClasses": ["c0"]})",
                     R"(, "GetAllClasses": [)" + classes + "]");
}

// Classes nested 400 deep: the pages of the first 257 (the class and 256 levels below it), none
// linking deeper, told once; the site holds.
TEST_F(ModelShapes, ClassesNestedDeeperThanTheRunFollowsAreToldOnce) {
    const fs::path model = folder_ / "nested-classes.json";
    std::ofstream(model) << DeeplyNestedClassesModel(400);
    const Outcome run = Publish(model, "--detail intermediate --diagrams none");
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_THAT(run.output, HasSubstr("\"C0\" nests its nested classes deeper than 256 levels"));
    EXPECT_THAT(run.output, HasSubstr("Published with errors: 1 error"));
    EXPECT_TRUE(fs::exists(Site() / "logicalview/logpkgpkg-deep/classc256.htm"));
    EXPECT_FALSE(fs::exists(Site() / "logicalview/logpkgpkg-deep/classc257.htm"));
}

// Classes that hold themselves or stand twice: "A" nests "B" and "C"; "B" nests "A", itself and
// "C" twice. Each stands once in the tree, each listing of a class that stands already is told and
// left out, and the run ends with errors (before, the nesting went down to the deepest level a run
// follows, the same pages written over and over with a record each, and listings that branched
// made the run take time without end).
TEST_F(ModelShapes, AClassNestedBelowItselfStandsOnce) {
    const fs::path model = folder_ / "self-nested.json";
    std::ofstream(model) << DeepModel(R"({"id": "pkg-deep", "type": "LogicalPackage", "GetName": "Deep",
                                          "IsLoaded": true, "GetClasses": ["a"]})",
                                      R"(, "GetAllClasses": [
        {"id": "a", "type": "Class", "GetName": "A", "GetParentPackage": "pkg-deep", "GetNestedClasses": ["b", "c"]},
        {"id": "b", "type": "Class", "GetName": "B", "GetParentPackage": "pkg-deep",
         "GetNestedClasses": ["a", "b", "c", "c"]},
        {"id": "c", "type": "Class", "GetName": "C", "GetParentPackage": "pkg-deep"}])");
    const Outcome run = Publish(model, "--detail intermediate --diagrams none");
    EXPECT_EQ(run.exitCode, 3) << run.output;
    for (const char* again : {"\"A\" is listed among the nested classes of \"B\"",
                              "\"B\" is listed among the nested classes of \"B\"",
                              "\"C\" is listed among the nested classes of \"A\""}) {
        EXPECT_THAT(run.output, HasSubstr(std::string(again) + " but stands in the tree already")) << again;
    }
    EXPECT_THAT(run.output, HasSubstr("Published with errors: 4 errors"));
    const std::string records = ReadFile(Site() / "logicalview/logpkgpkg-deep/contents.cnt");
    for (const char* page : {"classa.htm\n", "classb.htm\n", "classc.htm\n"}) {
        std::size_t count = 0;
        for (std::size_t at = records.find(page); at != std::string::npos; at = records.find(page, at + 1))
            ++count;
        EXPECT_EQ(count, 1u) << page;
    }
}

// A package the host has not loaded, holding a chain of `depth` loaded packages, each with a class.
std::string ChainUnderUnloadedPackageModel(int depth) {
    std::string chain;
    for (int i = depth - 1; i >= 0; --i) {
        const std::string n = std::to_string(i);
        chain = R"({"id": "lvl-)" + n + R"(", "type": "LogicalPackage", "GetName": "Level)" + n +
                R"(", "IsLoaded": true, "GetClasses": [{"id": "cls-)" + n + R"(", "type": "Class", "GetName": "C)" +
                n + "\"}]" + (chain.empty() ? "" : R"(, "GetSubPackages": [)" + chain + "]") + "}";
    }
    return DeepModel(R"({"id": "pkg-vault", "type": "LogicalPackage", "GetName": "Vault", "IsLoaded": false,
                          "GetClasses": [{"id": "cls-sealed", "type": "Class", "GetName": "Sealed"}],
                          "GetSubPackages": [)" + chain + "]}",
                     "");
}

// An unloaded package whose sub-packages, 230 levels of them, are published: it writes only its
// record, which names the contents file its sub-packages' records go to, and neither page nor the
// pages of its own elements; the run ends without errors and the site holds, however deep its
// folders would nest.
TEST_F(ModelShapes, AnUnloadedPackageLeadsToItsPublishedSubPackages) {
    const fs::path model = folder_ / "unloaded-chain.json";
    std::ofstream(model) << ChainUnderUnloadedPackageModel(230);
    for (const char* settings : kSettings) {
        SCOPED_TRACE(settings);
        const Outcome run = Publish(model, settings);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_THAT(ReadFile(Site() / "logicalview/contents.cnt"), HasSubstr("logpkgpkg-vault/contents.cnt"));
        const fs::path vault = Site() / "logicalview/logpkgpkg-vault";
        EXPECT_FALSE(fs::exists(vault / "logpkgpkg-vault.htm"));
        EXPECT_THAT(FilesStartingWith("logicalview/logpkgpkg-vault", "class"), ::testing::IsEmpty());
        // The chain's folders nest until their path would grow too long; the deeper ones stand at
        // the top of the root's folder. The deepest package's folder holds its pages.
        fs::path deepest;
        for (const auto& entry : fs::recursive_directory_iterator(Site() / "logicalview"))
            if (entry.path().filename() == "logpkglvl-229.htm")
                deepest = entry.path().parent_path();
        ASSERT_FALSE(deepest.empty());
        EXPECT_TRUE(fs::exists(deepest / "classcls-229.htm"));
        EXPECT_LE(fs::relative(deepest, Site()).string().size(), 1024u);
    }
}

} // namespace

