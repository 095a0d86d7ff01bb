// Links to elements and relations, and the pages of component dependencies, class dependencies and
// generalizations, over the fixture model (see SectionTestAids.h for what is published).
#include "core/HostCollections.h"
#include "core/PageFile.h"
#include "sections/tests/SectionTestAids.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sectiontests {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Adds nothing to MembersSite; it only gives these tests a suite of their own.
class RelationLinks : public MembersSite {};

// Links from the page of the class Motor, in "logicalview/logpkgpkg-shown/".
TEST_F(RelationLinks, ElementLinksByKind) {
    StartRun(2);
    const ElementPublisher& motor = Publisher(PublisherKind::Class, "cls-motor");
    // Each kind follows one pattern: a link when the element is published, its plain name when it
    // is not, and for a null element "None". Paths are worked out from the folder given, so App is
    // reached through "../../componentview/" from Motor's page but by its bare file name from
    // "componentview/cpkgcpkg-fw/". A null or an empty folder both stand for the publisher's own.
    ExpectTexts({
        {"published component", motor.ComponentLink(Find("comp-app"), nullptr),
         FrameLink("../../componentview/cpkgcpkg-fw/compcomp-app.htm", "App")},
        {"component from a given folder", motor.ComponentLink(Find("comp-app"), "componentview/cpkgcpkg-fw/"),
         FrameLink("compcomp-app.htm", "App")},
        {"empty folder is the own folder", motor.ComponentLink(Find("comp-driver"), ""),
         FrameLink("../../componentview/cpkgcpkg-fw/compcomp-driver.htm", "Driver")},
        {"unpublished component", motor.ComponentLink(Find("comp-rts"), nullptr), "Run&nbsp;Time"},
        {"no component", motor.ComponentLink(nullptr, nullptr), "None"},
        {"published component package", motor.ComponentPackageLink(Find("cpkg-fw"), nullptr),
         FrameLink("../../componentview/cpkgcpkg-fw/cpkgcpkg-fw.htm", "Firmware")},
        {"unpublished component package", motor.ComponentPackageLink(Find("cpkg-libs"), nullptr), "Libs"},
        {"published logical package", motor.LogicalPackageLink(Find("pkg-shown"), nullptr),
         FrameLink("logpkgpkg-shown.htm", "Shown")},
        {"unpublished logical package", motor.LogicalPackageLink(Find("pkg-hidden"), nullptr), "Hidden"},
        {"unmapped root package", motor.LogicalPackageLink(Find("lv"), nullptr), "Logical&nbsp;View"},
        {"no logical package", motor.LogicalPackageLink(nullptr, ""), "None"},
        {"published processor", motor.ProcessorLink(Find("proc-board")),
         FrameLink("../../deploymentview/prorproc-board.htm", "Board")},
        {"unpublished processor", motor.ProcessorLink(Find("proc-spare")), "Spare&nbsp;Board"},
        {"published device", motor.DeviceLink(Find("dev-head")),
         FrameLink("../../deploymentview/devdev-head.htm", "Lamp&nbsp;Head")},
        {"unpublished device", motor.DeviceLink(Find("dev-spare")), "Spare&nbsp;Head"},
        {"no device", motor.DeviceLink(nullptr), "None"},
    });
}

