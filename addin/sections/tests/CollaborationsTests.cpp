// Role pages, collaborations with their diagrams and interactions, and the role lists of
// interactions.json (see SectionTestAids.h for what is published).
#include "core/PageFile.h"
#include "sections/tests/SectionTestAids.h"
#include "testsupport/ImageMaps.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace sectiontests {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The statuses of a whole run of the collaboration Scene, in order.
const std::vector<std::string> kSceneStatuses = {
    "Publishing Classifier Role a & b",
    "Publishing Classifier Role b",
    "Publishing Classifier Role ",
    "Publishing Association Role link",
    "Publishing Association Role named",
    "Publishing Association Role anon",
    "Publishing Association Role none",
    "Publishing Message send it",
    "Publishing Message call",
    "Publishing Message create",
    "Publishing Message return",
    "Publishing Message reply",
    "Publishing Message async",
    "Publishing Message destroy",
    "Publishing Message stop",
    "Publishing Message local",
    "Publishing Message state",
    "Publishing Message co",
    "Publishing Message stereo",
    "Publishing Message loose",
    "Publishing Interaction Instance a",
    "Publishing Interaction Instance pkg",
    "Publishing Interaction Instance far",
    "Publishing Interaction Instance Environment",
};

// Adds a listing of the output folder to the InteractionsSite fixture. Tests about pages that must
// not appear compare the whole listing, so a stray file fails them just as a missing one does. The
// class Motor and the capsule Belt write their role pages into this folder too, which is why their
// output is read through the same helpers as that of the package Shown.
class Collaborations : public InteractionsSite {
protected:
    // The names of the files of the folder Shown.
    std::set<std::string> ShownFiles() const {
        // directory_iterator promises no order, so the names go into an ordered set; the
        // ElementsAre check on three files below relies on the sorted sequence.
        std::set<std::string> names;
        // directory_iterator throws on a path that does not exist. A run that writes no page may
        // leave no folder behind, so a missing folder counts as an empty one.
        if (std::filesystem::exists(site / kShownFolder)) {
            for (const auto& entry : std::filesystem::directory_iterator(site / kShownFolder))
                names.insert(entry.path().filename().string());
        }
        return names;
    }
};

// ---- Role pages ----

TEST_F(Collaborations, ClassifierRolePageAtFull) {
    StartRun(2);
    Shown().WriteClassifierRolePage(Find("crole-a"));
    ExpectFile(std::string(kShownFolder) + "clrolea & bscenepkg-shown.htm", "role-a-full.htm");
}

