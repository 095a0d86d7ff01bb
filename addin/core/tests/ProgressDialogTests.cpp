// The progress dialog of a run: elapsed time, steps on the bar, and the continue flag.
#include "core/ProgressDialog.h"

#include "core/tests/TestAids.h"
#include "resources/ResourceIds.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// The hours wrap at 24: 25 * 3600 = 90000 seconds is one day and one hour and reads 01:00:00.
TEST(ElapsedTime, HoursMinutesSecondsWithinADay) {
    UseResourceLibrary();
    struct Case {
        LONGLONG seconds;
        const char* text;
    };
    const Case cases[] = {
        {0, "Elapsed Time: 00:00:00"},         {59, "Elapsed Time: 00:00:59"},
        {3599, "Elapsed Time: 00:59:59"},      {3600 + 2 * 60 + 3, "Elapsed Time: 01:02:03"},
        {25 * 3600, "Elapsed Time: 01:00:00"}, // a day is not shown
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatElapsedTime(c.seconds), c.text) << c.seconds;
}

class ProgressBar : public ::testing::Test {
protected:
    void SetUp() override {
        UseResourceLibrary();
        // A failed assertion in SetUp skips the test body, so the tests can use bar_ without
        // checking it.
        ASSERT_TRUE(progress_.Create(IDD_PROGRESS, nullptr));
        bar_ = static_cast<CProgressCtrl*>(progress_.GetDlgItem(IDC_PROGRESS_BAR));
        ASSERT_NE(bar_, nullptr);
    }
    // Takes the steps and gives the bar's positions after each.
    std::vector<int> Step(int steps) {
        std::vector<int> positions;
        for (int i = 0; i < steps; ++i) {
            // Each call with TRUE takes one step, and must keep returning TRUE even when the bar
            // is already full.
            EXPECT_TRUE(progress_.UpdateStatus(nullptr, TRUE));
            positions.push_back(bar_->GetPos());
        }
        return positions;
    }

    CProgressDialog progress_;
    CProgressCtrl* bar_ = nullptr;
};

TEST_F(ProgressBar, StartsRunningWithTheInitialStatus) {
    EXPECT_TRUE(progress_.IsRunning());
    EXPECT_EQ(progress_.GetStatusText(), "Initializing");
    CString shown;
    progress_.GetDlgItemText(IDC_STATUS, shown);
    EXPECT_EQ(shown, "Initializing");
}

TEST_F(ProgressBar, OneStepPerAnnouncedStepAndFullWhenOverstepped) {
    progress_.SetStepCount(5);
    int lower = -1, upper = -1;
    bar_->GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 5);
    EXPECT_EQ(Step(7), (std::vector<int>{1, 2, 3, 4, 5, 5, 5}));
}

TEST_F(ProgressBar, LargeStepCountsAreScaledIntoTheBarsRange) {
    // More steps than the bar's top of 32767, so positions are scaled: step 35000 gives 35000 *
    // 32767 / 70000 = 16383, rounded down, and the last step gives exactly 32767. The product
    // 70000 * 32767 does not fit in a signed 32-bit integer.
    constexpr int kSteps = 70000;
    progress_.SetStepCount(kSteps);
    int lower = -1, upper = -1;
    bar_->GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 32767);
    const std::vector<int> positions = Step(kSteps);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_GE(positions.front(), 0);
    // Index 34999 holds the position after step 35000, as the first entry is taken after step 1.
    EXPECT_EQ(positions[kSteps / 2 - 1], 32767 / 2);
    EXPECT_EQ(positions.back(), 32767);
}

TEST_F(ProgressBar, AfterCancelNothingChanges) {
    progress_.SetStepCount(10);
    EXPECT_TRUE(progress_.UpdateStatus("Creating Directories", TRUE));
    // SendMessage returns only after the dialog has handled the command, so the flag can be
    // checked at once.
    progress_.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_FALSE(progress_.IsRunning());
    // The refused update must leave both the text and the bar as the one accepted step set them.
    EXPECT_FALSE(progress_.UpdateStatus("Publishing Class Motor", TRUE));
    EXPECT_EQ(progress_.GetStatusText(), "Creating Directories");
    EXPECT_EQ(bar_->GetPos(), 1);
    EXPECT_TRUE(IsWindow(progress_.m_hWnd)); // the window stays until the run ends
}

} // namespace