// A relation is linked, by its own name, when its page is written: its client is published and,
// for the relations whose pages need both ends, its supplier is there too.
TEST_F(RelationLinks, RelationLinksByKind) {
    StartRun(2);
    const ElementPublisher& motor = Publisher(PublisherKind::Class, "cls-motor");
    // The kinds differ in what they need. Without a supplier, a component or package dependency
    // stands by its plain name, as "cdep-dangling" does, while a class dependency is still linked,
    // as "dep-nosupplier" is, because its page can be written with one end. The client must be
    // published in each case and also be of a fitting kind: "cdep-odd" belongs to a package and
    // gets no link. An unnamed relation reads "Not Named", and a null one "None".
    ExpectTexts({
        {"component dependency of a published component", motor.ComponentDependencyLink(Find("cdep-drives")),
         FrameLink("../../componentview/cpkgcpkg-fw/depcdep-drives.htm", "drives")},
        {"component dependency of an unpublished component",
         motor.ComponentDependencyLink(Find("cdep-calls")), "calls"},
        {"component dependency without supplier", motor.ComponentDependencyLink(Find("cdep-dangling")),
         "dangling"},
        {"unnamed component dependency of a class", motor.ComponentDependencyLink(Find("cdep-class")),
         FrameLink("depcdep-class.htm", "Not&nbsp;Named")},
        {"component dependency of a package", motor.ComponentDependencyLink(Find("cdep-odd")), "odd"},
        {"no component dependency", motor.ComponentDependencyLink(nullptr), "None"},
        {"class dependency of a published class", motor.ClassDependencyLink(Find("dep-reads")),
         FrameLink("clsdepdep-reads.htm", "reads")},
        {"class dependency of a use case", motor.ClassDependencyLink(Find("dep-uc")),
         FrameLink("clsdepdep-uc.htm", "needs")},
        {"class dependency without supplier", motor.ClassDependencyLink(Find("dep-nosupplier")),
         FrameLink("clsdepdep-nosupplier.htm", "Not&nbsp;Named")},
        {"class dependency of an unpublished class", motor.ClassDependencyLink(Find("dep-hidden")), "hides"},
        {"class dependency without client", motor.ClassDependencyLink(Find("dep-noclient")), "adrift"},
        {"no class dependency", motor.ClassDependencyLink(nullptr), "None"},
        {"generalization", motor.GeneralizationLink(Find("gen-motor-gear")),
         FrameLink("gengen-motor-gear.htm", "Not&nbsp;Named")},
        {"generalization without unique id (a name of its own)", motor.GeneralizationLink(Find("gen-noid")),
         FrameLink("gen~1.htm", "plain")},
        {"generalization of a use case", motor.GeneralizationLink(Find("gen-uc")),
         FrameLink("gengen-uc.htm", "refines")},
        {"package dependency of a published package", motor.PackageDependencyLink(Find("pdep-uses")),
         FrameLink("deppdep-uses.htm", "uses")},
        {"package dependency without supplier", motor.PackageDependencyLink(Find("pdep-dangling")),
         "dangling"},
        {"package dependency without client", motor.PackageDependencyLink(Find("pdep-orphan")), "orphan"},
        {"package dependency of an unpublished package", motor.PackageDependencyLink(Find("pdep-back")),
         "back"},
        {"no package dependency", motor.PackageDependencyLink(nullptr), "None"},
    });
}

// Association pages lie in "looseends/" whichever classifier they belong to, and one published end
// is enough for a link. The folder argument has no effect, as "ignored/" shows. With both ends
// present but unpublished the name stands alone. The placeholder for a null association, a missing
// end or a missing name is "Not Defined", unlike the "None" of the other relations.
TEST_F(RelationLinks, AssociationLinks) {
    StartRun(2);
    const ElementPublisher& motor = Publisher(PublisherKind::Class, "cls-motor");
    ExpectTexts({
        {"first end published", motor.BaseAssociationLink(Find("assoc-drives"), "ignored/"),
         FrameLink("../../looseends/assassoc-drives.htm", "drives")},
        {"second end published", motor.BaseAssociationLink(Find("assoc-watches"), nullptr),
         FrameLink("../../looseends/assassoc-watches.htm", "watches")},
        {"use case end published", motor.BaseAssociationLink(Find("assoc-actor"), nullptr),
         FrameLink("../../looseends/assassoc-actor.htm", "starts")},
        {"no end published", motor.BaseAssociationLink(Find("assoc-recalibrates"), nullptr), "recalibrates"},
        {"no end published, no name", motor.BaseAssociationLink(Find("assoc-anon"), nullptr),
         "Not&nbsp;Defined"},
        {"an end missing", motor.BaseAssociationLink(Find("assoc-half"), nullptr), "Not&nbsp;Defined"},
        {"no association", motor.BaseAssociationLink(nullptr, nullptr), "Not&nbsp;Defined"},
    });
}