// With pictures: the collaboration diagram leads to every role page, the association roles' too.
TEST_F(Collaborations, RolePages) {
    // The arguments are the detail level (0 Basic, 1 Intermediate, 2 Full), the status at which
    // the run is to stop, and the picture setting. The test above leaves out the last two and so
    // runs without pictures.
    StartRun(2, "", 2);
    ElementPublisher& shown = Shown();
    for (const char* role : {"crole-b", "crole-anon"})
        shown.WriteClassifierRolePage(Find(role));
    for (const char* role : {"arole-link", "arole-named", "arole-anon", "arole-none"})
        shown.WriteAssociationRolePage(Find(role));
    // These two roles belong to a class and a capsule, so those publishers write them. The page
    // name joins the prefix, the role, its collaboration and the owner: clrole + driver + drive +
    // cls-motor. The tensioner comes from the capsule's structure, so its name has no
    // collaboration part: clrole + tensioner + cap-belt.
    Publisher(PublisherKind::Class, "cls-motor").WriteClassifierRolePage(Find("crole-driver"));
    Publisher(PublisherKind::Capsule, "cap-belt").WriteClassifierRolePage(Find("role-tensioner"));

    // The pages of the package, the class and the capsule lie in the same folder as the role
    // pages, so these links are bare file names. The link to the association pub in the cases
    // below has to climb two folders first.
    const std::string shownLink = FrameLink("logpkgpkg-shown.htm", "Shown");
    const std::string motorLink = FrameLink("classcls-motor.htm", "Motor");
    const std::string beltLink = FrameLink("capsulecap-belt.htm", "Belt");
    // Builds the table from its first row up to the multiplicity cell: client and supplier as
    // label and value pairs, then the multiplicity on a second row, with kEmptyCell when there is
    // none. The text stops before the second row is closed, so what follows that cell on the page
    // is not compared.
    auto table = [](const std::string& client, const std::string& clientLink, const std::string& supplier,
                    const std::string& supplierLink, const std::string& multiplicity) {
        return "<TR>" + LabelCellOf(client) + ValueCellOf(clientLink) + LabelCellOf(supplier) +
               ValueCellOf(supplierLink) + "</TR><TR>" + LabelCellOf("Multiplicity") +
               (multiplicity.empty() ? kEmptyCell : ValueCellOf(multiplicity));
    };
    const std::string package = "Client&nbsp;Logical&nbsp;Package";
    const std::string classifier = "Supplier&nbsp;classifier";
    const std::string association = "Supplier&nbsp;Association";
    // The client label depends on the owner: a package is a Client Logical Package, a class or
    // capsule a Client Classifier. The supplier is a classifier for classifier roles and an
    // association for association roles. The heading normally opens with the kind of the role; for
    // b the word "active" stands in its place.
    const struct {
        const char* page;
        std::string heading;
        std::string table;
    } cases[] = {
        {"clrolebscenepkg-shown.htm", "active&nbsp;b", table(package, shownLink, classifier, beltLink, "")},
        // An unnamed role: the kind word and a hard blank.
        {"clrolescenepkg-shown~1.htm", "Classifier&nbsp;Role&nbsp;",
         table(package, shownLink, classifier, "Not&nbsp;Defined", "")},
        {"clroledriverdrivecls-motor.htm", "Classifier&nbsp;Role&nbsp;driver",
         table("Client&nbsp;Classifier", motorLink, classifier, FrameLink("classcls-gear.htm", "Gear"), "1")},
        {"clroletensionercap-belt.htm", "Capsule&nbsp;Role&nbsp;tensioner",
         table("Client&nbsp;Classifier", beltLink, classifier, beltLink, "2")},
        // One end on a published capsule: the association's page.
        {"assrolelinkscenepkg-shown.htm", "Association&nbsp;Role&nbsp;link",
         table(package, shownLink, association, FrameLink("../../looseends/assassoc-pub.htm", "pub"), "1")},
        // Both ends unpublished: the association's name, or "Not Defined" without one.
        {"assrolenamedscenepkg-shown.htm", "Association&nbsp;Role&nbsp;named",
         table(package, shownLink, association, "elsewhere", "")},
        {"assroleanonscenepkg-shown.htm", "Association&nbsp;Role&nbsp;anon",
         table(package, shownLink, association, "Not&nbsp;Defined", "")},
        {"assrolenonescenepkg-shown.htm", "Association&nbsp;Role&nbsp;none",
         table(package, shownLink, association, "Not&nbsp;Defined", "")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const std::string page = InShown(c.page);
        EXPECT_THAT(page, HasSubstr(HeadingEnd(c.heading)));
        EXPECT_THAT(page, HasSubstr(c.table));
    }
    ExpectCompletePages(site.Path());
}

// A role page goes into the folder of the package that holds the collaboration. Without such a
// published folder there is no page, whoever publishes the role, and the page path comes back
// empty so that callers can write the bare name instead of a link.
TEST_F(Collaborations, RolesWithoutRoleFolderGetNoPage) {
    StartRun(2, "", 2);
    // The collaboration's package is not published, though its class is.
    Publisher(PublisherKind::Class, "cls-motor").WriteClassifierRolePage(Find("crole-lost"));
    // This role's collaboration lies in an unpublished package as well, but here the publisher is
    // a package that is itself published: the place of the role decides, not that of the
    // publisher.
    Shown().WriteClassifierRolePage(Find("crole-far"));
    // A null role must be passed over without a page, for both kinds of role.
    Shown().WriteClassifierRolePage(nullptr);
    Shown().WriteAssociationRolePage(nullptr);
    EXPECT_THAT(ShownFiles(), IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(site / "logicalview/logpkgpkg-hidden"));
    EXPECT_EQ(std::string(ElementPublisher::ClassifierRolePagePath(Find("crole-lost"))), "");
    // The path is worked out from the element alone: nothing has been written in this run, as the
    // empty listing above shows, yet the path is complete and starts at the site's root. Links can
    // therefore be made before their target page exists.
    EXPECT_EQ(std::string(ElementPublisher::ClassifierRolePagePath(Find("crole-b"))),
              std::string(kShownFolder) + "clrolebscenepkg-shown.htm");
    EXPECT_EQ(std::string(ElementPublisher::AssociationRolePagePath(Find("arole-link"))),
              std::string(kShownFolder) + "assrolelinkscenepkg-shown.htm");
}

// ---- Collaborations ----

TEST_F(Collaborations, APackagesCollaborationWithPictures) {
    StartRun(2, "", 2);
    Shown().PublishCollaboration(Find("collab-scene"));
    // Comparing the whole list fixes the order of the loops as well: classifier roles, association
    // roles, messages, then interaction instances. An additional, missing or moved status fails
    // the test.
    EXPECT_EQ(run->statuses, kSceneStatuses);
    // The diagram's record stands beside the package's records, with the sequence diagram's as
    // its child.
    ExpectFile(std::string(kShownFolder) + "contents.cnt", "collaboration-scene.cnt");
    ExpectFile(std::string(kShownFolder) + "colldcd-scene.htm", "collaboration-scene-full.htm");
    EXPECT_THAT(InShown("sqdsqd-scene.htm"),
                HasSubstr(HeadingEnd("Sequence&nbsp;Diagram:&nbsp;Shown&nbsp;/&nbsp;Scene")));
    // The message loose and the environment are the last entries of their loops in kSceneStatuses,
    // so their pages show that both loops ran to the end.
    for (const char* page : {"msgmsg-loose.htm", "instenv.htm", "colldcd-scene.png", "sqdsqd-scene.png"})
        EXPECT_TRUE(ExistsInShown(page)) << page;
    ExpectCompletePages(site.Path());
}

// The owner's name comes first in the diagram headings, so Motor stands where the package's
// collaboration has Shown. The diagram has a single clickable region.
TEST_F(Collaborations, AClassesCollaborationFormsOneBlockUnderTheClass) {
    StartRun(2, "", 2);
    Publisher(PublisherKind::Class, "cls-motor").PublishCollaboration(Find("collab-drive"));
    ExpectFile(std::string(kShownFolder) + "contents.cnt", "collaboration-drive.cnt");
    EXPECT_THAT(InShown("colldcd-drive.htm"),
                HasSubstr(HeadingEnd("Collaboration&nbsp;Diagram:&nbsp;Motor&nbsp;/&nbsp;Drive")));
    EXPECT_THAT(InShown("sqdsqd-drive.htm"),
                HasSubstr(HeadingEnd("Sequence&nbsp;Diagram:&nbsp;Motor&nbsp;/&nbsp;Drive")));
    EXPECT_THAT(testsupport::MapAreasOf(InShown("colldcd-drive.htm")), testing::SizeIs(1));
}

// The class is published, so the diagram, its picture and its record are still written. The role
// has no page to lead to, so the picture must have no clickable region either; a region here would
// be a dead link.
TEST_F(Collaborations, ACollaborationWhosePackageIsNotPublishedHasNoRolePagesNorRegions) {
    StartRun(2, "", 2);
    Publisher(PublisherKind::Class, "cls-motor").PublishCollaboration(Find("collab-lost"));
    EXPECT_THAT(ShownFiles(), ElementsAre("colldcd-lost.htm", "colldcd-lost.png", "contents.cnt"));
    EXPECT_THAT(testsupport::MapAreasOf(InShown("colldcd-lost.htm")), IsEmpty());
}

// Without pictures only the package's role list leads to role pages: the classifier roles' pages
// alone are written, from Intermediate on; at Basic, where no list is written, none.
TEST_F(Collaborations, WithoutPicturesOnlyTheListedRolePages) {
    // The unnamed role contributes nothing between the prefix and the collaboration name, and its
    // page carries the suffix ~1.
    const std::set<std::string> classifierRoles = {"clrolea & bscenepkg-shown.htm",
                                                   "clrolebscenepkg-shown.htm", "clrolescenepkg-shown~1.htm"};
    for (int detail : {0, 1, 2}) {
        SCOPED_TRACE(detail);
        StartRun(detail);
        Shown().PublishCollaboration(Find("collab-scene"));
        EXPECT_EQ(ShownFiles(), detail > 0 ? classifierRoles : std::set<std::string>{});
    }
}

// A collaboration without a diagram, with pictures: the pages of its listed classifier roles
// alone, no record and no pages of its interactions.
TEST_F(Collaborations, WithoutADiagramOnlyTheListedRolePages) {
    // The host takes the answer as JSON text, so this makes GetCollaborationDiagram return null
    // for the collaboration. It is set before the run starts.
    host->SetProperty("collab-scene", "GetCollaborationDiagram", "null");
    StartRun(2, "", 2);
    Shown().PublishCollaboration(Find("collab-scene"));
    EXPECT_EQ(ShownFiles(),
              (std::set<std::string>{"clrolea & bscenepkg-shown.htm", "clrolebscenepkg-shown.htm",
                                     "clrolescenepkg-shown~1.htm"}));
    // The first seven statuses are the three classifier roles and the four association roles. The
    // association loop thus still posts its statuses although it writes no page, while messages
    // and instances are not reached at all.
    EXPECT_EQ(run->statuses, std::vector<std::string>(kSceneStatuses.begin(), kSceneStatuses.begin() + 7));
}

// A status is posted before its page is written, and the answer to it ends the loop. The page
// named by the stopping status is therefore missing, and each later loop posts one status, learns
// of the stop and ends without a page.
TEST_F(Collaborations, AStopEndsTheLoopItIsInAndTheRestIsWritten) {
    struct Case {
        const char* stopAt;
        std::vector<std::string> after; // the statuses posted after the stop: each later loop's first
        std::vector<std::string> written;
        std::vector<std::string> notWritten;
    };
    // Stopping at the role b, for example, leaves the page of a & b, written before it, and then
    // yields one status each from the association roles, messages and instances. Stopping among
    // the instances, the last loop, leaves no status to follow.
    const Case cases[] = {
        {"Publishing Classifier Role b",
         {"Publishing Association Role link", "Publishing Message send it",
          "Publishing Interaction Instance a"},
         {"clrolea & bscenepkg-shown.htm"},
         {"clrolebscenepkg-shown.htm", "clrolescenepkg-shown~1.htm", "assrolelinkscenepkg-shown.htm",
          "msgmsg-send.htm", "instinst-a.htm"}},
        {"Publishing Association Role named",
         {"Publishing Message send it", "Publishing Interaction Instance a"},
         {"clrolescenepkg-shown~1.htm", "assrolelinkscenepkg-shown.htm"},
         {"assrolenamedscenepkg-shown.htm", "assrolenonescenepkg-shown.htm", "msgmsg-send.htm"}},
        {"Publishing Message call",
         {"Publishing Interaction Instance a"},
         {"assrolenonescenepkg-shown.htm", "msgmsg-send.htm"},
         {"msgmsg-call.htm", "instinst-a.htm"}},
        {"Publishing Interaction Instance pkg",
         {},
         {"msgmsg-loose.htm", "instinst-a.htm"},
         {"instinst-pkg.htm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAt);
        StartRun(2, c.stopAt, 2);
        Shown().PublishCollaboration(Find("collab-scene"));
        const auto stop = std::find(run->statuses.begin(), run->statuses.end(), c.stopAt);
        // The search must have succeeded before stop + 1 is formed below, because stepping past
        // the end iterator is undefined; hence an assertion that leaves the test.
        ASSERT_NE(stop, run->statuses.end());
        EXPECT_EQ(std::vector<std::string>(stop + 1, run->statuses.end()), c.after);
        for (const std::string& page : c.written)
            EXPECT_TRUE(ExistsInShown(page)) << page;
        for (const std::string& page : c.notWritten)
            EXPECT_FALSE(ExistsInShown(page)) << page;
        // The diagrams and their records are written whatever loop was stopped.
        EXPECT_TRUE(ExistsInShown("colldcd-scene.htm"));
        EXPECT_TRUE(ExistsInShown("sqdsqd-scene.htm"));
        ExpectFile(std::string(kShownFolder) + "contents.cnt", "collaboration-scene.cnt");
        ExpectBalancedContentsFiles(site.Path());
        ExpectCompletePages(site.Path());
    }
}

// ---- Role lists ----

TEST_F(Collaborations, RoleSections) {
    StartRun(2);
    // Builds a complete one-row table: the title's label cell, then one value cell for each role.
    // Several collaborations give several such tables in sequence, as for Motor, whose expected
    // text is two rows joined.
    auto row = [](const std::string& title, const std::vector<std::string>& items) {
        std::string cells = LabelCellOf(title);
        for (const std::string& item : items)
            cells += ValueCellOf(item);
        return kTableOpenLine + "<TR>" + cells + "</TR>\n" + kTableCloseLine;
    };
    // Each text is the entire output for the element, so an empty one means that not even an empty
    // table is written. In the links the file name is escaped: the blank becomes %20 and the
    // ampersand &amp;, while the displayed name uses hard blanks.
    const struct {
        const char* element;
        std::string written;
    } cases[] = {
        {"pkg-shown", row("Roles&nbsp;for&nbsp;Scene",
                          {FrameLink("clrolea%20&amp;%20bscenepkg-shown.htm", "a&nbsp;&amp;&nbsp;b"),
                           FrameLink("clrolebscenepkg-shown.htm", "b"),
                           FrameLink("clrolescenepkg-shown~1.htm", "Not&nbsp;Named")})},
        // A role without role folder stands by its name.
        {"cls-motor",
         row("Roles&nbsp;for&nbsp;Drive", {FrameLink("clroledriverdrivecls-motor.htm", "driver")}) +
             row("Roles&nbsp;for&nbsp;Lost", {"lost"})},
        {"uc-run", row("Roles&nbsp;for&nbsp;Usage", {FrameLink("clroleuserusageuc-run.htm", "user")})},
        {"cap-belt", row("Capsule&nbsp;Roles", {FrameLink("clroletensionercap-belt.htm", "tensioner")})},
        {"pkg-hidden", row("Roles&nbsp;for&nbsp;Far&nbsp;Away", {"far"})},
        // No collaborations, a structure without roles, an element of another kind.
        {"cls-gear", ""},
        {"cap-bare", ""},
        {"crole-a", ""},
    };
    const ElementPublisher& shown = Shown();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        CPageFile page;
        // The page is opened under the package's own path, which makes the expected links bare
        // file names. Each round has its own page object, so no text of one element reaches the
        // next comparison.
        shown.OpenPageFile(page, shown.GetPageStem() + ".htm", FALSE);
        shown.WriteRolesSection(page, Find(c.element));
        EXPECT_EQ(Written(page), c.written);
        page.Reset();
    }
    CPageFile page;
    // A null element must write nothing; this page has not even been opened.
    shown.WriteRolesSection(page, nullptr);
    EXPECT_EQ(Written(page), "");

    // Linked from the page being written, wherever it lies.
    CPageFile elsewhere;
    // From looseends/x.htm the link goes up one folder to the site's root and down again into
    // logicalview/logpkgpkg-shown, so the path of the open page, not that of the publisher,
    // decides its form.
    shown.OpenPageFile(elsewhere, "looseends/x.htm", FALSE);
    shown.WriteRolesSection(elsewhere, Find("cap-belt"));
    EXPECT_THAT(
        Written(elsewhere),
        HasSubstr(FrameLink("../logicalview/logpkgpkg-shown/clroletensionercap-belt.htm", "tensioner")));
    elsewhere.Reset();
}

} // namespace
} // namespace sectiontests
