// Message, instance and sequence-diagram pages of the interactions of interactions.json (see
// SectionTestAids.h for what is published), written by the package Shown and by the classifiers
// that own the other interactions.
#include "core/HostCollections.h"
#include "core/PageFile.h"
#include "sections/tests/SectionTestAids.h"
#include "testsupport/ImageMaps.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace sectiontests {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Lets a test name an interaction by its id and hand its messages or instances to a publisher of
// its choice. Both helpers read the list anew from the host model and leave the run alone, so
// StartRun has to come first.
class Interactions : public InteractionsSite {
protected:
    void PublishMessages(const ElementPublisher& publisher, const char* interaction) {
        publisher.PublishMessagePages(ReadList<&InteractionProxy::GetMessages>(Find(interaction)));
    }
    // A null collaboration stands for an interaction that has none to offer, such as those of
    // capsules and protocols in the tests below; the id is looked up only when one is given.
    void PublishInstances(const ElementPublisher& publisher, const char* interaction,
                          const char* collaboration) {
        publisher.PublishInstancePages(ReadList<&InteractionProxy::GetInstances>(Find(interaction)),
                                       collaboration ? Find(collaboration) : nullptr);
    }
};

// ---- Message pages ----

TEST_F(Interactions, MessagePageAtFull) {
    StartRun(2);
    PublishMessages(Shown(), "int-scene");
    ExpectFile(std::string(kShownFolder) + "msgmsg-send.htm", "message-send-full.htm");
}

// Runs at Basic, since the heading is part of the page at every level. The word comes from the
// action: a send action is also told apart as synchronous or asynchronous, and a message without
// action is plainly a Message.
TEST_F(Interactions, MessagesAreHeadedByTheKindOfTheirAction) {
    StartRun(0);
    PublishMessages(Shown(), "int-scene");
    // Two entries are easy to misread. The message stop has a terminate action but is headed
    // Destroy like a destroy action, and for the message stereo the word "signal" replaces the
    // kind altogether.
    const std::pair<const char*, const char*> cases[] = {
        {"msg-send", "Synchronous&nbsp;Send&nbsp;Message&nbsp;send&nbsp;it"},
        {"msg-async", "Asynchronous&nbsp;Send&nbsp;Message&nbsp;async"},
        {"msg-call", "Call&nbsp;Message&nbsp;call"},
        {"msg-create", "Create&nbsp;Message&nbsp;create"},
        {"msg-return", "Return&nbsp;Message&nbsp;return"},
        {"msg-reply", "Reply&nbsp;Message&nbsp;reply"},
        {"msg-destroy", "Destroy&nbsp;Message&nbsp;destroy"},
        {"msg-stop", "Destroy&nbsp;Message&nbsp;stop"},
        {"msg-local", "Local&nbsp;Action&nbsp;local"},
        {"msg-state", "Local&nbsp;State&nbsp;state"},
        {"msg-co", "Coregion&nbsp;co"},
        {"msg-stereo", "signal&nbsp;stereo"},
        {"msg-loose", "Message&nbsp;loose"},
    };
    // The page name puts the prefix msg before the id, which itself begins with msg-: the id
    // msg-send gives msgmsg-send.htm.
    for (const auto& [id, heading] : cases)
        EXPECT_THAT(InShown("msg" + std::string(id) + ".htm"), HasSubstr(HeadingEnd(heading))) << id;
}

TEST_F(Interactions, MessageDetailsByLevel) {
    // At Basic the heading and the documentation; from Intermediate the action's details and
    // settings; at Full the sender, receiver and activator.
    const std::string head = [] {
        // The page head is produced by the publisher's own function into a page that is not
        // opened, so the complete comparison at Basic need not repeat the head's text here.
        CPageFile file;
        ElementPublisher::WritePageHead(file);
        return Written(file);
    }();
    for (const int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        StartRun(level);
        PublishMessages(Shown(), "int-scene");
        const std::string page = InShown("msgmsg-send.htm");
        // Only Basic is compared as a whole page, which proves that nothing but heading and
        // documentation is there. The expected text also shows that angle brackets in the
        // documentation are escaped.
        if (level == 0) {
            EXPECT_EQ(page, head + "<p><font FACE=\"Verdana, Arial, Helvetica, Geneva, sans-serif\" SIZE=3>" +
                                HeadingEnd("Synchronous&nbsp;Send&nbsp;Message&nbsp;send&nbsp;it") + "\n" +
                                kSmall + "<b>Documentation</b></font><BR>" + kSmall +
                                "Sends &lt;it&gt;.</font><BR><BR>\n</body>\n</html>\n");
        }
        EXPECT_EQ(page.find("Delivery&nbsp;Time") != std::string::npos, level > 0);
        EXPECT_EQ(page.find("Property Settings") != std::string::npos, level > 0);
        // The closing tag is part of the search on purpose: from Intermediate on the action's
        // details contain the label Sender Port, which a search for the bare word would also find.
        EXPECT_EQ(page.find("Sender</b>") != std::string::npos, level > 1);
    }
}

