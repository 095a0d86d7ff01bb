// Operation and member cells, signatures, and operation pages with their contents records, over
// the fixture model (see SectionTestAids.h for what is published).
#include "core/PageFile.h"
#include "sections/tests/SectionTestAids.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sectiontests {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Relative to the root of the site and with its closing slash, since InFolder appends the file
// name as it stands.
constexpr char kMotorFolder[] = "logicalview/logpkgpkg-shown/";

// Fits pages two folders below the root, such as Motor's. Cells made for "looseends/" lie one
// folder deep, so those cases spell the tag out with a single step up. The missing blank before
// BORDER is part of the text compared.
std::string Icon(const std::string& file) {
    return "<IMG SRC=\"../../webviewer/" + file + "\"BORDER=0>";
}

class Operations : public MembersSite {
protected:
    // An operation's page as its classifier's publisher writes it: head, body, foot.
    void WritePage(const ElementPublisher& owner, const char* id) {
        CPageFile page;
        // The page's name is the prefix "op" followed by the id, so "op-turn" gives opop-turn.htm
        // in the owner's folder.
        owner.OpenPageFile(page, ElementPublisher::PagePathOf(owner.GetFolder(), "op", Find(id)), FALSE);
        ElementPublisher::WritePageHead(page);
        // A run cancelled in here loses only the body: head and foot are written regardless, which
        // keeps the page whole.
        owner.WriteOperation(page, Find(id), TRUE);
        ElementPublisher::WritePageFoot(page);
        page.Close();
    }
    std::string InFolder(const std::string& name) const { return kMotorFolder + name; }
};

// A signature runs from "virtual" and the return type through the visibility icon to the name and
// the parameters. Blanks become non-breaking ones, except the one after "const". A missing name
// reads "Not Named", while a missing return type leaves just its blank. A null folder stands for
// the publisher's own; "looseends/" changes the links and the icon's path alike.
TEST_F(Operations, Signatures) {
    StartRun(1);
    const ElementPublisher& motor = Publisher(PublisherKind::Class, "cls-motor");
    const std::string gear = FrameLink("classcls-gear.htm", "Gear");
    ExpectTexts({
        {"virtual, linked return type, const parameter with default, unnamed parameter",
         motor.OperationSignature(Find("op-turn"), nullptr),
         "virtual&nbsp;" + gear + "&amp;&nbsp;" + Icon("operprot.gif") +
             "turn&nbsp;(const int&nbsp;angle&nbsp;=&nbsp;90,&nbsp;" + gear + "&nbsp;*&nbsp;)"},
        {"no parameters", motor.OperationSignature(Find("op-stop"), nullptr),
         "void&nbsp;" + Icon("operpub.gif") + "stop&nbsp;()"},
        {"no name, no return type", motor.OperationSignature(Find("op-anon"), nullptr),
         "&nbsp;" + Icon("operimpl.gif") + "Not&nbsp;Named&nbsp;()"},
        {"from another folder", motor.OperationSignature(Find("op-turn"), "looseends/"),
         "virtual&nbsp;" + FrameLink("../logicalview/logpkgpkg-shown/classcls-gear.htm", "Gear") +
             "&amp;&nbsp;<IMG SRC=\"../webviewer/operprot.gif\"BORDER=0>turn&nbsp;(const "
             "int&nbsp;angle&nbsp;=&nbsp;90,&nbsp;" +
             FrameLink("../logicalview/logpkgpkg-shown/classcls-gear.htm", "Gear") + "&nbsp;*&nbsp;)"},
        {"parameter", motor.ParameterText(Find("par-angle"), nullptr), "const int&nbsp;angle&nbsp;=&nbsp;90"},
        {"unnamed parameter", motor.ParameterText(Find("par-anon"), nullptr), gear + "&nbsp;*&nbsp;"},
    });
}

// Motor's publisher also makes the cells of other classifiers' members; the owner passed in
// decides about the link. With an unpublished or missing owner the icon and the plain name remain,
// whereas an owner of an unsuitable kind, here a use case, gives empty text without even an icon.
TEST_F(Operations, MemberCells) {
    for (const int level : {0, 1}) {
        StartRun(level);
        const ElementPublisher& motor = Publisher(PublisherKind::Class, "cls-motor");
        // Member pages are written from Intermediate on.
        EXPECT_EQ(std::string(motor.OperationLink(Find("op-turn"), Find("cls-motor"), nullptr)),
                  Icon("operprot.gif") + (level > 0 ? FrameLink("opop-turn.htm", "turn") : "turn"));
    }
    // The last pass of the loop leaves the run at level 1, and the links expected below depend on
    // that.
    const ElementPublisher& motor = Publisher(PublisherKind::Class, "cls-motor");
    ExpectTexts({
        {"attribute", motor.AttributeLink(Find("attr-speed"), Find("cls-motor"), nullptr),
         Icon("attrpub.gif") + FrameLink("attattr-speed.htm", "speed")},
        {"unnamed operation", motor.OperationLink(Find("op-anon"), Find("cls-motor"), nullptr),
         Icon("operimpl.gif") + FrameLink("opop-anon.htm", "Not&nbsp;Named")},
        {"capsule's attribute from another folder",
         motor.AttributeLink(Find("attr-tension"), Find("cap-belt"), "looseends/"),
         "<IMG SRC=\"../webviewer/attrpriv.gif\"BORDER=0>" +
             FrameLink("../logicalview/logpkgpkg-shown/attattr-tension.htm", "tension")},
        {"protocol's attribute", motor.AttributeLink(Find("attr-width"), Find("prot-bus"), nullptr),
         Icon("attrpub.gif") + FrameLink("attattr-width.htm", "width")},
        {"capsule's operation", motor.OperationLink(Find("op-tighten"), Find("cap-belt"), nullptr),
         Icon("operpub.gif") + FrameLink("opop-tighten.htm", "tighten")},
        {"owner not published", motor.AttributeLink(Find("attr-level"), Find("cls-sensor"), nullptr),
         Icon("attrimpl.gif") + "level"},
        {"owner missing", motor.AttributeLink(Find("attr-orphan"), nullptr, nullptr),
         Icon("attrimpl.gif") + "orphan"},
        {"owner of another kind", motor.OperationLink(Find("op-turn"), Find("uc-start"), nullptr), ""},
    });
}

