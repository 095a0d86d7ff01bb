/*
 * Checks the contents.cnt records and the documentation text files that publishers write. The
 * entry tests compare the text FormatContentsEntry returns, with no file involved. The
 * ContentsFileTest tests write through FolderPublisher and CPageFile into a scratch folder and
 * read the files back. In the test of whole runs the order matters: a run is started, its records
 * are written, and CommitExtendedFiles(TRUE) puts the new files in place before they are read.
 */
#include "core/ElementPublisher.h"
#include "core/HtmlFragments.h"

#include "core/PageFile.h"
#include "core/tests/PageTestAids.h"
#include "core/tests/TestAids.h"
#include "ui/uidriver.h"
#include "win/locale.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

namespace fs = std::filesystem;

TEST(ContentsEntry, HasSixLines) {
    UseResourceLibrary();
    struct Case {
        const char* name;
        BOOL hasChildren;
        const char* documentation;
        const char* expected;
    };
    // Five line ends part the six lines; the sixth has none, because WriteLine adds it when the
    // entry goes to a file. With children, line five is the child folder plus "contents.cnt" and
    // line six the folder alone; without, both stay empty but are still there, so the line count
    // holds.
    const Case cases[] = {
        {"no children, no documentation", FALSE, "", "Motor\nwebviewer/class.gif\nclassm1.htm\n\n\n"},
        {"children and documentation", TRUE, "logpkg7.txt",
         "Motor\nwebviewer/class.gif\nclassm1.htm\nlogpkg7.txt\nlogpkg7/contents.cnt\nlogpkg7/"},
        {"child folder ignored without children", FALSE, "logpkg7.txt",
         "Motor\nwebviewer/class.gif\nclassm1.htm\nlogpkg7.txt\n\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ElementPublisher::FormatContentsEntry("Motor", "webviewer/class.gif", "classm1.htm",
                                                        c.documentation, c.hasChildren, "logpkg7/"),
                  c.expected)
            << c.name;
    }
}

TEST(ContentsEntry, LineEndsInsideAFieldBecomeBlanks) {
    UseResourceLibrary();
    // Each CR and each LF becomes a blank of its own, so "d\r\n.txt" gets two. The label would
    // otherwise give lines holding only ")" and "(", which mark blocks of children; joined to "A )
    // (" it needs no backslash.
    EXPECT_EQ(ElementPublisher::FormatContentsEntry("A\n)\n(", "i\r.gif", "p\n.htm", "d\r\n.txt", TRUE, "f\n/"),
              "A ) (\ni .gif\np .htm\nd  .txt\nf /contents.cnt\nf /");
}

