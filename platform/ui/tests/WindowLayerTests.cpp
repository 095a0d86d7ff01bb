// Dialogs, controls and the message queue as a UiDriver's user meets them.
#include "testsupport/ScriptedUiDriver.h"
#include "ui/ui.h"

#include "UiTestModule.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::ScriptedUiDriver;

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// The template id, the caption and the control ids below must agree with the tables in
// modules/UiTestModule.cpp. kRadio is the first button of its group, 11 of 11 to 13.
constexpr UINT kTemplate = 100;
constexpr char kCaption[] = "Test Dialog";
constexpr int kEdit = 10, kRadio = 11, kCheck = 14, kAction = 15, kTree = 16, kProgress = 17;

// The test module's dialog with its data: the edit text, the radio choice and the check box.
class TestDialog : public CDialog {
public:
    TestDialog() : CDialog(kTemplate) {}
    CString text = "start";
    // An index within the radio group, not a control id: 1 stands for the button with id 12.
    int choice = 1;
    BOOL checked = FALSE;
    int changes = 0; // edit change notifications handled
    int actions = 0; // clicks of the action button handled
    bool throwOnAction = false;
    CProgressCtrl progress;
    CTreeCtrl tree;

protected:
    // Serves both directions: OnInitDialog runs it to fill the controls, OnOK to read them back.
    // The members therefore change only when the dialog is accepted.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, kProgress, progress);
        DDX_Control(pDX, kTree, tree);
        DDX_Text(pDX, kEdit, text);
        DDX_Radio(pDX, kRadio, choice);
        DDX_Check(pDX, kCheck, checked);
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (LOWORD(wParam) == kEdit && HIWORD(wParam) == EN_CHANGE) {
            ++changes;
            return TRUE;
        }
        // Tests the id alone, so any notification code from the button counts as an action.
        if (LOWORD(wParam) == kAction) {
            ++actions;
            if (throwOnAction) {
                // Thrown after the count, so actions also shows the clicks whose handler failed.
                AfxThrowOleDispatchException(0, "The action failed");
            }
            return TRUE;
        }
        // IDOK and IDCANCEL are handled there; without this call neither button would end the
        // dialog.
        return CDialog::OnCommand(wParam, lParam);
    }
};

// Empties the queue and returns without waiting, for modeless dialogs, which have no loop of their
// own. The tests below count on due steps of the script being carried out during this call.
void Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!AfxPreTranslateMessage(&msg)) {
            DispatchMessage(&msg);
        }
    }
}

using WindowLayer = UiTestModuleTest;