TEST_F(RelationLinks, AssociationListLinksTheAssociationsWhosePagesAreWritten) {
    StartRun(2);
    const ElementPublisher& motor = Publisher(PublisherKind::Class, "cls-motor");
    CPageFile page;
    // The list is read from the host, so the order of the cells expected below is the order in
    // which Motor's associations come.
    motor.WriteAssociationList(page, ReadList<&ClassifierProxy::GetAssociations>(Find("cls-motor")), "My Associations",
                               "");
    // A row has four cells and the label takes the first of them, which leaves three associations
    // for the first row. The fourth opens a second row, and three empty cells fill that row up:
    // one label, four values and three fillers make the eight cells of two rows. An association
    // without a link, such as "half", still takes its cell.
    EXPECT_EQ(Written(page), kTableOpenLine + "<TR>" + LabelCellOf("My&nbsp;Associations") +
                                 ValueCellOf(FrameLink("../../looseends/assassoc-drives.htm", "drives")) +
                                 ValueCellOf(FrameLink("../../looseends/assassoc-watches.htm", "watches")) +
                                 ValueCellOf("half") + "</TR>\n<TR>" +
                                 ValueCellOf(FrameLink("../../looseends/assassoc-foreign.htm", "carries")) +
                                 kEmptyCell + kEmptyCell + kEmptyCell + "</TR>\n" + kTableCloseLine);

    CPageFile empty;
    // With nothing to list, no label and no table tags are written either, so a caller need not
    // test for an empty list first.
    motor.WriteAssociationList(empty, ReadList<&ClassifierProxy::GetAttributes>(Find("cls-gear")), "Nothing",
                               nullptr);
    EXPECT_EQ(Written(empty), "");
}

// ---- Component dependency pages ----

TEST_F(RelationLinks, ComponentDependencyPageAtEachLevel) {
    // Each level has an expected page of its own, since the detail level changes what the same
    // dependency shows.
    for (const auto& [level, expected] : {std::pair{0, "component-dependency-basic.htm"},
                                          std::pair{1, "component-dependency-intermediate.htm"},
                                          std::pair{2, "component-dependency-full.htm"}}) {
        StartRun(level);
        Publisher(PublisherKind::ComponentPackage, "cpkg-fw")
            .WriteComponentDependencyPage(Find("cdep-drives"));
        // The path is the same at each level, so every pass must write the page anew for the
        // comparison to tell the levels apart.
        ExpectFile("componentview/cpkgcpkg-fw/depcdep-drives.htm", expected);
    }
}