// A field that would read as a block marker gets a backslash in front, and so does one of that
// form already, so that the viewer takes one off and reads each back; other fields stay as they are.
TEST(ContentsEntry, FieldsThatReadAsBlockMarkersGetABackslash) {
    UseResourceLibrary();
    struct Case {
        const char* label;
        const char* line;
    };
    // The whole field has to match: any number of backslashes, then a single bracket and nothing
    // more. So "\\(" gains a backslash, while "((", "( " and a backslash with no bracket after it
    // do not.
    const Case cases[] = {
        {"(", "\\("}, {")", "\\)"}, {"\\(", "\\\\("}, {"\\\\)", "\\\\\\)"}, {"((", "(("}, {"( ", "( "},
        {" )", " )"}, {"a)", "a)"}, {"\\", "\\"},     {"\\x(", "\\x("},     {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ((std::string)ElementPublisher::FormatContentsEntry(c.label, "i.gif", "", "", FALSE, ""),
                  std::string(c.line) + "\ni.gif\n\n\n\n")
            << c.label;
}

// A NUL in a label would reach the viewer, which drops it unseen: it shows as the pages show it.
TEST(ContentsEntry, ANulInTheLabelShowsAsThePagesShowIt) {
    UseResourceLibrary();
    // The length is given because a plain C string would end at the NUL and leave only "Si".
    const CString label(std::string_view("Si\0ft", 5));
    // The three bytes are U+FFFD, the replacement character, in UTF-8; the expected text takes it
    // in the form it has after conversion to the code page.
    const std::string standIn = WideToCodePage("\xEF\xBF\xBD");
    EXPECT_EQ((std::string)ElementPublisher::FormatContentsEntry(label, "i.gif", "", "", FALSE, ""),
              "Si" + standIn + "ft\ni.gif\n\n\n\n");
    EXPECT_EQ((std::string)html::EscapeHtml(label), "Si" + standIn + "ft");
}

TEST(ContentsEntry, EmptyLabelAndPageGiveEmptyLines) {
    UseResourceLibrary();
    EXPECT_EQ(ElementPublisher::FormatContentsEntry("", "webviewer/package.gif", "", "", FALSE, ""),
              "\nwebviewer/package.gif\n\n\n\n");
}

class ContentsFileTest : public ::testing::Test {
protected:
    ContentsFileTest() : host(TinyModel()) {}

    ScratchFolder scratch;
    // Members are made in the order they are declared, so the scratch folder must stand before the
    // run that takes its path, and the host before the element looked up in it.
    FakeRunContext run{scratch.Folder()};
    ScriptedUiDriver ui;
    std::unique_ptr<simhost::Host> host;
    LPDISPATCH element = host->Find("class");
};

// One run's records as the publishers append them: the model's under the top file's first line, a
// package into its parent folder's file, its element with inline children into the package's.
void WriteRun(LPDISPATCH element) {
    // The empty folder is the output root. One CPageFile serves all three files in turn and is
    // closed before it is opened on the next.
    FolderPublisher top(element, "");
    FolderPublisher package(element, "logicalview/logpkg7/");
    package.CreateFolders();
    CPageFile file;
    top.OpenPageFile(file, "contents.cnt", TRUE);
    ElementPublisher::WriteLine(file, "View documentation");
    ElementPublisher::WriteLine(file, ElementPublisher::FormatContentsEntry("Model", "webviewer/model.gif",
                                                                            "proj.htm", "", FALSE, ""));
    file.Close();
    package.OpenPageFile(file, package.GetParentFolder() + "contents.cnt", TRUE);
    // Paths in a record are relative to the folder of the file that holds it: "../webviewer" here,
    // "../../webviewer" one folder deeper. The child folder "logpkg7/" leads the viewer to the
    // very file written next.
    ElementPublisher::WriteLine(file, ElementPublisher::FormatContentsEntry("Pkg", "../webviewer/package.gif",
                                                                            "logpkg7/logpkg7.htm", "", TRUE,
                                                                            "logpkg7/"));
    file.Close();
    package.OpenPageFile(file, package.GetFolder() + "contents.cnt", TRUE);
    ElementPublisher::WriteLine(file,
                                ElementPublisher::FormatContentsEntry("Motor", "../../webviewer/class.gif",
                                                                      "classm1.htm", "", FALSE, ""));
    // Motor's entry says FALSE for children although Main follows: the flag stands for children in
    // a contents file of their own, while inline ones lie between the "(" and ")" lines.
    ElementPublisher::WriteChildrenOpen(file);
    ElementPublisher::WriteLine(file, ElementPublisher::FormatContentsEntry("Main", "../../webviewer/dgm.gif",
                                                                            "classm1dgm.htm", "", FALSE, ""));
    ElementPublisher::WriteChildrenClose(file);
    file.Close();
}

// A run's records begin each file anew: the earlier run's file stays until the run goes to its end,
// and then gives way to the new one whole.
TEST_F(ContentsFileTest, RecordsAppendInPublishingOrderAndARunStartsAfresh) {
    // The second pass shows that a run does not add to the file of the one before: if it did, each
    // record would appear twice.
    for (int pass = 0; pass < 2; ++pass) {
        run.StartAnotherRun();
        WriteRun(element);
        // Only the second pass has an earlier file to find; in the first, nothing has been
        // committed yet.
        if (pass == 1) {
            EXPECT_THAT(ReadFile(scratch / "logicalview/logpkg7/contents.cnt"),
                        ::testing::StartsWith("Motor\n"))
                << "the earlier run's, until the run's end";
        }
        CPageFile::CommitExtendedFiles(TRUE);
        EXPECT_EQ(ReadFile(scratch / "contents.cnt"), "View documentation\n"
                                                      "Model\nwebviewer/model.gif\nproj.htm\n\n\n\n")
            << "pass " << pass;
        EXPECT_EQ(ReadFile(scratch / "logicalview/contents.cnt"),
                  "Pkg\n../webviewer/package.gif\nlogpkg7/logpkg7.htm\n\nlogpkg7/contents.cnt\nlogpkg7/\n")
            << "pass " << pass;
        EXPECT_EQ(ReadFile(scratch / "logicalview/logpkg7/contents.cnt"),
                  "Motor\n../../webviewer/class.gif\nclassm1.htm\n\n\n\n"
                  "(\n"
                  "Main\n../../webviewer/dgm.gif\nclassm1dgm.htm\n\n\n\n"
                  ")\n")
            << "pass " << pass;
    }
    EXPECT_THAT(ui.Failures(), ::testing::IsEmpty());
}

TEST_F(ContentsFileTest, DocumentationFileOnlyForNonBlankText) {
    struct Case {
        const char* name;
        const char* text;
        const char* written; // null: no file
    };
    // Blanks, tabs and line breaks alone count as no text, but other text is written untrimmed
    // with one line end added, so a text that already ends in one gets two.
    const Case cases[] = {
        {"plain text", "Drives the belt.", "Drives the belt.\n"},
        {"ends with a line break", "Line one\nLine two\n", "Line one\nLine two\n\n"},
        {"keeps surrounding blanks", "  indented ", "  indented \n"},
        {"empty", "", nullptr},
        {"blanks and line breaks only", "  \n\t\r\n ", nullptr},
    };
    FolderPublisher publisher(element, "pkg/");
    for (const Case& c : cases) {
        const fs::path path = scratch / "pkg/classm1.txt";
        // Without this, a file from an earlier case would still be there when a case expects none.
        fs::remove(path);
        // The name counts from the output root, not from the publisher's folder, and reaches the
        // disk in lower case.
        publisher.WriteTextFile(c.text, "pkg/ClassM1.txt");
        if (c.written)
            EXPECT_EQ(ReadFile(path), c.written) << c.name;
        else
            EXPECT_FALSE(fs::exists(path)) << c.name;
    }
}

TEST_F(ContentsFileTest, DocumentationFileReplacesTheFormerOne) {
    FolderPublisher publisher(element, "");
    // The former text is longer than the new one, so any tail left by writing over it in place
    // would show.
    WriteFile(scratch / "classm1.txt", "a much longer former documentation text\n");
    publisher.WriteTextFile("new", "classm1.txt");
    EXPECT_EQ(ReadFile(scratch / "classm1.txt"), "new\n");
}

} // namespace