// Intermediate is the lowest level that writes action details, so the cells are checked without
// the sender, receiver and activator that Full adds.
TEST_F(Interactions, ActionDetails) {
    StartRun(1);
    PublishMessages(Shown(), "int-scene");
    // Each fragment in shown may stand anywhere on the page, but the cells joined within one
    // fragment must be adjacent and in that order. The fragments in notShown must not occur at
    // all.
    struct Case {
        const char* id;
        std::vector<std::string> shown;
        std::vector<std::string> notShown;
    };
    const std::string argument = kSmall + "<b>Argument</b></font><BR>" + kSmall;
    // A table row holds two label and value pairs, and a missing second pair is filled with two
    // empty cells, as for return. Recurrence has three: its own value is empty, then comes the
    // filler pair. For stop the fragment spans the table from opening to closing line, so no
    // further row can hide in it; the opening line loses its last character because the row
    // follows directly.
    const Case cases[] = {
        {"msg-call",
         {LabelCellOf("Operation") + ValueCellOf("spin(int)") + LabelCellOf("Time") + ValueCellOf("t1"),
          argument + "90</font>"},
         {}},
        {"msg-create",
         {LabelCellOf("Operation") + ValueCellOf("Belt()") + LabelCellOf("Time") + ValueCellOf("t2")},
         {"Argument"}},
        {"msg-return",
         {LabelCellOf("Time") + ValueCellOf("t3") + kEmptyCell + kEmptyCell, argument + "42</font>"},
         {}},
        {"msg-reply",
         {LabelCellOf("Signal") + ValueCellOf("ack") + LabelCellOf("Time") + ValueCellOf("t4")},
         {}},
        {"msg-destroy", {LabelCellOf("Time") + ValueCellOf("t5")}, {}},
        // A terminate action shows its time and arguments only.
        {"msg-stop",
         {kTableOpenLine.substr(0, kTableOpenLine.size() - 1) + "<TR>" + LabelCellOf("Time") +
              ValueCellOf("t6") + kEmptyCell + kEmptyCell + "</TR>" + kTableCloseLine,
          argument + "now</font>"},
         {"Operation", "Signal", "Delivery"}},
        {"msg-local",
         {LabelCellOf("Time") + ValueCellOf("t7"), kSmall + "<b>Code</b></font><BR>" + kSmall + "log(x);"},
         {}},
        {"msg-state", {LabelCellOf("Time") + ValueCellOf("t8")}, {}},
        // The empty argument is left out; an argument's text is escaped.
        {"msg-send",
         {LabelCellOf("Time") + ValueCellOf("t0") + LabelCellOf("Delivery&nbsp;Time") +
              ValueCellOf("5&nbsp;ms"),
          LabelCellOf("Sender&nbsp;Port") + ValueCellOf("out") + LabelCellOf("Receiver&nbsp;Port") +
              ValueCellOf("in"),
          LabelCellOf("Signal") + ValueCellOf("go") + LabelCellOf("Target") + ValueCellOf("pkg"),
          LabelCellOf("Recurrence") + kEmptyCell + kEmptyCell + kEmptyCell,
          argument + "Red</font><BR><BR>\n" + argument + "a &lt; b</font>"},
         {}},
        // No action: no details, no settings.
        {"msg-loose", {}, {"<TABLE", "Property"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string page = InShown("msg" + std::string(c.id) + ".htm");
        for (const std::string& text : c.shown)
            EXPECT_THAT(page, HasSubstr(text));
        for (const std::string& text : c.notShown)
            EXPECT_THAT(page, Not(HasSubstr(text)));
    }
    // Only the settings of the tools for the interaction's language: none for a collaboration's.
    EXPECT_THAT(InShown("msgmsg-send.htm"), HasSubstr("Trace"));
    // The absence of Inline means something only together with the check on the protocol's message
    // below, where the same setting does appear because that interaction's language calls for it.
    EXPECT_THAT(InShown("msgmsg-send.htm"), Not(HasSubstr("Inline")));
    // The protocol's message page is read from the folder of Shown as well.
    const ElementPublisher& bus = Publisher(PublisherKind::Protocol, "prot-bus");
    PublishMessages(bus, "int-ping");
    EXPECT_THAT(InShown("msgmsg-ping.htm"), HasSubstr("Inline"));
}

// The row is matched up to its closing tag, so a message listed twice would break the match. The
// order is also fixed: call stands before send it, although send it is published first.
TEST_F(Interactions, ACoregionListsEachContainedMessageOnce) {
    StartRun(1);
    PublishMessages(Shown(), "int-scene");
    EXPECT_THAT(InShown("msgmsg-co.htm"),
                HasSubstr(kTableOpenLine + "<TR>" + LabelCellOf("Contained&nbsp;Messages") +
                          ValueCellOf(FrameLink("msgmsg-call.htm", "call")) +
                          ValueCellOf(FrameLink("msgmsg-send.htm", "send&nbsp;it")) + "</TR>\n" +
                          kTableCloseLine));
}

TEST_F(Interactions, MissingEndsAndActivatorAreNotAssigned) {
    // Sender, receiver and activator are written at Full only, so a lower level would have nothing
    // to check.
    StartRun(2);
    PublishMessages(Shown(), "int-scene");
    const std::string notAssigned = ValueCellOf("Not&nbsp;assigned");
    EXPECT_THAT(InShown("msgmsg-loose.htm"),
                HasSubstr(LabelCellOf("Sender") + notAssigned + LabelCellOf("Receiver") + notAssigned +
                          "</TR><TR>" + LabelCellOf("Activator") + notAssigned));
    // This message has a sender but no receiver, so the two ends are judged separately. The sender
    // is linked although no instance page has been written in this run: the link is made from the
    // instance, not from an existing file.
    PublishMessages(Publisher(PublisherKind::Protocol, "prot-bus"), "int-ping");
    EXPECT_THAT(InShown("msgmsg-ping.htm"),
                HasSubstr(LabelCellOf("Sender") + ValueCellOf(FrameLink("instinst-host.htm", "host")) +
                          LabelCellOf("Receiver") + notAssigned));
    ExpectCompletePages(site.Path());
}

// ---- Instance pages ----

// With pictures, where the sequence diagram leads to the instance pages and the collaboration
// diagram to the role pages they link.
TEST_F(Interactions, InstancePageAtFull) {
    StartRun(2, "", 2);
    PublishInstances(Shown(), "int-scene", "collab-scene");
    ExpectFile(std::string(kShownFolder) + "instinst-a.htm", "instance-a-full.htm");
}

// With pictures, and from Intermediate on, where the capsule's role list leads to the page of a
// role its structure diagram does not show.
TEST_F(Interactions, WhatAnInstanceStandsFor) {
    // Each interaction is published by its owner's publisher, because the owner decides what an
    // instance without a role stands for: the package, class, use case, capsule or protocol
    // itself.
    StartRun(1, "", 2);
    PublishInstances(Shown(), "int-scene", "collab-scene");
    PublishInstances(Publisher(PublisherKind::Class, "cls-motor"), "int-drive", "collab-drive");
    PublishInstances(Publisher(PublisherKind::UseCase, "uc-run"), "int-usage", "collab-usage");
    PublishInstances(Publisher(PublisherKind::Capsule, "cap-belt"), "int-belt", nullptr);
    PublishInstances(Publisher(PublisherKind::Protocol, "prot-bus"), "int-ping", nullptr);
    PublishInstances(Publisher(PublisherKind::Protocol, "prot-bus"), "int-orphan", nullptr);
    PublishInstances(Publisher(PublisherKind::Protocol, "prot-bus"), "int-ownerless", nullptr);
    // The language is given twice because heading and cell differ. A class shows {C++} in the
    // heading and C++ in the cell. The use case shows {Analysis} in the heading but has an empty
    // cell, and roles, packages and unresolved owners have no language in the heading and a hard
    // blank in the cell.
    struct Case {
        const char* id;
        std::string label;
        std::string link;
        std::string language; // as the heading ends it
        std::string languageCell;
    };
    // A role takes precedence over the owner: in the collaboration of Motor the instance driver is
    // shown by its role, while the instance motor, in the same interaction, falls back to the
    // class. When no owner can be found either, the cell and the heading say None, still under a
    // kind label.
    const Case cases[] = {
        // The last of several roles.
        {"inst-a", "Classifier&nbsp;Role",
         FrameLink("clrolea%20&amp;%20bscenepkg-shown.htm", "a&nbsp;&amp;&nbsp;b"), "", "&nbsp;"},
        {"inst-pkg", "Package", FrameLink("logpkgpkg-shown.htm", "Shown"), "", "&nbsp;"},
        // A role whose collaboration lies in a package not published has no page.
        {"inst-far", "Classifier&nbsp;Role", "far", "", "&nbsp;"},
        {"inst-driver", "Classifier&nbsp;Role", FrameLink("clroledriverdrivecls-motor.htm", "driver"), "",
         "&nbsp;"},
        {"inst-motor", "Class", FrameLink("classcls-motor.htm", "Motor"), "&nbsp;{C++}", "C++"},
        {"inst-user", "Use&nbsp;Case", FrameLink("ucuc-run.htm", "Run"), "&nbsp;{Analysis}", ""},
        {"inst-tensioner", "Capsule&nbsp;Role", FrameLink("clroletensionercap-belt.htm", "tensioner"), "",
         "&nbsp;"},
        {"inst-belt", "Capsule", FrameLink("capsulecap-belt.htm", "Belt"), "&nbsp;{C++}", "C++"},
        {"inst-host", "Protocol", FrameLink("protocolprot-bus.htm", "Bus"), "&nbsp;{C++}", "C++"},
        // An interaction without collaboration and protocol, an instance without interaction.
        {"inst-orphan", "Protocol", "None", "", "&nbsp;"},
        {"inst-lost", "Protocol", "None", "", "&nbsp;"},
        // A collaboration with neither owner package nor owner classifier.
        {"inst-ownerless", "Capsule", "None", "", "&nbsp;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string page = InShown("inst" + std::string(c.id) + ".htm");
        // Dropping the five characters of inst- leaves the instance's name, so inst-motor is
        // expected as "motor : " followed by the link to Motor and its language.
        const std::string name = std::string(c.id).substr(5);
        EXPECT_THAT(page, HasSubstr(HeadingEnd("Interaction&nbsp;Instance&nbsp;" + name + " : " + c.link +
                                               c.language)));
        EXPECT_THAT(page, HasSubstr(LabelCellOf(c.label) + ValueCellOf(c.link) + LabelCellOf("Language") +
                                    (c.languageCell.empty() ? kEmptyCell : ValueCellOf(c.languageCell))));
    }
}

// ---- Sequence diagrams ----

// Whether the point lies inside the polygon (even-odd).
bool Inside(const std::vector<std::pair<int, int>>& polygon, double x, double y) {
    // Follows a ray from the point to the right and flips the answer at each edge it crosses; an
    // odd number of crossings means inside. A band around a box is crossed twice to the right of
    // its hollow middle, so the middle counts as outside.
    bool inside = false;
    // j trails i by one and starts at the last point, which closes the polygon without repeating
    // its first point. With no points the loop body does not run and the answer is false.
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const auto [xi, yi] = polygon[i];
        const auto [xj, yj] = polygon[j];
        // The first test admits only edges with one end above y and the other not. That skips
        // horizontal edges, so yj - yi cannot be zero in the division, and a corner shared by two
        // edges is not counted twice.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / static_cast<double>(yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

TEST_F(Interactions, SequenceDiagramPageRecordAndDocumentation) {
    StartRun(2, "", 2);
    Shown().PublishSequenceDiagram("Shown", Find("sqd-scene"));
    ExpectFile(std::string(kShownFolder) + "sqdsqd-scene.htm", "sequence-scene-full.htm");
    // The record names the title, icon, page and text file, then an inner pair of parentheses for
    // its children. At Full the pair is written even with nothing in it.
    EXPECT_EQ(InShown("contents.cnt"),
              "(\nScene\n../../webviewer/seqdiag.gif\nsqdsqd-scene.htm\nsqdsqd-scene.txt\n\n\n(\n)\n)\n");
    // The fourth line of the record refers to this file, which holds the diagram's documentation
    // as plain text.
    EXPECT_EQ(InShown("sqdsqd-scene.txt"), "The scene.\n");
    EXPECT_TRUE(Exists(std::string(kShownFolder) + "sqdsqd-scene.png"));
    // Drawing a sequence diagram reports no progress of its own, so a stop has no status here to
    // act on.
    EXPECT_THAT(run->statuses, IsEmpty());

    // The environment is clickable along its border, not inside; the note links the collaboration
    // diagram's page only at Full.
    const std::vector<testsupport::MapArea> areas = testsupport::MapAreasOf(InShown("sqdsqd-scene.htm"));
    std::vector<std::string> hrefs;
    for (const testsupport::MapArea& area : areas)
        hrefs.push_back(area.href);
    // The order matters beyond this check, since the environment's polygon is taken below as the
    // third area, index 2.
    EXPECT_THAT(hrefs, ElementsAre("instinst-a.htm", "instinst-pkg.htm", "instenv.htm", "msgmsg-send.htm",
                                   "colldcd-scene.htm"));
    // The environment's box is 120 x 40 at (500, 40), 96 / 300 pixels to the unit.
    const double scale = 96.0 / 300;
    // The position is the box's centre, so it reaches from 440 to 560 and from 20 to 60. In pixels
    // the centre is (160, 12.8), which must miss; the middle of the top edge, (160, 6.4), and of
    // the left edge, (140.8, 12.8), must hit.
    EXPECT_FALSE(Inside(areas[2].points, 500 * scale, 40 * scale));
    EXPECT_TRUE(Inside(areas[2].points, 500 * scale, 20 * scale));
    EXPECT_TRUE(Inside(areas[2].points, 440 * scale, 40 * scale));

    // At Intermediate the note loses its link while the record keeps its empty list of children;
    // at Basic, checked next, the record has no such list at all.
    StartRun(1, "", 2);
    Shown().PublishSequenceDiagram("Shown", Find("sqd-scene"));
    EXPECT_THAT(InShown("sqdsqd-scene.htm"), Not(HasSubstr("colldcd-scene.htm")));
    EXPECT_EQ(InShown("contents.cnt"),
              "(\nScene\n../../webviewer/seqdiag.gif\nsqdsqd-scene.htm\nsqdsqd-scene.txt\n\n\n(\n)\n)\n");
    StartRun(0, "", 2);
    Shown().PublishSequenceDiagram("Shown", Find("sqd-scene"));
    EXPECT_EQ(InShown("contents.cnt"),
              "(\nScene\n../../webviewer/seqdiag.gif\nsqdsqd-scene.htm\nsqdsqd-scene.txt\n\n\n)\n");
}

// An instance's external documents are listed on its page, a sequence diagram's follow its record
// as its children, from Intermediate on.
TEST_F(Interactions, ExternalDocumentsOfInstancesAndSequenceDiagrams) {
    // The answers are set before any run starts and serve all three levels. Those of the diagram
    // are keyed with the class name DiagramProxy in front of the method.
    host->SetProperty("inst-a", "GetExternalDocuments",
                      R"([{"type": "ExternalDocument", "IsUrl": true, "GetUrl": "http://plant.example/a"}])");
    host->SetProperty(
        "sqd-scene", "DiagramProxy::GetExternalDocuments",
        R"([{"type": "ExternalDocument", "IsUrl": true, "GetUrl": "http://plant.example/scene"}])");
    for (const int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        StartRun(level, "", 2);
        PublishInstances(Shown(), "int-scene", "collab-scene");
        const std::string instance = InShown("instinst-a.htm");
        EXPECT_EQ(instance.find("External&nbsp;Documents") != std::string::npos, level > 0);
        EXPECT_EQ(instance.find("href=\"http://plant.example/a\"") != std::string::npos, level > 0);
        // The comparison below allows the sequence diagram's record alone, so whatever the file
        // holds by now is removed first. Removing a file that does not exist is no error here; the
        // call just returns false.
        std::filesystem::remove(site / kShownFolder / "contents.cnt");
        Shown().PublishSequenceDiagram("Shown", Find("sqd-scene"));
        // The document's record goes between the parentheses that stay empty for a diagram without
        // documents, with its address as both title and target. At Basic the parentheses are left
        // out along with it.
        EXPECT_EQ(
            InShown("contents.cnt"),
            level > 0
                ? "(\nScene\n../../webviewer/seqdiag.gif\nsqdsqd-scene.htm\nsqdsqd-scene.txt\n\n\n(\n"
                  "http://plant.example/scene\n../../webviewer/url.gif\nhttp://plant.example/scene\n\n\n\n"
                  ")\n)\n"
                : "(\nScene\n../../webviewer/seqdiag.gif\nsqdsqd-scene.htm\nsqdsqd-scene.txt\n\n\n)\n");
    }
}

// Message and instance pages do not depend on pictures, whereas the sequence diagram without its
// picture leaves no page, no text file and no record. As neither messages nor instances add a
// record here, the contents file does not come into being at all.
TEST_F(Interactions, WithoutPicturesNoSequenceDiagramButTheOtherPages) {
    StartRun(2);
    ElementPublisher& shown = Shown();
    PublishMessages(shown, "int-scene");
    PublishInstances(shown, "int-scene", "collab-scene");
    shown.PublishSequenceDiagram("Shown", Find("sqd-scene"));
    // A null diagram must be accepted and write nothing.
    shown.PublishSequenceDiagram("Shown", nullptr);
    EXPECT_FALSE(Exists(std::string(kShownFolder) + "sqdsqd-scene.htm"));
    EXPECT_FALSE(Exists(std::string(kShownFolder) + "sqdsqd-scene.txt"));
    EXPECT_FALSE(Exists(std::string(kShownFolder) + "contents.cnt"));
    EXPECT_TRUE(Exists(std::string(kShownFolder) + "msgmsg-send.htm"));
    EXPECT_TRUE(Exists(std::string(kShownFolder) + "instinst-a.htm"));
}

TEST_F(Interactions, AStopEndsTheLoopItIsIn) {
    struct Case {
        const char* stopAt;
        std::vector<std::string> after; // the statuses posted after the stop
        std::vector<std::string> written;
        std::vector<std::string> notWritten;
    };
    // Each status precedes its page. Stopping at call thus keeps the page of send it, written
    // before, and loses call and all later messages; the instances, published by a separate call,
    // post their first status and then end without a page.
    const Case cases[] = {
        // The instance loop ends at its first status.
        {"Publishing Message call",
         {"Publishing Interaction Instance a"},
         {"msgmsg-send.htm"},
         {"msgmsg-call.htm", "msgmsg-create.htm", "instinst-a.htm"}},
        {"Publishing Interaction Instance pkg",
         {},
         {"msgmsg-loose.htm", "instinst-a.htm"},
         {"instinst-pkg.htm", "instinst-far.htm", "instenv.htm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAt);
        // The run is given the stopping status up front, and the three calls that follow share it,
        // so a stop met in the messages is still in force for the instances.
        StartRun(2, c.stopAt, 2);
        ElementPublisher& shown = Shown();
        PublishMessages(shown, "int-scene");
        PublishInstances(shown, "int-scene", "collab-scene");
        shown.PublishSequenceDiagram("Shown", Find("sqd-scene"));
        for (const std::string& page : c.written)
            EXPECT_TRUE(Exists(kShownFolder + page)) << page;
        for (const std::string& page : c.notWritten)
            EXPECT_FALSE(Exists(kShownFolder + page)) << page;
        // The sequence diagram makes no status call and is written all the same.
        const auto stop = std::find(run->statuses.begin(), run->statuses.end(), c.stopAt);
        // Leaves the test if the stopping status was not posted, because stop + 1 below must not
        // step past the end.
        ASSERT_NE(stop, run->statuses.end());
        EXPECT_EQ(std::vector<std::string>(stop + 1, run->statuses.end()), c.after);
        EXPECT_TRUE(Exists(std::string(kShownFolder) + "sqdsqd-scene.htm"));
        ExpectBalancedContentsFiles(site.Path());
        ExpectCompletePages(site.Path());
    }
}

} // namespace
} // namespace sectiontests
