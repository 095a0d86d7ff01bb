// The pages of classes, capsules and protocols of the sample model: whole pages and contents files
// at each detail level with and without inherited members, the steps each kind takes against the
// steps it counts, and what is left of a page when the host fails in one of its sections.
#include "publishers/tests/ViewsSite.h"

#include "core/Helpers.h"
#include "hostmodel/HostOperationTable.h"
#include "hostmodel/KeptAnswers.h"
#include "publishers/ClassifierPublisher.h"
#include "resources/ResourceIds.h"
#include "win/files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace viewtests {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kControl[] = "logicalview/logpkgpkg-control/";
constexpr char kSignalling[] = "logicalview/logpkgpkg-signalling/";

// A run over the sample model with its logical packages "Control" and "Signalling" and the
// component package "Firmware" chosen.
class SampleClassifiers : public sectiontests::SiteRun {
protected:
    SampleClassifiers() : SiteRun(testsupport::SourceTreeRoot() / "host" / "models" / "junction.json") {}

    void StartRun(int detailLevel, BOOL inherited, int diagramType = 0, const std::string& stopAt = "") {
        NewRun(detailLevel, stopAt, diagramType);
        run->SetPrintInherited(inherited);
        Choose({{PublisherKind::LogicalPackage, "pkg-control", Selected},
                {PublisherKind::LogicalPackage, "pkg-signalling", Selected},
                {PublisherKind::ComponentPackage, "cpkg-firmware", Selected}});
    }

    // The file of the site against the expected file, the source tree's folder (in the paths of
    // the external documents) written as "<source>".
    void ExpectSiteFile(const std::string& sitePath, const std::string& expectedName) const {
        SCOPED_TRACE(sitePath);
        ASSERT_TRUE(Exists(sitePath)) << sitePath << " is not written";
        testsupport::ExpectSameAsFile(testsupport::WithoutSourceTreeFolder(Read(sitePath)), expectedName);
    }
};

// One classifier of each kind, its page and the folder that holds it.
struct Classifier {
    PublisherKind kind;
    const char* id;
    const char* name; // of the expected files
    const char* folder;
    const char* page;
};

const Classifier kClassifiers[] = {
    {PublisherKind::Class, "cls-timing", "class", kControl, "classcls-timing.htm"},
    {PublisherKind::Capsule, "cap-junction", "capsule", kControl, "capsulecap-junction.htm"},
    {PublisherKind::Protocol, "prot-light", "protocol", kSignalling, "protocolprot-light.htm"},
};

constexpr const char* kLevelNames[] = {"basic", "intermediate", "full"};

TEST_F(SampleClassifiers, PagesAndContentsAtEachLevel) {
    for (const Classifier& c : kClassifiers) {
        for (const int level : {0, 1, 2}) {
            for (const BOOL inherited : {FALSE, TRUE}) {
                const std::string name = std::string(c.name) + "-" + kLevelNames[level] + (inherited ? "-inherited" : "");
                SCOPED_TRACE(name);
                StartRun(level, inherited);
                EXPECT_TRUE(Publisher(c.kind, c.id).Publish());
                ExpectSiteFile(std::string(c.folder) + c.page, name + ".htm");
                ExpectSiteFile(std::string(c.folder) + "contents.cnt", name + ".cnt");
                sectiontests::ExpectBalancedContentsFiles(site.Path());
                sectiontests::ExpectCompletePages(site.Path());
            }
        }
    }
}

// Every link of the pages a classifier writes leads to a written page, with and without pictures,
// once the pages it links to are written too.
TEST_F(SampleClassifiers, EveryLinkLeadsToAWrittenPage) {
    for (const int diagramType : {0, 2}) {
        SCOPED_TRACE(diagramType);
        StartRun(2, TRUE, diagramType);
        EXPECT_TRUE(packages.at("cpkg-firmware")->Publish());
        for (const auto& [kind, id] : std::initializer_list<std::pair<PublisherKind, const char*>>{
                 {PublisherKind::Class, "cls-timing"}, {PublisherKind::Class, "cls-lamp"},
                 {PublisherKind::Class, "cls-ledlamp"}, {PublisherKind::Class, "cls-ilamp"},
                 {PublisherKind::Class, "cls-clock"}, {PublisherKind::Capsule, "cap-base"},
                 {PublisherKind::Capsule, "cap-junction"}, {PublisherKind::Capsule, "cap-light"},
                 {PublisherKind::Protocol, "prot-light"}, {PublisherKind::Protocol, "prot-request"},
                 {PublisherKind::Protocol, "prot-timer"}})
            EXPECT_TRUE(Publisher(kind, id).Publish()) << id;
        EXPECT_THAT(testsupport::CheckPageLinks(site.Path(), WrittenByOthers).faults, ::testing::IsEmpty());
        sectiontests::ExpectBalancedContentsFiles(site.Path());
        sectiontests::ExpectCompletePages(site.Path());
    }
}