// The level decides what the page holds, not whether WriteOperation fills it: a page comes out at
// level 0 too, although MemberCells expects no link to it there.
TEST_F(Operations, PagesAndRecordsAtEachDetailLevel) {
    const char* const kLevels[] = {"basic", "intermediate", "full"};
    for (int level = 0; level <= 2; ++level) {
        SCOPED_TRACE(kLevels[level]);
        StartRun(level);
        const std::string suffix = std::string("-") + kLevels[level];
        WritePage(Publisher(PublisherKind::Class, "cls-motor"), "op-turn");
        // ElementsAre demands exactly this one status, so none may carry over from the run of the
        // previous level.
        EXPECT_THAT(run->statuses, ElementsAre("Publishing Operation turn"));
        // At level 1, for example, the page is compared with operation-turn-intermediate.htm and
        // its record with the .cnt file of the same stem.
        ExpectFile(InFolder("opop-turn.htm"), "operation-turn" + suffix + ".htm");
        ExpectFile(InFolder("contents.cnt"), "operation-turn" + suffix + ".cnt");
        EXPECT_EQ(Read(InFolder("opop-turn.txt")), "Turns the motor.\n");
    }
}

TEST_F(Operations, PageEdges) {
    StartRun(2);
    const ElementPublisher& motor = Publisher(PublisherKind::Class, "cls-motor");
    WritePage(motor, "op-stop");
    WritePage(motor, "op-anon");
    // Code of blanks and line breaks only is left out.
    const std::string stop = Read(InFolder("opop-stop.htm"));
    // Shows that the body was written; an empty page would pass the two negative checks that
    // follow.
    EXPECT_THAT(stop, HasSubstr("stop&nbsp;()"));
    EXPECT_THAT(stop, Not(HasSubstr("<b>Code</b>")));
    EXPECT_THAT(stop, Not(HasSubstr("Parameter")));
    // No documentation: no text file, no documentation link; an unnamed operation's record has an
    // empty label.
    EXPECT_FALSE(Exists(InFolder("opop-stop.txt")));
    ExpectFile(InFolder("contents.cnt"), "operations-stop-unnamed.cnt");
}

TEST_F(Operations, CancelledAtItsStatusTheOperationWritesNothing) {
    // The second argument is the status text at which the run is cancelled.
    StartRun(2, "Publishing Operation turn");
    const ElementPublisher& motor = Publisher(PublisherKind::Class, "cls-motor");
    CPageFile page;
    // The page has no head or foot here, so any text found in it could come only from this call.
    motor.WriteOperation(page, Find("op-turn"), TRUE);
    EXPECT_EQ(Written(page), "");
    EXPECT_FALSE(Exists(InFolder("contents.cnt")));
    EXPECT_FALSE(Exists(InFolder("opop-turn.txt")));
}

// The pages of a classifier's operations, as its publisher writes them: a cancel in the middle
// leaves whole pages and balanced contents.
TEST_F(Operations, CancelInTheMiddleOfTheLoop) {
    StartRun(1, "Publishing Operation stop");
    const ElementPublisher& motor = Publisher(PublisherKind::Class, "cls-motor");
    for (const char* id : {"op-turn", "op-stop", "op-anon"}) {
        WritePage(motor, id);
        // Asked once WritePage has returned, so the page in hand gets its foot before the loop
        // ends.
        if (!run->ContinuePublishing())
            break;
    }
    // The status that brings the cancel is itself recorded, and "op-anon" is not reached.
    EXPECT_THAT(run->statuses, ElementsAre("Publishing Operation turn", "Publishing Operation stop"));
    EXPECT_THAT(Read(InFolder("opop-turn.htm")), HasSubstr("turn&nbsp;("));
    // WritePage opened this page before the cancel, so it holds a head and a foot with no trace of
    // the operation between them.
    EXPECT_THAT(Read(InFolder("opop-stop.htm")), Not(HasSubstr("stop")));
    EXPECT_FALSE(Exists(InFolder("opop-anon.htm")));
    ExpectBalancedContents(Read(InFolder("contents.cnt")));
    ExpectCompletePages(site.Path());
}

TEST_F(Operations, VisibilityIcons) {
    StartRun(0);
    struct Case {
        const char* id;
        const char* icon;
    };
    for (const Case& c :
         {Case{"op-stop", "operpub.gif"}, Case{"op-turn", "operprot.gif"}, Case{"op-anon", "operimpl.gif"}})
        EXPECT_EQ(std::string(ElementPublisher::OperationVisibilityIcon(Find(c.id))), c.icon) << c.id;
    // Passing through private makes the last check tell: operimpl.gif must then come from the null
    // export control and cannot be the icon "op-anon" had at the start.
    host->SetProperty("op-anon", "GetExportControl", R"({"id": "private", "value": 2, "text": "Private"})");
    EXPECT_EQ(std::string(ElementPublisher::OperationVisibilityIcon(Find("op-anon"))), "operpriv.gif");
    host->SetProperty("op-anon", "GetExportControl", "null");
    EXPECT_EQ(std::string(ElementPublisher::OperationVisibilityIcon(Find("op-anon"))), "operimpl.gif");
}

} // namespace
} // namespace sectiontests
