/*
 * Tests the services that a main dialog gives to code running beneath it: it is found through
 * GetMainDialog, takes status text and progress, and looks up publishers by unique name. Each test
 * builds a DialogRun on the stack, which is the main dialog for as long as it lives.
 * StopPublishing ends the run, and status calls after it are refused.
 */
#include "core/MainDialog.h"

#include "core/Helpers.h"
#include "core/tests/DialogRun.h"
#include "core/tests/TestAids.h"
#include "resources/ResourceIds.h"

#include <gtest/gtest.h>

namespace {

TEST(MainDialogServices, GetMainDialogFollowsTheDialogsLife) {
    EXPECT_EQ(GetMainDialog(), nullptr);
    {
        DialogRun run;
        EXPECT_EQ(GetMainDialog(), &run);
    }
    EXPECT_EQ(GetMainDialog(), nullptr);
}

TEST(MainDialogServices, StatusChangesOnlyWhileTheRunGoesOn) {
    DialogRun run;
    EXPECT_TRUE(run.SetStatus("Creating Directories", TRUE));
    // A null text keeps the earlier status but still advances the progress, so these two calls
    // give position 2.
    EXPECT_TRUE(run.SetStatus(nullptr, TRUE));
    EXPECT_TRUE(run.ContinuePublishing());
    EXPECT_EQ(run.GetStatusText(), "Creating Directories");
    EXPECT_EQ(run.GetProgressPosition(), 2);

    run.StopPublishing();
    EXPECT_FALSE(run.SetStatus("Publishing Class Motor", TRUE));
    EXPECT_FALSE(run.ContinuePublishing());
    EXPECT_EQ(run.GetStatusText(), "Creating Directories");
    EXPECT_EQ(run.GetProgressPosition(), 2);
}

TEST(MainDialogServices, StatusForElementNamesKindAndElement) {
    DialogRun run;
    // Any text of the string table serves as the kind word here.
    EXPECT_TRUE(run.SetStatusForElement(IDS_PUBLISHING_HTML, "Motor", TRUE));
    EXPECT_EQ(run.GetStatusText(), CString("Publishing ") + LoadResString(IDS_PUBLISHING_HTML) + " Motor");
    EXPECT_EQ(run.GetProgressPosition(), 1);
}

TEST(MainDialogServices, FindPublisherByUniqueName) {
    const auto host = TinyModel();
    class Mapped : public ElementPublisher {
    public:
        Mapped(LPDISPATCH element, const char* uniqueName) : ElementPublisher(element) { m_uniqueName = uniqueName; }
        BOOL Publish() override { return FALSE; }
    };
    DialogRun run;
    Mapped package(host->Find("lv"), "LV1");
    run.Map(package);
    EXPECT_EQ(run.FindPublisher("LV1"), &package);
    // The lookup is case-sensitive, and an empty name finds nothing.
    EXPECT_EQ(run.FindPublisher("lv1"), nullptr);
    EXPECT_EQ(run.FindPublisher(""), nullptr);
}

} // namespace