// Each kind takes exactly the progress steps it counts, at each level, with and without pictures.
TEST_F(SampleClassifiers, StepCountsAreTheStepsTaken) {
    const std::pair<PublisherKind, const char*> classifiers[] = {
        {PublisherKind::Class, "cls-timing"},      {PublisherKind::Class, "cls-lamp"},
        {PublisherKind::Capsule, "cap-junction"},  {PublisherKind::Capsule, "cap-light"},
        {PublisherKind::Capsule, "cap-base"},      {PublisherKind::Protocol, "prot-light"},
        {PublisherKind::Protocol, "prot-timer"},
    };
    for (const int level : {0, 1, 2}) {
        for (const int diagramType : {0, 2}) {
            StartRun(level, TRUE, diagramType);
            for (const auto& [kind, id] : classifiers) {
                SCOPED_TRACE(std::string(id) + " at level " + std::to_string(level) + ", diagrams " +
                             std::to_string(diagramType));
                ElementPublisher& publisher = Publisher(kind, id);
                const int before = run->GetProgressPosition();
                EXPECT_TRUE(publisher.Publish());
                EXPECT_EQ(run->GetProgressPosition() - before, publisher.GetStepCount());
            }
        }
    }
}

// With pictures, a capsule's state machine gives its state diagram, the diagrams nested in its
// composite states and a page for each state, and the diagrams' records stand in the contents file.
TEST_F(SampleClassifiers, StateDiagramsAndStatePages) {
    StartRun(2, FALSE, 2);
    EXPECT_TRUE(Publisher(PublisherKind::Capsule, "cap-junction").Publish());
    for (const char* page : {"stdsd-junction.htm", "stdsd-operating.htm", "stdsd-nsgreen.htm", "staoffsm-junction.htm",
                             "staoperatingsm-junctioncap-junction.htm"})
        EXPECT_TRUE(Exists(std::string(kControl) + page)) << page;
    ExpectSiteFile(std::string(kControl) + "contents.cnt", "capsule-full-pictures.cnt");
    sectiontests::ExpectBalancedContentsFiles(site.Path());
}

// The port page, the capsule's structure diagram page and the signal page, whole, at Full with
// pictures. The structure diagram's area coordinates follow the sample's drawing and are left out
// of the comparison; its areas, their order and their pages are compared.
TEST_F(SampleClassifiers, PortStructureDiagramAndSignalPagesWhole) {
    SetScreenResolution(96);
    StartRun(2, FALSE, 2);
    EXPECT_TRUE(Publisher(PublisherKind::Capsule, "cap-junction").Publish());
    EXPECT_TRUE(Publisher(PublisherKind::Protocol, "prot-light").Publish());
    SetScreenResolution(0);
    ExpectSiteFile(std::string(kControl) + "portlights.htm", "port-lights-full.htm");
    ExpectSiteFile(std::string(kSignalling) + "siginsetcolourprot-light.htm", "signal-setcolour-full.htm");
    const std::string structure = std::string(kControl) + "capcolldcd-junction-structure.htm";
    ASSERT_TRUE(Exists(structure));
    std::string page = Read(structure);
    const std::string coords = "coords = \"";
    for (std::size_t at = page.find(coords); at != std::string::npos; at = page.find(coords, at + 1)) {
        const std::size_t value = at + coords.size();
        const std::size_t end = page.find_first_not_of("0123456789,", value);
        if (end != std::string::npos && page[end] == '"')
            page.replace(value, end - value, "...");
    }
    testsupport::ExpectSameAsFile(page, "capsule-structure-full.htm");
}