TEST_F(RelationLinks, ComponentDependencyPagesLieInTheClientsFolder) {
    StartRun(2);
    // One publisher writes all the pages below, yet "cdep-class" ends up under "logicalview/". The
    // folder follows from the relation's client, not from the publisher that is asked.
    const ElementPublisher& firmware = Publisher(PublisherKind::ComponentPackage, "cpkg-fw");
    for (const char* id :
         {"cdep-needs", "cdep-class", "cdep-tosensor", "cdep-calls", "cdep-dangling", "cdep-odd"})
        firmware.WriteComponentDependencyPage(Find(id));
    // Between two classes of one language the settings of that language show.
    ExpectFile("logicalview/logpkgpkg-shown/depcdep-class.htm", "component-dependency-classes.htm");
    // A package supplier; a class supplier of another language filters by no language.
    ExpectFile("componentview/cpkgcpkg-fw/depcdep-needs.htm", "component-dependency-package.htm");
    EXPECT_THAT(Read("componentview/cpkgcpkg-fw/depcdep-tosensor.htm"), Not(HasSubstr("Property")));
    // The client's package is not published: the page is still written, in its folder.
    EXPECT_TRUE(Exists("componentview/cpkgcpkg-libs/depcdep-calls.htm"));
    // Without supplier, or with a client of another kind, there is no page.
    EXPECT_FALSE(Exists("componentview/cpkgcpkg-fw/depcdep-dangling.htm"));
    // This is where the page would lie if the package Shown were accepted as a client.
    EXPECT_FALSE(Exists("logicalview/logpkgpkg-shown/depcdep-odd.htm"));
    // An empty path is the sign that a relation has no page. It goes with the cases above in which
    // no file appeared, and a null dependency gives it too.
    EXPECT_EQ(firmware.ComponentDependencyPagePath(Find("cdep-odd")), "");
    EXPECT_EQ(firmware.ComponentDependencyPagePath(Find("cdep-dangling")), "");
    EXPECT_EQ(firmware.ComponentDependencyPagePath(nullptr), "");
    // Page paths start at the root of the site, unlike links: the firmware publisher, whose own
    // folder is under "componentview/", gets this one without any step up.
    EXPECT_EQ(firmware.PackageDependencyPagePath(Find("pdep-uses")),
              "logicalview/logpkgpkg-shown/deppdep-uses.htm");
    // The folder comes from the client package, so without a client there is no path to give.
    EXPECT_EQ(firmware.PackageDependencyPagePath(Find("pdep-orphan")), "");
}

// ---- Class dependency and generalization pages ----

TEST_F(RelationLinks, ClassDependencyPageAtEachLevel) {
    // The same dependency is written at levels 0, 1 and 2, each time against the expected page for
    // that level.
    for (const auto& [level, expected] :
         {std::pair{0, "class-dependency-basic.htm"}, std::pair{1, "class-dependency-intermediate.htm"},
          std::pair{2, "class-dependency-full.htm"}}) {
        StartRun(level);
        Publisher(PublisherKind::Class, "cls-motor").WriteClassDependencyPage(Find("dep-reads"));
        // The file name joins the prefix "clsdep" and the id "dep-reads", hence the doubled "dep".
        ExpectFile("logicalview/logpkgpkg-shown/clsdepdep-reads.htm", expected);
    }
}

// Two cases at full detail in which the two ends do not match up: classes of different languages,
// and a dependency with its supplier missing. Neither keeps the page from being written, whereas a
// component dependency without supplier gets no page at all.
TEST_F(RelationLinks, ClassDependencyPageEdges) {
    StartRun(2);
    const ElementPublisher& motor = Publisher(PublisherKind::Class, "cls-motor");
    motor.WriteClassDependencyPage(Find("dep-sees"));
    motor.WriteClassDependencyPage(Find("dep-nosupplier"));
    // Between classes of different languages the settings are filtered by no language.
    ExpectFile("logicalview/logpkgpkg-shown/clsdepdep-sees.htm", "class-dependency-languages.htm");
    // Without supplier: "Not Defined" stands for it.
    ExpectFile("logicalview/logpkgpkg-shown/clsdepdep-nosupplier.htm", "class-dependency-no-supplier.htm");
}

// Covers a generalization with a unique id, whose page is named "gen" plus that id, and one
// without.
TEST_F(RelationLinks, GeneralizationPages) {
    StartRun(2);
    const ElementPublisher& motor = Publisher(PublisherKind::Class, "cls-motor");
    motor.WriteGeneralizationPage(Find("gen-motor-gear"));
    // Lacking an id, this one gets a made-up name, gen~1.htm. RelationLinksByKind expects the same
    // name in the link, and the two must agree or the link would lead nowhere.
    motor.WriteGeneralizationPage(Find("gen-noid"));
    ExpectFile("logicalview/logpkgpkg-shown/gengen-motor-gear.htm", "generalization-full.htm");
    ExpectFile("logicalview/logpkgpkg-shown/gen~1.htm", "generalization-no-id.htm");
}

} // namespace
} // namespace sectiontests
