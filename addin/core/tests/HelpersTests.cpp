/*
 * Checks the small helpers for resource texts, numbers, paths, blanks, warnings and dispatch
 * pointers against fixed results. The fixture loads the resource library before each test, since
 * the text lookups and the warning box read their strings from it. The resource handle is shared
 * by the whole process, so a test that clears it has to load the library again.
 */
#include "core/Helpers.h"

#include "resources/ResourceIds.h"
#include "resources/TestResources.h"
#include "testsupport/CountingDispatch.h"
#include "testsupport/ScriptedUiDriver.h"
#include "ui/uidriver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

using ::testing::IsEmpty;

namespace {

using testsupport::ScriptedUiDriver;

class Helpers : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(UseResourceLibrary(), nullptr) << LastLoadError(); }
};

TEST_F(Helpers, LoadResStringGivesTheTableText) {
    struct Case {
        UINT id;
        const char* text;
    };
    // The ids 999999 and 0 stand for no text and must give an empty string.
    for (const Case& c : {Case{IDS_ADDIN_NAME, "VeskelHY Plexivo"}, Case{IDS_SETTINGS_SECTION, "Options"},
                          Case{IDS_SETTING_LEVEL_OF_DETAIL, "LevelOfDetail"},
                          Case{IDS_SETTING_ROOT_FILE_NAME, "RootFileName"}, Case{999999, ""}, Case{0, ""}}) {
        EXPECT_EQ(LoadResString(c.id), c.text) << c.id;
    }
}

TEST_F(Helpers, LoadResStringWithoutResourcesIsEmpty) {
    AfxSetResourceHandle(nullptr);
    EXPECT_EQ(LoadResString(IDS_ADDIN_NAME), "");
    UseResourceLibrary(); // for the tests that run after this one in the same process
}

TEST_F(Helpers, Numbers) {
    EXPECT_EQ(IntToString(0), "0");
    EXPECT_EQ(IntToString(-42), "-42");
    EXPECT_EQ(IntToString(INT_MIN), "-2147483648");
    struct Case {
        const char* text;
        int value;
    };
    // Reading skips leading white space, takes an optional sign and stops at the first character
    // that is no digit: "2a" gives 2 and "0x1F" gives 0. Values out of range end at INT_MAX or
    // INT_MIN.
    for (const Case& c :
         {Case{"", 0}, Case{"2a", 2}, Case{"  -17", -17}, Case{"+5", 5}, Case{"abc", 0}, Case{"\t\n 9 9", 9},
          Case{"0x1F", 0}, Case{"99999999999", INT_MAX}, Case{"-99999999999", INT_MIN}}) {
        EXPECT_EQ(StringToInt(c.text), c.value) << '"' << c.text << '"';
    }
    EXPECT_EQ(StringToInt(nullptr), 0);
}

TEST_F(Helpers, NormalizePath) {
    struct Case {
        const char* text;
        BOOL dropBlanks;
        const char* normal;
    };
    for (const Case& c : {Case{"C:\\My Site\\index.htm", FALSE, "C:/My Site/index.htm"},
                          Case{"C:\\My Site\\index.htm", TRUE, "C:/MySite/index.htm"},
                          Case{"two  blanks\\", TRUE, "twoblanks/"},
                          Case{"\xc3\x84\\\xc3\xb6 x", TRUE, "\xc3\x84/\xc3\xb6x"}, Case{"", TRUE, ""}}) {
        // NormalizePath changes the string in place, so each case starts from its own copy.
        CString path(c.text);
        NormalizePath(path, c.dropBlanks);
        EXPECT_EQ(path, c.normal) << c.text << " " << c.dropBlanks;
    }
}

TEST_F(Helpers, TrimmedCopy) {
    EXPECT_EQ(TrimmedCopy("   "), "");
    EXPECT_EQ(TrimmedCopy(" \t a  b \r\n"), "a  b");
    EXPECT_EQ(TrimmedCopy(""), "");
}

TEST_F(Helpers, ShowWarningShowsTheTwoTexts) {
    ScriptedUiDriver ui;
    // The first id passed to ShowWarning gives the title and the second the text.
    ui.ExpectMessageBox("Options", IDOK, "VeskelHY Plexivo");
    ShowWarning(IDS_ADDIN_NAME, IDS_SETTINGS_SECTION);
    EXPECT_THAT(ui.Failures(), IsEmpty());
    // A fatal check, because the lines below index the first box.
    ASSERT_EQ(ui.MessageBoxes().size(), 1u);
    EXPECT_EQ(ui.MessageBoxes()[0].owner, nullptr);
    EXPECT_EQ(ui.MessageBoxes()[0].type, MB_OK | MB_ICONWARNING);
}

TEST_F(Helpers, AttachIfNotNull) {
    testsupport::CountingDispatch held, owned, borrowed;
    COleDispatchDriver proxy(&held, FALSE);
    // A null pointer leaves the proxy attached to what it held before.
    EXPECT_FALSE(AttachIfNotNull(nullptr, proxy, TRUE));
    EXPECT_EQ(proxy.m_lpDispatch, &held);

    EXPECT_TRUE(AttachIfNotNull(&owned, proxy, TRUE));
    EXPECT_EQ(proxy.m_lpDispatch, &owned);
    proxy.ReleaseDispatch();
    // Attached with TRUE, the proxy owns the reference, and its release takes the count from 1 to
    // 0.
    EXPECT_EQ(owned.refs, 0u);

    EXPECT_TRUE(AttachIfNotNull(&borrowed, proxy, FALSE));
    proxy.ReleaseDispatch();
    // Attached with FALSE, the reference stays with the caller; held was attached that way too, so
    // replacing it released nothing.
    EXPECT_EQ(borrowed.refs, 1u);
    EXPECT_EQ(held.refs, 1u);
}

} // namespace