// The property settings of a realize page and of a signal page show the tools of a language only
// when both ends speak it: the realize relation's client and supplier, the signal's protocol and
// data class. The tools for every element are shown in any case.
TEST_F(SampleClassifiers, RealizeAndSignalPagesFilterTheirSettingsByTheLanguageBothEndsShare) {
    const std::string settings =
        R"([{"type": "Property", "GetName": "Kind", "GetValue": "plain", "GetToolName": "C++"},
        {"type": "Property", "GetName": "Checked", "GetValue": "yes", "GetToolName": "Junction Checker"}])";
    host->SetProperty("real-ledlamp-ilamp", "GetProperties", settings);
    host->SetProperty("sig-setcolour", "GetProperties", settings);
    struct Case {
        const char* page;
        const char* otherEnd; // the supplier class, the data class
        PublisherKind kind;
        const char* publisher;
    };
    const Case cases[] = {
        {"logicalview/logpkgpkg-control/realreal-ledlamp-ilamp.htm", "cls-ilamp", PublisherKind::Class,
         "cls-ledlamp"},
        {"logicalview/logpkgpkg-signalling/siginsetcolourprot-light.htm", "cls-colour",
         PublisherKind::Protocol, "prot-light"},
    };
    for (const Case& c : cases) {
        for (const char* language : {"C++", "Java"}) {
            SCOPED_TRACE(std::string(c.page) + ", the other end in " + language);
            host->SetProperty(c.otherEnd, "GetLanguage", std::string("\"") + language + "\"");
            StartRun(2, FALSE);
            EXPECT_TRUE(Publisher(c.kind, c.publisher).Publish());
            const std::string page = Read(c.page);
            EXPECT_THAT(page, HasSubstr("<b>Junction Checker</b>"));
            EXPECT_EQ(page.find("<b>C++</b>") != std::string::npos, std::string(language) == "C++");
        }
    }
}

