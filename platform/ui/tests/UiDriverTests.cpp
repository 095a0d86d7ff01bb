/*
 * Checks how a scripted driver answers message boxes and what it reports. The tests raise boxes
 * through MessageBox or ReportError, then compare the answers, the recorded boxes and the failure
 * texts. A ScriptedUiDriver takes charge when it is constructed and gives way when it is
 * destroyed, so a local object keeps its script within one scope.
 */
#include "ui/uidriver.h"

#include "afx/afx.h"
#include "testsupport/ScriptedUiDriver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using testsupport::ScriptedUiDriver;

TEST(ScriptedUiDriver, AnswersScriptedBoxesInOrderAndRecordsThem) {
    ScriptedUiDriver ui;
    ui.ExpectMessageBox("Overwrite?", IDYES, "Publishing HTML").ExpectMessageBox("Done", IDOK);
    EXPECT_EQ(MessageBox(nullptr, "Overwrite?", "Publishing HTML", MB_YESNO), IDYES);
    // This step was scripted without a caption, so any caption matches.
    EXPECT_EQ(MessageBox(nullptr, "Done", "Any caption", MB_OK | MB_ICONWARNING), IDOK);
    EXPECT_THAT(ui.Failures(), IsEmpty());
    ASSERT_EQ(ui.MessageBoxes().size(), 2u);
    EXPECT_EQ(ui.MessageBoxes()[0].caption, "Publishing HTML");
    EXPECT_EQ(ui.MessageBoxes()[0].answer, IDYES);
    EXPECT_EQ(ui.MessageBoxes()[1].type, MB_OK | MB_ICONWARNING);
}

TEST(ScriptedUiDriver, OffScriptIsAFailure) {
    ScriptedUiDriver ui;
    ui.ExpectMessageBox("First", IDOK, "Caption").ExpectMessageBox("Second").ExpectMessageBox("Never");
    // A box that differs in caption or text still uses up its step. After these two boxes only
    // "Never" is left, which the failures list as not reached.
    EXPECT_EQ(MessageBox(nullptr, "First", "Other caption", MB_OK), IDOK);
    EXPECT_EQ(MessageBox(nullptr, "Wrong text", "", MB_OK), IDOK);
    EXPECT_THAT(
        ui.Failures(),
        ElementsAre(
            "expected message box \"Caption\": \"First\", got message box \"Other caption\": \"First\"",
            "expected message box \"*\": \"Second\", got message box \"\": \"Wrong text\"",
            "not reached: message box \"*\": \"Never\""));
}

TEST(ScriptedUiDriver, UnexpectedBoxGetsItsCancellingAnswer) {
    struct Case {
        UINT type;
        int answer;
    };
    for (const Case& c : {Case{MB_OK, IDOK}, Case{MB_OKCANCEL, IDCANCEL},
                          Case{MB_YESNO | MB_ICONQUESTION, IDNO}, Case{MB_YESNOCANCEL, IDCANCEL}}) {
        // A new driver for each case, so the failures seen below come from that case alone.
        ScriptedUiDriver ui;
        EXPECT_EQ(MessageBox(nullptr, "Surprise", "Box", c.type), c.answer) << c.type;
        EXPECT_THAT(ui.Failures(), ElementsAre("unexpected message box \"Box\": \"Surprise\""));
    }
}

TEST(ScriptedUiDriver, ClassLibraryBoxesReachTheDriver) {
    ScriptedUiDriver ui;
    ui.ExpectMessageBox("Member not found.", IDOK);
    COleException error(DISP_E_MEMBERNOTFOUND);
    // Reaches the driver through the hook set in messagebox.cpp, which adds the application's name
    // as caption; the script therefore gives only the text.
    error.ReportError();
    EXPECT_THAT(ui.Failures(), IsEmpty());
}

TEST(ScriptedUiDriver, InChargeWhileItLives) {
    EXPECT_EQ(GetUiDriver(), nullptr);
    {
        ScriptedUiDriver outer;
        {
            // Drivers nest: when the inner one goes, the outer one is in charge again, not nobody.
            ScriptedUiDriver inner;
            EXPECT_EQ(GetUiDriver(), &inner);
        }
        EXPECT_EQ(GetUiDriver(), &outer);
    }
    EXPECT_EQ(GetUiDriver(), nullptr);
    // Nobody in charge: the box takes its cancelling answer.
    EXPECT_EQ(MessageBox(nullptr, "Unattended", "Box", MB_YESNO), IDNO);
}

} // namespace
