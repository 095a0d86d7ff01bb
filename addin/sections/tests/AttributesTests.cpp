// Attribute pages, documentation files and contents records over the fixture model (see
// SectionTestAids.h for what is published).
#include "sections/tests/SectionTestAids.h"

#include "core/Helpers.h"
#include "core/HostCollections.h"
#include "resources/ResourceIds.h"
#include "ui/uidriver.h"
#include "win/files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sectiontests {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr char kMotorFolder[] = "logicalview/logpkgpkg-shown/";

class Attributes : public MembersSite {
protected:
    // The attribute pages of an element's own attributes, written into Motor's folder.
    void PublishAttributesOf(const char* id, BOOL withContents) {
        Publisher(PublisherKind::Class, id)
            .PublishAttributePages(ReadList<&ClassifierProxy::GetAttributes>(Find(id)), kMotorFolder, withContents);
    }
    std::string InFolder(const std::string& name) const { return kMotorFolder + name; }
};

// Motor's attributes: speed (initial value, documentation, a URL document, settings of both
// tools and one of no shown tool), gear (linked type, no initial value), an unnamed one of
// visibility 7, and one without owner.
TEST_F(Attributes, PagesAndRecordsAtEachDetailLevel) {
    const char* const kLevels[] = {"basic", "intermediate", "full"};
    for (int level = 0; level <= 2; ++level) {
        SCOPED_TRACE(kLevels[level]);
        StartRun(level);
        // Records are appended to what the run wrote into the folder's contents file.
        std::filesystem::create_directories(site / kMotorFolder);
        CPageFile owner;
        owner.Open((site / InFolder("contents.cnt")).c_str(),
                   CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
        owner.SetAppend();
        ElementPublisher::WriteLine(owner, "Motor\n../../webviewer/class.gif\nclasscls-motor.htm\n\n\n");
        owner.Close();
        PublishAttributesOf("cls-motor", TRUE);
        const std::string suffix = std::string("-") + kLevels[level];
        EXPECT_THAT(run->statuses, ElementsAre("Publishing Attributes speed", "Publishing Attributes gear",
                                               "Publishing Attributes ", "Publishing Attributes orphan"));
        ExpectFile(InFolder("contents.cnt"), "attributes" + suffix + ".cnt");
        ExpectFile(InFolder("attattr-speed.htm"), "attribute-speed" + suffix + ".htm");
        EXPECT_EQ(Read(InFolder("attattr-speed.txt")), "Revolutions per minute.\nNever  negative.\n");
        EXPECT_FALSE(Exists(InFolder("attattr-gear.txt")));
        EXPECT_FALSE(Exists(InFolder("attattr-orphan.htm")));
        EXPECT_FALSE(Exists(InFolder("attattr-orphan.txt")));
        if (level == 2) {
            ExpectFile(InFolder("attattr-gear.htm"), "attribute-gear-full.htm");
            ExpectFile(InFolder("attattr-anon.htm"), "attribute-unnamed-full.htm");
        }
    }
}

TEST_F(Attributes, WithoutContentsNothingIsAppended) {
    StartRun(2);
    PublishAttributesOf("cls-motor", FALSE);
    EXPECT_TRUE(Exists(InFolder("attattr-speed.htm")));
    EXPECT_FALSE(Exists(InFolder("contents.cnt")));
}

TEST_F(Attributes, OwnersOfEachKind) {
    StartRun(0);
    PublishAttributesOf("cap-belt", TRUE);
    PublishAttributesOf("prot-bus", TRUE);
    PublishAttributesOf("cls-sensor", TRUE);
    EXPECT_THAT(run->statuses, ElementsAre("Publishing Attributes tension", "Publishing Attributes width",
                                           "Publishing Attributes level"));
    // A capsule's attribute names a class in its type; a protocol's has an initial value.
    EXPECT_THAT(Read(InFolder("attattr-tension.htm")),
                ::testing::HasSubstr(FrameLink("classcls-gear.htm", "Gear") +
                                     "&nbsp;<IMG SRC=\"../../webviewer/"
                                     "attrpriv.gif\"BORDER=0>tension;"));
    EXPECT_THAT(Read(InFolder("attattr-width.htm")), ::testing::HasSubstr("width&nbsp;=&nbsp;8;"));
    // The owner of "level" is not published: no files at all.
    EXPECT_FALSE(Exists(InFolder("attattr-level.htm")));
    EXPECT_FALSE(Exists("logicalview/logpkgpkg-hidden/attattr-level.htm"));
    EXPECT_THAT(
        Read(InFolder("contents.cnt")),
        ::testing::StartsWith("(\ntension\n../../webviewer/attrpriv.gif\nattattr-tension.htm\n\n\n\n)\n"));
}

TEST_F(Attributes, VisibilityIcons) {
    StartRun(0);
    struct Case {
        const char* id;
        const char* icon;
    };
    for (const Case& c : {Case{"attr-speed", "attrpub.gif"}, Case{"attr-gear", "attrprot.gif"},
                          Case{"attr-tension", "attrpriv.gif"}, Case{"attr-anon", "attrimpl.gif"},
                          Case{"attr-level", "attrimpl.gif"}})
        EXPECT_EQ(std::string(ElementPublisher::AttributeVisibilityIcon(Find(c.id))), c.icon) << c.id;
}

TEST_F(Attributes, CancelStopsBeforeTheAttributeWhoseStatusReturnedZero) {
    StartRun(1, "Publishing Attributes gear");
    PublishAttributesOf("cls-motor", TRUE);
    EXPECT_THAT(run->statuses, ElementsAre("Publishing Attributes speed", "Publishing Attributes gear"));
    EXPECT_TRUE(Exists(InFolder("attattr-speed.htm")));
    EXPECT_FALSE(Exists(InFolder("attattr-gear.htm")));
    EXPECT_FALSE(Exists(InFolder("attattr-anon.htm")));
    ExpectBalancedContents(Read(InFolder("contents.cnt")));
    ExpectCompletePages(site.Path());
}

// A page that cannot be written stops the run at the next attribute; the site keeps whole pages
// and balanced contents.
TEST_F(Attributes, PageThatCannotBeWrittenStopsTheLoop) {
    StartRun(1);
    ScriptedUiDriver ui;
    ui.ExpectMessageBox(std::string(LoadResString(IDS_SHARING_VIOLATION).GetString()) + "\n\nThe file " +
                        site.Folder() + "logicalview/logpkgpkg-shown/attattr-gear.htm could not be written: " +
                        "Permission denied.");
    // Files created for speed: its documentation, its record, its page; then gear's record and page.
    SetFileFault(FileOperation::Create, 5);
    PublishAttributesOf("cls-motor", TRUE);
    ClearFileFaults();
    EXPECT_THAT(ui.Failures(), IsEmpty());
    EXPECT_FALSE(run->Running());
    EXPECT_THAT(run->statuses, ElementsAre("Publishing Attributes speed", "Publishing Attributes gear",
                                           "Publishing Attributes "));
    EXPECT_TRUE(Exists(InFolder("attattr-speed.htm")));
    EXPECT_FALSE(Exists(InFolder("attattr-gear.htm")));
    EXPECT_FALSE(Exists(InFolder("attattr-anon.htm")));
    ExpectBalancedContents(Read(InFolder("contents.cnt")));
    ExpectCompletePages(site.Path());
}

} // namespace
} // namespace sectiontests