// A cancel while a capsule role is announced ends the roles, ports and connectors; the structure
// diagram is still written. A cancel while a protocol's signal is announced ends the signals, in
// and out, and the body before its interactions.
TEST_F(SampleClassifiers, CancelDuringACapsulesRolesAndAProtocolsSignals) {
    struct Case {
        PublisherKind kind;
        const char* id;
        const char* stopAt;
        const char* folder;
        std::vector<const char*> written;
        std::vector<const char*> notWritten;
    };
    const Case cases[] = {
        {PublisherKind::Capsule,
         "cap-junction",
         "Publishing Capsule Role northSouth",
         kControl,
         {"capsulecap-junction.htm", "capcolldcd-junction-structure.htm"},
         {"clrolenorthsouthcap-junction.htm", "clroleeastwestcap-junction.htm", "portlights.htm",
          "portbutton.htm", "porttimer.htm"}},
        {PublisherKind::Protocol,
         "prot-light",
         "Publishing Signal setColour",
         kSignalling,
         {"protocolprot-light.htm"},
         {"siginsetcolourprot-light.htm", "sigoutackprot-light.htm", "msghs-set.htm",
          "instinst-hs-client.htm", "sqdsqd-handshake.htm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAt);
        SetScreenResolution(96);
        StartRun(2, FALSE, 2, c.stopAt);
        EXPECT_FALSE(Publisher(c.kind, c.id).Publish());
        SetScreenResolution(0);
        EXPECT_THAT(run->statuses, ::testing::Contains(c.stopAt));
        for (const char* file : c.written)
            EXPECT_TRUE(Exists(c.folder + std::string(file))) << file;
        for (const char* file : c.notWritten)
            EXPECT_FALSE(Exists(c.folder + std::string(file))) << file;
        sectiontests::ExpectBalancedContentsFiles(site.Path());
        sectiontests::ExpectCompletePages(site.Path());
    }
}

// At Basic only the structure diagram leads to a port's page: with pictures the ports it draws have
// pages, a port it does not draw (TrafficLight's "control") has none; without pictures no port has
// one. From Intermediate on the capsule's port list leads to every port's page.
TEST_F(SampleClassifiers, AtBasicPortPagesOnlyWhereTheStructureDiagramDrawsThem) {
    const struct {
        int detail;
        int diagrams;
        bool drawnPorts;
        bool undrawnPort;
    } cases[] = {{0, 2, true, false}, {0, 0, false, false}, {1, 0, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.detail) + " " + std::to_string(c.diagrams));
        StartRun(c.detail, FALSE, c.diagrams);
        EXPECT_TRUE(Publisher(PublisherKind::Capsule, "cap-junction").Publish());
        EXPECT_TRUE(Publisher(PublisherKind::Capsule, "cap-light").Publish());
        for (const char* port : {"portlights.htm", "portbutton.htm", "porttimer.htm"})
            EXPECT_EQ(Exists(std::string(kControl) + port), c.drawnPorts) << port;
        EXPECT_EQ(Exists(std::string(kControl) + "portcontrol.htm"), c.undrawnPort);
        sectiontests::ExpectCompletePages(site.Path());
    }
}

// ---- The classifier family of classifiers.json ----

// Derived inherits from Left and Right, both from Top, and Top from Derived again; Top's
// association "links" and dependency "uses" are inherited by Derived through both paths. Derived
// has a second association without a second end, a realize relation whose supplier is an element
// of the package "Hidden", which is not published, a state machine, and nested classes: Inner
// ("Interface"), which holds Innermost (with a state machine), and Plain ("actor").
class ClassifierFamily : public sectiontests::SiteRun {
protected:
    ClassifierFamily() : SiteRun(kViewsFolder / "classifiers.json") {}

    void StartRun(int detailLevel, BOOL inherited, const std::string& stopAt = "") {
        NewRun(detailLevel, stopAt);
        run->SetPrintInherited(inherited);
        Choose({{PublisherKind::LogicalPackage, "pkg-shown", Selected}});
    }

    ElementPublisher& Derived() { return Publisher(PublisherKind::Class, "cls-derived"); }

    // Makes the host fail every call of the operation on the element, as a member it lacks.
    void FailOn(const char* id, const char* proxy, const char* operation) {
        const HostOperation* op = FindHostOperation(proxy, operation);
        ASSERT_NE(op, nullptr) << proxy << "::" << operation;
        host->Find(id)->SetFailure(op->dispid, simhost::Failure{});
    }
};

constexpr char kShown[] = "logicalview/logpkgpkg-shown/";

// Each inherited classifier once, in closure order (Derived, Left, Top, Right); the association
// inherited through two paths once, with Top's end as Derived's own; the association without a
// second end left out; the realize relation's supplier element named. Without inherited members
// the own members alone, and the association's second end taken as Derived's.
TEST_F(ClassifierFamily, InheritedMembersFollowTheClosureOnce) {
    for (const BOOL inherited : {FALSE, TRUE}) {
        SCOPED_TRACE(inherited);
        StartRun(1, inherited);
        EXPECT_TRUE(Derived().Publish());
        ExpectFile(std::string(kShown) + "classcls-derived.htm",
                   inherited ? "family-inherited.htm" : "family.htm");
        ExpectFile(std::string(kShown) + "contents.cnt", inherited ? "family-inherited.cnt" : "family.cnt");
    }
}

// While a run keeps the host's answers, the rows of members made for Right's page stand on
// Derived's (which inherits Right's operation and Top's attribute) as made anew. A row in whose
// making a call failed is made anew: the host fails, once, the call of Right's operation for its
// unique name, which Right's page shows in its link as a placeholder and Derived's page does not.
TEST_F(ClassifierFamily, KeptRowsOfInheritedMembersStandAsMadeAnew) {
    std::size_t uniqueIdCall = 0; // counted from the start of Right's publishing
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing);
        host = std::make_unique<simhost::Host>(kViewsFolder / "classifiers.json");
        const KeptAnswersScope scope;
        StartRun(1, TRUE);
        const std::size_t before = host->CallCount();
        if (failing) {
            simhost::Failure failure;
            failure.kind = simhost::Failure::Kind::kReported;
            failure.description = "Unit not loaded";
            host->FailCall(uniqueIdCall, failure);
        }
        EXPECT_TRUE(Publisher(PublisherKind::Class, "cls-right").Publish());
        if (!failing) {
            const std::vector<simhost::CallRecord>& calls = host->Calls();
            ASSERT_EQ(calls.size(), host->CallCount());
            for (std::size_t i = before; i < calls.size() && uniqueIdCall == 0; ++i) {
                if (calls[i].object->Id() == "op-right" && calls[i].op && calls[i].op->operation == "GetUniqueId")
                    uniqueIdCall = i + 1 - before;
            }
            ASSERT_NE(uniqueIdCall, 0u);
        }
        EXPECT_EQ(Read(std::string(kShown) + "classcls-right.htm").find("op_g") != std::string::npos, failing);
        EXPECT_TRUE(Derived().Publish());
        ExpectFile(std::string(kShown) + "classcls-derived.htm", "family-inherited.htm");
        EndRun();
    }
}

// The realize page names the supplier element when the relation has no supplier class.
TEST_F(ClassifierFamily, RealizePageOfASupplierElement) {
    StartRun(2, FALSE);
    EXPECT_TRUE(Derived().Publish());
    ExpectFile(std::string(kShown) + "realreal-element.htm", "family-realize-full.htm");
}

// Nested classes to any depth from Intermediate on, none at Basic; the state machines of nested
// classes take their steps, which the count holds.
TEST_F(ClassifierFamily, NestedClassesAndTheirSteps) {
    struct Case {
        int level;
        int steps;
        bool nestedPages;
    };
    for (const Case& c : std::vector<Case>{{0, 2, false}, {1, 3, true}, {2, 3, true}}) {
        SCOPED_TRACE(c.level);
        StartRun(c.level, FALSE);
        ElementPublisher& derived = Derived();
        EXPECT_TRUE(derived.Publish());
        EXPECT_EQ(run->GetProgressPosition(), c.steps);
        EXPECT_EQ(derived.GetStepCount(), c.steps);
        for (const char* page : {"classcls-inner.htm", "classcls-innermost.htm", "classcls-plain.htm"})
            EXPECT_EQ(Exists(std::string(kShown) + page), c.nestedPages) << page;
        sectiontests::ExpectBalancedContentsFiles(site.Path());
        sectiontests::ExpectCompletePages(site.Path());
    }
}

