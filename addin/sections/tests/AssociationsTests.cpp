// Association and association-end pages, and the cells that name an end, over the fixture model
// (see SectionTestAids.h for what is published).
#include "core/PageFile.h"
#include "sections/tests/SectionTestAids.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sectiontests {
namespace {

using ::testing::ElementsAre;

// Tests which association and association-end pages a classifier's publisher writes under
// looseends/, and the HTML cell and icon that stand for an end elsewhere. Each test starts a run
// at a detail level from 0 to 2, asks for a publisher by kind and element id, and then reads the
// statuses recorded by the run or the files left in the site. The run comes first because it fixes
// the detail level that decides which pages exist and whether an end's name becomes a link.
class Associations : public MembersSite {};

// Motor's associations: "drives" and "watches" are attached to it with both ends; "half" lacks an
// end and "carries" is attached to two other classifiers.
TEST_F(Associations, PagesAtEachDetailLevel) {
    // Indexed by the detail level; the name also completes the expected file, so level 1 compares
    // with "association-drives-intermediate.htm".
    const char* const kLevels[] = {"basic", "intermediate", "full"};
    for (int level = 0; level <= 2; ++level) {
        StartRun(level);
        Publisher(PublisherKind::Class, "cls-motor").PublishAssociations(Find("cls-motor"));
        const std::string suffix = std::string("-") + kLevels[level] + ".htm";
        if (level == 0) {
            // At Basic no list leads to an association's page: the walk writes none, and the class
            // diagrams that draw an association write its page.
            EXPECT_THAT(run->statuses, ::testing::IsEmpty());
            EXPECT_FALSE(Exists("looseends/assassoc-drives.htm"));
            // Writes the page directly, so that the comparison after the branch has a file at
            // Basic too.
            Publisher(PublisherKind::Class, "cls-motor").WriteAssociationPage(Find("assoc-drives"));
        } else {
            // The match is exact and ordered: an association that is skipped must not announce a
            // status either.
            EXPECT_THAT(run->statuses,
                        ElementsAre("Publishing Association drives", "Publishing Association watches"));
        }
        ExpectFile("looseends/assassoc-drives.htm", "association-drives" + suffix);
        EXPECT_FALSE(Exists("looseends/assassoc-half.htm"));
        EXPECT_FALSE(Exists("looseends/assassoc-foreign.htm"));
        // The ends' pages come with Intermediate.
        EXPECT_EQ(Exists("looseends/assocendend-drives-motor.htm"), level > 0);
        EXPECT_EQ(Exists("looseends/assocendend-watches-sensor.htm"), level > 0);
        // Only Full has expected files for the end pages and for "watches"; at Intermediate the
        // checks above settle for their existence.
        if (level == 2) {
            ExpectFile("looseends/assocendend-drives-motor.htm", "association-end-driver-full.htm");
            ExpectFile("looseends/assocendend-drives-gear.htm", "association-end-driven-gear-full.htm");
            ExpectFile("looseends/assassoc-watches.htm", "association-watches-full.htm");
            ExpectFile("looseends/assocendend-watches-motor.htm", "association-end-unnamed-full.htm");
        }
    }
}

TEST_F(Associations, CancelStopsBeforeTheAssociationWhoseStatusReturnedZero) {
    // The second argument is the status text that gets zero back. "drives" comes before "watches",
    // so its page is already written when the run stops.
    StartRun(1, "Publishing Association watches");
    Publisher(PublisherKind::Class, "cls-motor").PublishAssociations(Find("cls-motor"));
    EXPECT_TRUE(Exists("looseends/assassoc-drives.htm"));
    EXPECT_FALSE(Exists("looseends/assassoc-watches.htm"));
    EXPECT_FALSE(Exists("looseends/assocendend-watches-sensor.htm"));
}

TEST_F(Associations, BothClassifiersWriteTheSamePage) {
    StartRun(2);
    Publisher(PublisherKind::Class, "cls-motor").PublishAssociations(Find("cls-motor"));
    // Keep the contents now, because Gear's pass below addresses the same paths. The pages must
    // not depend on which end's classifier publishes them.
    const std::string fromMotor = Read("looseends/assassoc-drives.htm");
    const std::string endFromMotor = Read("looseends/assocendend-drives-gear.htm");
    Publisher(PublisherKind::Class, "cls-gear").PublishAssociations(Find("cls-gear"));
    EXPECT_EQ(Read("looseends/assassoc-drives.htm"), fromMotor);
    EXPECT_EQ(Read("looseends/assocendend-drives-gear.htm"), endFromMotor);
    // Gear also writes the association of the capsule Belt and the use case Start.
    EXPECT_TRUE(Exists("looseends/assassoc-foreign.htm"));
    EXPECT_TRUE(Exists("looseends/assassoc-actor.htm"));
}

TEST_F(Associations, UseCaseAssociationsComeThroughTheUseCaseInterface) {
    StartRun(1);
    Publisher(PublisherKind::UseCase, "uc-start").PublishAssociations(Find("uc-start"));
    EXPECT_THAT(run->statuses, ElementsAre("Publishing Association starts"));
    EXPECT_TRUE(Exists("looseends/assassoc-actor.htm"));
}

TEST_F(Associations, EndCellsAndVisibilityIcons) {
    for (const int level : {0, 1}) {
        StartRun(level);
        const ElementPublisher& motor = Publisher(PublisherKind::Class, "cls-motor");
        // A null folder gives links relative to the publisher's own folder, here two levels deep,
        // hence "../../".
        const std::string link = FrameLink("../../looseends/assocendend-drives-gear.htm", "driven&nbsp;gear");
        const std::string icon = "<IMG SRC=\"../../webviewer/priv.gif\"BORDER=0>";
        // The end pages are written from Intermediate on.
        EXPECT_EQ(std::string(motor.AssociationEndCell(Find("end-drives-gear"), nullptr)),
                  icon + (level > 0 ? link : "driven&nbsp;gear"));
    }
    // The run of the loop's last pass is still current, so the cells below are those of
    // Intermediate, where end pages are linked.
    const ElementPublisher& motor = Publisher(PublisherKind::Class, "cls-motor");
    // With "looseends/" given, the icon path climbs one level and the link is the bare file name.
    // An end whose association gets no page keeps its icon but shows its name as plain text, even
    // at this level; a null end has no icon at all.
    ExpectTexts({
        {"from a given folder", motor.AssociationEndCell(Find("end-drives-motor"), "looseends/"),
         "<IMG SRC=\"../webviewer/pub.gif\"BORDER=0>" + FrameLink("assocendend-drives-motor.htm", "driver")},
        {"unnamed end", motor.AssociationEndCell(Find("end-watches-motor"), nullptr),
         "<IMG SRC=\"../../webviewer/impl.gif\"BORDER=0>" +
             FrameLink("../../looseends/assocendend-watches-motor.htm", "Not&nbsp;Named")},
        {"end of an association whose page is not written",
         motor.AssociationEndCell(Find("end-recal-1"), nullptr),
         "<IMG SRC=\"../../webviewer/impl.gif\"BORDER=0>a"},
        {"end of an association without second end",
         motor.AssociationEndCell(Find("end-half-motor"), nullptr),
         "<IMG SRC=\"../../webviewer/impl.gif\"BORDER=0>lonely"},
        {"no end", motor.AssociationEndCell(nullptr, nullptr), "Not&nbsp;Defined"},
    });

    // 0, 1 and 2 have icons of their own; 3 and the out-of-range -1 both give impl.gif.
    for (const auto& [value, icon] :
         {std::pair{0, "pub.gif"}, std::pair{1, "prot.gif"}, std::pair{2, "priv.gif"},
          std::pair{3, "impl.gif"}, std::pair{-1, "impl.gif"}}) {
        // Replaces the end's export control in the fixture; for 2 the text is {"id": "export2",
        // "value": 2, "text": "x"}, with a different id for each value.
        host->SetProperty("end-half-motor", "GetExportControl",
                          R"({"id": "export)" + std::to_string(value) + R"(", "value": )" +
                              std::to_string(value) + R"(, "text": "x"})");
        const HostRef exportControl(
            Ask<AssociationEndProxy>(Find("end-half-motor"), &AssociationEndProxy::GetExportControl));
        EXPECT_EQ(std::string(ElementPublisher::RoleVisibilityIcon(exportControl.get())), icon) << value;
    }
    // A missing export control gets the same icon as an unknown value.
    EXPECT_EQ(std::string(ElementPublisher::RoleVisibilityIcon(nullptr)), "impl.gif");
}

} // namespace
} // namespace sectiontests
