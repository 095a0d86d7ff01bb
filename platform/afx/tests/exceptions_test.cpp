/*
 * Checks which class the throw helpers raise, what text the exceptions give, and how ReportError
 * passes that text to a message box. The plain tests read the text through MessageOf. The
 * ReportError tests use a fixture that swaps in a hook: the hook logs its arguments in g_shown and
 * returns g_answer, so no box appears and the caller's answer can be chosen. These two globals are
 * shared by the fixture's tests.
 */
#include "afx/afxexcept.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

std::vector<std::pair<std::string, UINT>> g_shown;
// SetUp does not reset this, so a test that depends on the answer must set it first; one test
// below leaves it at IDYES.
int g_answer = IDOK;

int RecordingMessageBox(LPCTSTR text, UINT type) {
    g_shown.emplace_back(text, type);
    return g_answer;
}

class ReportError : public ::testing::Test {
protected:
    void SetUp() override {
        g_shown.clear();
        m_previous = AfxSetMessageBoxHook(RecordingMessageBox);
    }
    // Puts back the hook found by SetUp, even when the test itself has installed another one.
    void TearDown() override { AfxSetMessageBoxHook(m_previous); }

private:
    AfxMessageBoxHook m_previous = nullptr;
};

// The buffer starts full of '#', so a message written without its terminating zero would show
// trailing '#' characters. Returning through c_str() cuts the string at the first zero.
std::string MessageOf(const CException& e, UINT max = 256) {
    std::string buffer(max, '#');
    e.GetErrorMessage(buffer.data(), max);
    return buffer.c_str();
}

// The "ole out of memory" row expects the OLE helper to raise a CMemoryException for
// E_OUTOFMEMORY, not a COleException.
TEST(Exceptions, ThrowHelpersThrowTheRightClassAsPointers) {
    const struct {
        const char* name;
        void (*thrower)();
        bool (*isRightClass)(CException*);
        const char* message;
    } cases[] = {
        {"memory", [] { AfxThrowMemoryException(); },
         [](CException* e) { return dynamic_cast<CMemoryException*>(e) != nullptr; }, "Out of memory."},
        {"ole", [] { AfxThrowOleException(DISP_E_MEMBERNOTFOUND); },
         [](CException* e) { return dynamic_cast<COleException*>(e) != nullptr; }, "Member not found."},
        {"ole out of memory", [] { AfxThrowOleException(E_OUTOFMEMORY); },
         [](CException* e) { return dynamic_cast<CMemoryException*>(e) != nullptr; }, "Out of memory."},
        {"dispatch", [] { AfxThrowOleDispatchException(7, "Host says no", 3); },
         [](CException* e) { return dynamic_cast<COleDispatchException*>(e) != nullptr; }, "Host says no"},
        {"file", [] { AfxThrowFileException(CFileException::fileNotFound, 2, "/tmp/a.htm"); },
         [](CException* e) { return dynamic_cast<CFileException*>(e) != nullptr; },
         "/tmp/a.htm was not found."},
    };
    for (const auto& c : cases) {
        try {
            c.thrower();
            ADD_FAILURE() << "nothing thrown: " << c.name;
        } catch (CException* e) {
            EXPECT_TRUE(c.isRightClass(e)) << c.name;
            EXPECT_EQ(MessageOf(*e), c.message) << c.name;
            // Exceptions are thrown as pointers, so the catcher disposes of them, and only after
            // the last use of e.
            e->Delete();
        }
    }
}

// Cause 999 is none of the known ones and must read like genericException; an empty name becomes
// "an unnamed file".
TEST(Exceptions, FileMessagesNameTheFileAndItsCause) {
    const struct {
        int cause;
        const char* file;
        const char* message;
    } cases[] = {
        {CFileException::accessDenied, "/out", "Access to /out was denied."},
        {CFileException::badPath, "x:/y", "x:/y contains an invalid path."},
        {CFileException::diskFull, "", "Disk full while accessing an unnamed file."},
        {CFileException::genericException, "f", "An unexpected error occurred while accessing f."},
        {999, "f", "An unexpected error occurred while accessing f."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageOf(CFileException(c.cause, -1, c.file)), c.message);

    EXPECT_EQ(CFileException::OsErrorToException(ENOENT), CFileException::fileNotFound);
    EXPECT_EQ(CFileException::OsErrorToException(EISDIR), CFileException::accessDenied);
    EXPECT_EQ(CFileException::OsErrorToException(ENOSPC), CFileException::diskFull);
    EXPECT_EQ(CFileException::OsErrorToException(12345), CFileException::genericException);
}

TEST(Exceptions, MessagesAreTruncatedToTheBuffer) {
    COleException e(DISP_E_MEMBERNOTFOUND);
    // Seven bytes hold six characters and the terminator, so "Member not found." is cut to
    // "Member".
    EXPECT_EQ(MessageOf(e, 7), "Member");
    char one[1] = {'#'};
    // One byte has room for the terminator alone, which still counts as success; a size of 0 does
    // not.
    EXPECT_TRUE(e.GetErrorMessage(one, 1));
    EXPECT_EQ(one[0], 0);
    EXPECT_FALSE(e.GetErrorMessage(nullptr, 0));
}

TEST(Exceptions, CodesWithoutTextHaveNoMessage) {
    COleException e(static_cast<SCODE>(0x80041234u));
    // The leading '#' shows that a failing call still empties the buffer.
    char buffer[16] = "#";
    EXPECT_FALSE(e.GetErrorMessage(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
}

TEST_F(ReportError, ShowsTheMessageThroughTheHook) {
    COleException member(DISP_E_MEMBERNOTFOUND);
    g_answer = IDOK;
    EXPECT_EQ(member.ReportError(), IDOK);
    COleException unknown(static_cast<SCODE>(0x80041234u));
    // Differs from the first answer, to show that ReportError returns what the hook gave.
    g_answer = IDYES;
    EXPECT_EQ(unknown.ReportError(MB_YESNO | MB_ICONQUESTION), IDYES);
    ASSERT_EQ(g_shown.size(), 2u);
    EXPECT_EQ(g_shown[0], (std::pair<std::string, UINT>("Member not found.", MB_OK)));
    EXPECT_EQ(g_shown[1],
              (std::pair<std::string, UINT>("No error message is available.", MB_YESNO | MB_ICONQUESTION)));
}

TEST_F(ReportError, ANullHookRestoresTheDefault) {
    // Setting a hook returns the one it replaces, here the recorder installed by SetUp.
    AfxMessageBoxHook mine = AfxSetMessageBoxHook(nullptr);
    EXPECT_EQ(mine, RecordingMessageBox);
    testing::internal::CaptureStderr();
    EXPECT_EQ(AfxShowMessageBox("to stderr", MB_OK), IDOK);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("to stderr"), std::string::npos);
    EXPECT_TRUE(g_shown.empty());
}

} // namespace