// A cancel while a nested class's state machine is announced ends the body; the pages written are
// whole and every block of the contents file is closed.
TEST_F(ClassifierFamily, CancelInANestedClassLeavesTheContentsWhole) {
    StartRun(1, FALSE, "Publishing State Diagram Innermost");
    EXPECT_FALSE(Derived().Publish());
    EXPECT_TRUE(Exists(std::string(kShown) + "classcls-innermost.htm"));
    EXPECT_FALSE(Exists(std::string(kShown) + "classcls-plain.htm"));
    sectiontests::ExpectBalancedContentsFiles(site.Path());
    sectiontests::ExpectCompletePages(site.Path());
}

// A host error in one part of the page: caught where the host may lack the feature (the page goes
// on, and the run counts the error it passed over), passed to the caller elsewhere; the contents
// file stays balanced either way.
TEST_F(ClassifierFamily, HostErrorInEachSection) {
    struct Case {
        const char* id;
        const char* proxy;
        const char* operation;
        bool reachesCaller;
        int steps; // taken at Intermediate
    };
    const std::vector<Case> cases = {
        {"cls-derived", "ClassifierProxy", "GetAttributes", true, 1},
        {"cls-derived", "ClassifierProxy", "GetOperations", true, 1},
        {"cls-derived", "ClassifierProxy", "GetAssociations", true, 1},
        {"cls-derived", "ClassifierProxy", "GetClassDependencies", true, 1},
        {"cls-derived", "ClassifierProxy", "GetGeneralizations", true, 1},
        {"cls-derived", "ClassifierProxy", "GetRealizeRelations", true, 1},
        // the association without a second end: its end is read per association
        {"assoc-half", "AssociationProxy", "GetEnd2", false, 3},
        // the first read of the activity models reaches the caller, the reads after it do not
        {"cls-derived", "ClassifierProxy", "GetAnalysisStateMachines", true, 1},
        {"cls-derived", "ClassifierProxy", "GetAnalysisModel", false, 3},
        {"cls-derived", "ClassifierProxy", "GetStateMachine", false, 2},
        // inside a nested class's body
        {"cls-innermost", "ClassifierProxy", "GetAttributes", true, 2},
        {"cls-innermost", "ClassifierProxy", "GetStateMachine", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.operation);
        host = std::make_unique<simhost::Host>(kViewsFolder / "classifiers.json");
        FailOn(c.id, c.proxy, c.operation);
        StartRun(1, TRUE);
        bool thrown = false;
        try {
            EXPECT_TRUE(Derived().Publish());
        } catch (CException* e) {
            e->Delete();
            thrown = true;
        }
        EXPECT_EQ(thrown, c.reachesCaller);
        EXPECT_EQ(run->HostErrorsPassedOver() > 0, !c.reachesCaller);
        EXPECT_EQ(run->GetProgressPosition(), c.steps);
        sectiontests::ExpectBalancedContentsFiles(site.Path());
        if (!c.reachesCaller)
            sectiontests::ExpectCompletePages(site.Path());
        EndRun();
    }
}

// A classifier's block of its folder's contents is counted like every other block: when its ")"
// cannot be written, the run closes the block all the same.
TEST_F(SampleClassifiers, FolderBlockWhoseCloseCannotBeWrittenIsClosedByTheRun) {
    StartRun(0, FALSE);
    const ElementPublisher& timing = Publisher(PublisherKind::Class, "cls-timing");
    ScriptedUiDriver ui;
    ui.ExpectMessageBox(std::string(LoadResString(IDS_SHARING_VIOLATION)) + "\n\nThe file " + site.Folder() +
                        kControl + "contents.cnt could not be written: Permission denied.");
    {
        const FolderContentsBlock block(timing, "Record\nicon.gif\n\n\n\n");
        SetFileFault(FileOperation::Create, 1);
    }
    CPageFile::CloseOpenBlocks();
    ClearFileFaults();
    EXPECT_THAT(ui.Failures(), ::testing::IsEmpty());
    EXPECT_EQ(Read(std::string(kControl) + "contents.cnt"), "(\nRecord\nicon.gif\n\n\n\n\n)\n");
}

} // namespace
} // namespace viewtests