TEST_F(WindowLayer, ModalDialogTakesTheUsersInputOnOk) {
    ScriptedUiDriver ui;
    TestDialog dialog;
    // Looks at the controls before any input step, so they must already show what OnInitDialog
    // moved into them: choice 1 appears as a check on id 12.
    ui.Observe("the fields", [](CWnd& active) {
        EXPECT_EQ(ui::Caption(active), kCaption);
        EXPECT_EQ(ui::Text(active, kEdit), "start");
        EXPECT_TRUE(ui::IsChecked(active, kRadio + 1));
    });
    // kRadio + 2 is id 13, the third button of the group, so the choice comes back as 2.
    ui.SetField(kEdit, "typed").Click(kRadio + 2).Click(kCheck).Click(IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_THAT(ui.Failures(), IsEmpty());
    // Read after the window has gone: OnOK moved the values into the members before it ended the
    // dialog.
    EXPECT_EQ(dialog.text, "typed");
    EXPECT_EQ(dialog.choice, 2);
    EXPECT_TRUE(dialog.checked);
    EXPECT_EQ(dialog.changes, 1); // moving the data into the controls notifies nobody
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST_F(WindowLayer, CancelAndTheDialogKeys) {
    struct Case {
        int control; // 0: the key goes to the dialog
        UINT key;
        int result;
    };
    // Escape is tried on the dialog and on the edit, since a key that goes to a control must still
    // work as a dialog key.
    const Case cases[] = {{0, VK_ESCAPE, IDCANCEL}, {kEdit, VK_ESCAPE, IDCANCEL}, {kEdit, VK_RETURN, IDOK}};
    for (const Case& c : cases) {
        ScriptedUiDriver ui;
        TestDialog dialog;
        ui.SetField(kEdit, "typed").PressKey(c.control, c.key);
        EXPECT_EQ(dialog.DoModal(), c.result) << c.key;
        EXPECT_THAT(ui.Failures(), IsEmpty());
        // OnCancel does not call UpdateData(TRUE), so the typed text is lost with the window and
        // the member keeps "start".
        EXPECT_EQ(dialog.text, c.result == IDOK ? "typed" : "start");
    }
}

TEST_F(WindowLayer, DialogThatNobodyAnswersIsClosedAsByEscape) {
    {
        TestDialog dialog;
        EXPECT_EQ(dialog.DoModal(), IDCANCEL); // no driver
    }
    ScriptedUiDriver ui;
    TestDialog dialog;
    // A step that no dialog input can satisfy: the driver has nothing to do for this dialog, so
    // DoModal cancels it. That gives two failures, one for the dialog left waiting and one for the
    // step never reached.
    ui.ExpectMessageBox("never");
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_THAT(ui.Failures(),
                ElementsAre("\"Test Dialog\" waits for the user, next step: message box \"*\": \"never\"",
                            "not reached: message box \"*\": \"never\""));
}

TEST_F(WindowLayer, DisabledControlsCannotBeUsed) {
    ScriptedUiDriver ui;
    TestDialog dialog;
    // EnableWindow tells whether the window was disabled before, so FALSE means the button was
    // enabled until now and the step succeeded.
    ui.Act("disable the action",
           [](CWnd& active) { return active.GetDlgItem(kAction)->EnableWindow(FALSE) == FALSE; });
    // The refused click must not hold up the script: the edit is still set and Cancel still ends
    // the dialog, which leaves a single failure.
    ui.Click(kAction).SetField(kEdit, "x").Click(IDCANCEL);
    dialog.DoModal();
    EXPECT_EQ(dialog.actions, 0);
    EXPECT_THAT(ui.Failures(), ElementsAre("could not click 15 in \"*\": \"Test Dialog\" is up"));
}

TEST_F(WindowLayer, HandlerExceptionIsReportedAndTheDialogGoesOn) {
    ScriptedUiDriver ui;
    TestDialog dialog;
    dialog.throwOnAction = true;
    // Clicked twice, because the second click shows that the message loop still runs after an
    // exception was reported.
    ui.Click(kAction)
        .ExpectMessageBox("The action failed")
        .Click(kAction)
        .ExpectMessageBox("The action failed");
    ui.Click(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_THAT(ui.Failures(), IsEmpty());
    EXPECT_EQ(dialog.actions, 2);
}

TEST_F(WindowLayer, ModelessDialogTakesActionsWhenTheirConditionHolds) {
    ScriptedUiDriver ui;
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create(kTemplate));
    dialog.progress.SetRange(0, 4);
    // Stays pending while its condition is false and is used up once carried out, so it can add
    // only one action.
    ui.Click(kAction).In(kCaption).When(
        "the bar is at 2", [](CWnd& active) { return ui::ProgressOf(active, kProgress)->position == 2; });
    std::vector<int> actionsSeen;
    for (int step = 0; step < 6; ++step) {
        dialog.progress.StepIt();
        Pump();
        actionsSeen.push_back(dialog.actions);
    }
    // With the upper limit at 4, the first step of 10 takes the bar straight to 4, so it is never
    // seen at 2 and the click keeps waiting.
    EXPECT_THAT(actionsSeen, ElementsAre(0, 0, 0, 0, 0, 0)) << "the step size is 10: the bar is full at once";
    dialog.progress.SetStep(1);
    dialog.progress.SetPos(0);
    actionsSeen.clear();
    for (int step = 0; step < 6; ++step) {
        dialog.progress.StepIt();
        Pump();
        actionsSeen.push_back(dialog.actions);
    }
    // The bar goes 1, 2, 3, 4, 4, 4. The click comes at the second step and does not repeat, so
    // the count stays at 1.
    EXPECT_THAT(actionsSeen, ElementsAre(0, 1, 1, 1, 1, 1));
    EXPECT_EQ(ui::ProgressOf(dialog, kProgress)->position, 4); // held at the upper end
    EXPECT_THAT(ui.Failures(), IsEmpty());
    // Input for a window that is gone is dropped.
    dialog.PostMessage(WM_COMMAND, kAction, 0);
    dialog.DestroyWindow();
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(WindowLayer, TreeItemsLieInRowsOfButtonStateImageAndLabel) {
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create(kTemplate));
    CTreeCtrl& tree = dialog.tree;
    CImageList images; // any list marks the tree as having state images
    tree.SetImageList(&images, TVSIL_STATE);
    HTREEITEM a = tree.InsertItem("A");
    HTREEITEM child = tree.InsertItem("child", a);
    HTREEITEM b = tree.InsertItem("B");
    RECT rect;
    EXPECT_FALSE(tree.GetItemRect(child, &rect, TRUE)); // hidden under a collapsed item
    ASSERT_TRUE(tree.GetItemRect(b, &rect, TRUE));
    // B lies in the second row, right below A, because the hidden child takes up no row.
    EXPECT_EQ(rect.top, CTreeCtrl::kItemHeight);
    struct Case {
        LONG x;
        UINT where;
    };
    // The rectangle was asked for with TRUE and so covers only the label: one pixel to its left is
    // the state image, and past its right edge is the rest of the row. The button lies within the
    // first indent.
    const Case cases[] = {
        {CTreeCtrl::kIndent / 2, TVHT_ONITEMBUTTON},
        {rect.left - 1, TVHT_ONITEMSTATEICON},
        {rect.left + 1, TVHT_ONITEMLABEL},
        {rect.right + 1, TVHT_ONITEMRIGHT},
    };
    for (const Case& c : cases) {
        UINT flags = 0;
        EXPECT_EQ(tree.HitTest(CPoint(c.x, rect.top + 1), &flags), b) << c.x;
        EXPECT_EQ(flags, c.where) << c.x;
    }
    UINT flags = 0;
    // Only A and B have rows, so a point three item heights down is below both.
    EXPECT_EQ(tree.HitTest(CPoint(1, 3 * CTreeCtrl::kItemHeight), &flags), nullptr);
    EXPECT_EQ(flags, TVHT_NOWHERE);
    // A click on the label makes the item current; a double click on it expands it.
    ScriptedUiDriver ui;
    ui.ActOnTreeItem(kTree, "A", ui::TreeAction::ClickLabel).In(kCaption);
    ui.ActOnTreeItem(kTree, "A", ui::TreeAction::DoubleClickLabel).In(kCaption);
    // Both steps are due by now, and this one call has to carry them out in order.
    Pump();
    EXPECT_EQ(tree.GetSelectedItem(), a);
    // The child had no rectangle while A was collapsed, so success here proves that the double
    // click expanded A.
    EXPECT_TRUE(tree.GetItemRect(child, &rect, TRUE));
    EXPECT_THAT(ui.Failures(), IsEmpty());
    // The path is made of labels joined by slashes, from the top level down.
    EXPECT_EQ(ui::FindTreeItem(tree, "A/child"), child);
    EXPECT_EQ(ui::FindTreeItem(tree, "A/none"), nullptr);
}

// A tree longer than the control scrolls: an item brought into view lies within the rows shown,
// and a click there reaches it, however far down the tree it is.
TEST_F(WindowLayer, TreeScrollsItsItemsIntoView) {
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create(kTemplate));
    CTreeCtrl& tree = dialog.tree;
    std::vector<HTREEITEM> items;
    for (int i = 0; i < 5000; ++i)
        items.push_back(tree.InsertItem(("item" + std::to_string(i)).c_str()));
    ScriptedUiDriver ui;
    // Starts at the last item, jumps back up the tree and then moves between close neighbours, so
    // both long and short scrolls are covered.
    for (const int i : {4999, 4100, 3, 12, 11}) {
        ASSERT_TRUE(tree.EnsureVisible(items[i]));
        RECT rect;
        ASSERT_TRUE(tree.GetItemRect(items[i], &rect, TRUE));
        // The top is measured from the first row shown, not from the start of the tree, so even
        // item 4999 must lie within kRowsShown rows.
        EXPECT_GE(rect.top, 0) << i;
        EXPECT_LT(rect.top, CTreeCtrl::kRowsShown * CTreeCtrl::kItemHeight) << i;
        ui.ActOnTreeItem(kTree, "item" + std::to_string(i), ui::TreeAction::ClickLabel).In(kCaption);
        // Run for each item, so that the click is made while this scroll position still holds.
        Pump();
        EXPECT_EQ(tree.GetSelectedItem(), items[i]) << i;
    }
    EXPECT_THAT(ui.Failures(), IsEmpty());
}

TEST_F(WindowLayer, FileDialogAsksTheDriver) {
    {
        CFileDialog dialog(FALSE, "htm");
        EXPECT_EQ(dialog.DoModal(), IDCANCEL); // no driver
    }
    struct Case {
        // No value means that the user cancels.
        std::optional<std::string> chosen;
        INT_PTR result;
        const char* path;
    };
    // The extension is added only when the last part of the path has no dot: "/site.v2/index" gets
    // it in spite of the dot in its directory, while "/site/index.html" keeps its own. A cancelled
    // dialog leaves the path empty.
    const Case cases[] = {
        {"/site/index", IDOK, "/site/index.htm"},
        {"/site.v2/index", IDOK, "/site.v2/index.htm"},
        {"/site/index.html", IDOK, "/site/index.html"},
        {std::nullopt, IDCANCEL, ""},
    };
    for (const Case& c : cases) {
        ScriptedUiDriver ui;
        ui.ExpectFileDialog("Save As", c.chosen);
        CFileDialog dialog(FALSE, "htm", nullptr, OFN_HIDEREADONLY, "HTML|*.htm||");
        // May be set after construction, since DoModal reads the title only when it runs; the
        // script matches the dialog by it.
        dialog.m_ofn.lpstrTitle = "Save As";
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_EQ(dialog.GetPathName(), c.path);
        EXPECT_THAT(ui.Failures(), IsEmpty());
        ASSERT_THAT(ui.FileDialogs(), SizeIs(1));
        EXPECT_EQ(ui.FileDialogs()[0].filter, "HTML|*.htm||");
    }
}

} // namespace
