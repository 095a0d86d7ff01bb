#include "core/PageFile.h"

#include "core/tests/TestAids.h"
#include "ui/uidriver.h"
#include "win/files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>

using ::testing::IsEmpty;

namespace {

constexpr UINT kReplace = CFile::modeCreate | CFile::modeWrite;
constexpr UINT kExtend = CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite;

void Put(CPageFile& file, const std::string& text) {
    file.Write(text.data(), static_cast<UINT>(text.size()));
}

class PageFileTest : public ::testing::Test {
protected:
    CString PathOf(const std::string& name) const { return (scratch / name).c_str(); }
    // Opens, writes and closes one file as the writers do.
    void WritePage(CPageFile& file, const std::string& name, const std::string& text, bool append) {
        file.Open(PathOf(name), append ? kExtend : kReplace);
        if (append)
            file.SetAppend();
        Put(file, text);
        file.Close();
    }

    // The sharing-violation warning comes next, once, with the file and the system's reason.
    void ExpectWarning(const std::string& name, const std::string& reason) {
        ui.ExpectMessageBox(
            "Plexivo has encountered a sharing violation.  \n\nNormally, this is caused by "
            "simultaneously publishing and viewing a model in the same directory.  \nShut down "
            "all web browsers that you are viewing the model with and try again.\n\nThe file " +
                std::string(PathOf(name)) + " could not be written: " + reason + ".",
            IDOK, "Publishing HTML");
    }
    void TearDown() override {
        ClearFileFaults();
        EXPECT_THAT(ui.Failures(), IsEmpty());
        for (const MessageBoxEvent& box : ui.MessageBoxes()) {
            EXPECT_EQ(box.owner, nullptr);
            EXPECT_EQ(box.type, MB_OK | MB_ICONWARNING);
        }
    }

    ScratchFolder scratch;
    FakeRunContext run{scratch.Folder()};
    ScriptedUiDriver ui;
};

struct WriteCase {
    const char* name;
    const char* before; // null: no file before
    bool append;
    const char* written;
    const char* after;
};

class PageFileWriteTest : public PageFileTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(PageFileWriteTest, CreatesReplacesOrExtendsTheFile) {
    const WriteCase& c = GetParam();
    if (c.before)
        WriteFile(scratch / "page.htm", c.before);
    CPageFile file;
    WritePage(file, "page.htm", c.written, c.append);
    CPageFile::CommitExtendedFiles(TRUE); // the run's end

    ASSERT_TRUE(std::filesystem::exists(scratch / "page.htm"));
    EXPECT_EQ(ReadFile(scratch / "page.htm"), c.after);
    EXPECT_EQ(file.GetLength(), 0u);
    EXPECT_TRUE(file.GetFilePath().IsEmpty());
    EXPECT_TRUE(run.Running());
    EXPECT_THAT(ui.MessageBoxes(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageFileWriteTest,
    ::testing::Values(WriteCase{"NewFile", nullptr, false, "<HTML>\n", "<HTML>\n"},
                      WriteCase{"ReplacesLongerFile", "old text that is longer\n", false, "new\n", "new\n"},
                      // A run's first records begin the file anew, in place of the earlier run's.
                      WriteCase{"FirstAppendOfTheRunReplacesTheEarlierFile", "line 1\n", true, "line 2\n",
                                "line 2\n"},
                      WriteCase{"AppendCreatesMissingFile", nullptr, true, "line 1\n", "line 1\n"},
                      WriteCase{"EmptyBufferCreatesEmptyFile", nullptr, false, "", ""},
                      WriteCase{"EmptyBufferReplacesWithEmptyFile", "old\n", false, "", ""},
                      WriteCase{"EmptyAppendLeavesFileUnchanged", "old\n", true, "", "old\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A contents file stands only where records were written: an append of nothing makes no file, and
// a file it finds (an earlier run's) does not count as one this run wrote.
TEST_F(PageFileTest, AnAppendOfNothingMakesNoFile) {
    CPageFile file;
    WritePage(file, "contents.cnt", "", true);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(scratch / "contents.cnt")));
    EXPECT_FALSE(run.Files().WasWritten("contents.cnt"));
    WriteFile(scratch / "contents.cnt", "earlier\n");
    WritePage(file, "contents.cnt", "", true);
    EXPECT_EQ(ReadFile(scratch / "contents.cnt"), "earlier\n");
    EXPECT_FALSE(run.Files().WasWritten("contents.cnt"));
    WritePage(file, "contents.cnt", "record\n", true);
    EXPECT_TRUE(run.Files().WasWritten("contents.cnt"));
    EXPECT_TRUE(run.Running());
    EXPECT_THAT(ui.MessageBoxes(), IsEmpty());
}

TEST_F(PageFileTest, OpenOnlyRecordsThePath) {
    CPageFile file;
    EXPECT_TRUE(file.Open(PathOf("page.htm"), kReplace));
    EXPECT_EQ(file.GetFilePath(), PathOf("page.htm"));
    EXPECT_FALSE(std::filesystem::exists(scratch / "page.htm"));
}

TEST_F(PageFileTest, BytesWrittenWithoutPathGoAheadOfTheNextFile) {
    CPageFile file;
    Put(file, "early ");
    file.Close(); // nothing recorded: the bytes stay
    EXPECT_EQ(file.GetLength(), 6u);
    WritePage(file, "page.htm", "own", false);
    EXPECT_EQ(ReadFile(scratch / "page.htm"), "early own");
}

TEST_F(PageFileTest, OpeningAgainWritesThePendingFileFirst) {
    CPageFile file;
    file.Open(PathOf("first.htm"), kReplace);
    Put(file, "first");
    file.Open(PathOf("second.htm"), kReplace);
    EXPECT_EQ(ReadFile(scratch / "first.htm"), "first");
    EXPECT_FALSE(std::filesystem::exists(scratch / "second.htm"));
    Put(file, "second");
    file.Close();
    EXPECT_EQ(ReadFile(scratch / "second.htm"), "second");
}

TEST_F(PageFileTest, DestructorWritesTheRecordedFile) {
    {
        CPageFile file;
        file.Open(PathOf("page.htm"), kReplace);
        Put(file, "written at the end");
    }
    EXPECT_EQ(ReadFile(scratch / "page.htm"), "written at the end");
}

TEST_F(PageFileTest, FileThatCannotBeOpenedWarnsAndStopsTheRun) {
    SetFileFault(FileOperation::Create, 2); // the second file cannot be created
    ExpectWarning("busy.htm", "Permission denied");
    CPageFile file;
    WritePage(file, "good.htm", "good", false);
    WritePage(file, "busy.htm", "lost", false);

    EXPECT_EQ(ui.MessageBoxes().size(), 1u);
    EXPECT_FALSE(run.Running());
    EXPECT_FALSE(std::filesystem::exists(scratch / "busy.htm"));
    EXPECT_EQ(ReadFile(scratch / "good.htm"), "good");
    EXPECT_TRUE(file.GetFilePath().IsEmpty());

    // The failed file's bytes are gone: the next file holds only its own.
    WritePage(file, "next.htm", "next", false);
    EXPECT_EQ(ReadFile(scratch / "next.htm"), "next");
    EXPECT_EQ(ui.MessageBoxes().size(), 1u);
}

TEST_F(PageFileTest, FileInMissingFolderWarns) {
    ExpectWarning("missing/page.htm", "No such file or directory");
    CPageFile file;
    WritePage(file, "missing/page.htm", "text", false);
    EXPECT_EQ(ui.MessageBoxes().size(), 1u);
    EXPECT_FALSE(run.Running());
}

TEST_F(PageFileTest, DestructorOfAFailingFileWarnsWithoutThrowing) {
    SetFileFault(FileOperation::Create, 1);
    ExpectWarning("busy.htm", "Permission denied");
    EXPECT_NO_THROW({
        CPageFile file;
        file.Open(PathOf("busy.htm"), kReplace);
        Put(file, "lost");
    });
    EXPECT_EQ(ui.MessageBoxes().size(), 1u);
    EXPECT_FALSE(run.Running());
}

TEST_F(PageFileTest, FailedWriteKeepsTheFormerFileAndStopsTheRun) {
    ExpectWarning("page.htm", "No space left on device");
    CPageFile file;
    WritePage(file, "page.htm", "good page\n", false);
    SetFileFault(FileOperation::Write, 1); // half of the page is written, then the disk is full
    WritePage(file, "page.htm", std::string(1000, 'x'), false);
    EXPECT_EQ(ReadFile(scratch / "page.htm"), "good page\n");
    EXPECT_EQ(ui.MessageBoxes().size(), 1u);
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch / ""),
                            std::filesystem::directory_iterator()),
              1)
        << "nothing is left beside the page";

    WritePage(file, "next.htm", "next", false);
    EXPECT_EQ(ReadFile(scratch / "next.htm"), "next");
}

// A page that is not there yet is written at its name; cut short by a full disk, it is removed.
TEST_F(PageFileTest, NewFileThatCannotBeWrittenWholeIsRemoved) {
    ExpectWarning("page.htm", "No space left on device");
    CPageFile file;
    SetFileFault(FileOperation::Write, 1);
    WritePage(file, "page.htm", std::string(1000, 'x'), false);
    EXPECT_EQ(ui.MessageBoxes().size(), 1u);
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch / ""),
                            std::filesystem::directory_iterator()),
              0)
        << "nothing is left of the page";
}

TEST_F(PageFileTest, FailedRenameKeepsTheFormerFileAndLeavesNothingBeside) {
    ExpectWarning("page.htm", "Permission denied");
    CPageFile file;
    WritePage(file, "page.htm", "good page\n", false);
    SetFileFault(FileOperation::Rename, 1); // the new page is written but cannot take its name
    WritePage(file, "page.htm", "new page\n", false);
    EXPECT_EQ(ReadFile(scratch / "page.htm"), "good page\n");
    EXPECT_EQ(ui.MessageBoxes().size(), 1u);
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch / ""),
                            std::filesystem::directory_iterator()),
              1);
}

// A page writes the pages of its members while it is open; when one of them cannot be written the
// run stops and the outer page is closed cut short: it must not take the place of a good page.
TEST_F(PageFileTest, PageOpenWhileAnotherFailedReplacesNoGoodPage) {
    ExpectWarning("member.htm", "Permission denied");
    CPageFile first;
    WritePage(first, "outer.htm", "good outer page\n", false);
    CPageFile outer;
    outer.Open(PathOf("outer.htm"), kReplace);
    Put(outer, "outer page cut short\n");
    CPageFile member;
    WritePage(member, "member.htm", "good member page\n", false);
    SetFileFault(FileOperation::Rename, 1);
    WritePage(member, "member.htm", "member page\n", false);
    CPageFile fresh; // a page that did not exist is written as it stands
    fresh.Open(PathOf("fresh.htm"), kReplace);
    Put(fresh, "fresh page\n");
    outer.Close();
    fresh.Close();
    EXPECT_EQ(ReadFile(scratch / "outer.htm"), "good outer page\n");
    EXPECT_EQ(ReadFile(scratch / "fresh.htm"), "fresh page\n");
    EXPECT_EQ(ReadFile(scratch / "member.htm"), "good member page\n");
    // A page opened after the failure is cut short by the stop as well: the good page stays.
    WritePage(outer, "outer.htm", "opened after the failure\n", false);
    EXPECT_EQ(ReadFile(scratch / "outer.htm"), "good outer page\n");
    // The next run writes it again.
    run.StartAnotherRun();
    WritePage(outer, "outer.htm", "new outer page\n", false);
    EXPECT_EQ(ReadFile(scratch / "outer.htm"), "new outer page\n");
}

TEST_F(PageFileTest, FailedAppendLeavesTheFileAsItWas) {
    ExpectWarning("contents.cnt", "No space left on device");
    CPageFile file;
    WritePage(file, "contents.cnt", "record\n", true);
    SetFileFault(FileOperation::Write, 1);
    WritePage(file, "contents.cnt", std::string(1000, 'x'), true);
    EXPECT_EQ(ReadFile(scratch / "contents.cnt"), "record\n");
    EXPECT_EQ(ui.MessageBoxes().size(), 1u);
    EXPECT_FALSE(run.Running());
}

// ---- Files cut short and hostile folders ----

TEST_F(PageFileTest, PageCutByAHostErrorEndsWithItsFoot) {
    // The writer throws after the head, as a host call that fails in the middle of a page.
    EXPECT_THROW(
        {
            CPageFile file;
            file.Open(PathOf("cut.htm"), kReplace);
            Put(file, "<html>\n<body>\n");
            file.SetPendingFoot("</body>\n</html>\n");
            Put(file, "<p>first part</p>\n");
            throw std::runtime_error("host error");
        },
        std::runtime_error);
    EXPECT_EQ(ReadFile(scratch / "cut.htm"), "<html>\n<body>\n<p>first part</p>\n</body>\n</html>\n");

    // A writer that writes its foot itself owes nothing more.
    CPageFile file;
    file.Open(PathOf("whole.htm"), kReplace);
    file.SetPendingFoot("</body>\n</html>\n");
    Put(file, "</body>\n</html>\n");
    file.SetPendingFoot(CString());
    file.Close();
    EXPECT_EQ(ReadFile(scratch / "whole.htm"), "</body>\n</html>\n");
}

// A host error between opening a page and its first byte: no empty file stands for the page, and a
// page of an earlier run stays as it was. An empty page closed as it should is written, and so is
// one opened and dropped while an earlier error is being handled.
TEST_F(PageFileTest, PageAnErrorLeftBeforeItsFirstByteIsNotWritten) {
    WriteFile(scratch / "earlier.htm", "earlier page\n");
    for (const char* name : {"new.htm", "earlier.htm"}) {
        EXPECT_THROW(
            {
                CPageFile file;
                file.Open(PathOf(name), kReplace);
                throw std::runtime_error("host error");
            },
            std::runtime_error);
    }
    EXPECT_FALSE(std::filesystem::exists(scratch / "new.htm"));
    EXPECT_EQ(ReadFile(scratch / "earlier.htm"), "earlier page\n");

    CPageFile empty;
    empty.Open(PathOf("empty.htm"), kReplace);
    empty.Close();
    EXPECT_TRUE(std::filesystem::exists(scratch / "empty.htm"));

    try {
        throw std::runtime_error("host error");
    } catch (const std::runtime_error&) {
        CPageFile late; // not left by the error
        late.Open(PathOf("late.htm"), kReplace);
    }
    EXPECT_TRUE(std::filesystem::exists(scratch / "late.htm"));
}

TEST_F(PageFileTest, BlocksLeftOpenAcrossFilesAreClosed) {
    run.StartAnotherRun();
    CPageFile file;
    // One file opens two blocks, another closes one of them; the third stays open (a host error).
    file.Open(PathOf("contents.cnt"), kExtend);
    file.SetAppend();
    file.WriteBlockMarker(TRUE);
    Put(file, "record\n");
    file.WriteBlockMarker(TRUE);
    file.Close();
    file.Open(PathOf("contents.cnt"), kExtend);
    file.SetAppend();
    file.WriteBlockMarker(FALSE);
    file.Close();
    file.Open(PathOf("balanced.cnt"), kExtend);
    file.SetAppend();
    file.WriteBlockMarker(TRUE);
    file.WriteBlockMarker(FALSE);
    file.Close();

    CPageFile::CloseOpenBlocks();
    EXPECT_EQ(ReadFile(scratch / "contents.cnt"), "(\nrecord\n(\n)\n)\n");
    EXPECT_EQ(ReadFile(scratch / "balanced.cnt"), "(\n)\n");
    CPageFile::CloseOpenBlocks(); // nothing is left open
    EXPECT_EQ(ReadFile(scratch / "contents.cnt"), "(\nrecord\n(\n)\n)\n");
}

// An append that failed took a block's "(" or ")" and records with it: later appends to that file
// would close blocks it never opened or add children to a record it does not hold, so they are
// dropped; the blocks the file does hold are closed, and other files take records as before.
TEST_F(PageFileTest, FileWhoseAppendFailedTakesNoMoreRecordsButClosesItsBlocks) {
    ExpectWarning("contents.cnt", "Permission denied");
    CPageFile file;
    const auto append = [&](const std::string& record, std::optional<BOOL> marker) {
        file.Open(PathOf("contents.cnt"), kExtend);
        file.SetAppend();
        Put(file, record);
        if (marker)
            file.WriteBlockMarker(*marker);
        file.Close();
    };
    append("Package\nicon.gif\n\n\n\n\n", TRUE);
    SetFileFault(FileOperation::Create, 1);
    append("Class\nicon.gif\n\n\n\n\n", TRUE);
    append("Operation\nicon.gif\n\n\n\n\n", FALSE); // a child of the lost record, and its ")"
    WritePage(file, "other.cnt", "Other\nicon.gif\n\n\n\n\n", true);
    CPageFile::CloseOpenBlocks();
    EXPECT_EQ(ReadFile(scratch / "contents.cnt"), "Package\nicon.gif\n\n\n\n\n(\n)\n");
    EXPECT_EQ(ReadFile(scratch / "other.cnt"), "Other\nicon.gif\n\n\n\n\n");
    EXPECT_EQ(ui.MessageBoxes().size(), 1u);
}

// The ")" lines that would close a file's blocks cannot be written: the file keeps its count, and
// the next call closes them.
TEST_F(PageFileTest, BlocksThatCouldNotBeClosedAreClosedByTheNextCall) {
    ExpectWarning("contents.cnt", "Permission denied");
    CPageFile file;
    file.Open(PathOf("contents.cnt"), kExtend);
    file.SetAppend();
    file.WriteBlockMarker(TRUE);
    file.Close();
    SetFileFault(FileOperation::Create, 1);
    CPageFile::CloseOpenBlocks();
    EXPECT_EQ(ReadFile(scratch / "contents.cnt"), "(\n");
    CPageFile::CloseOpenBlocks();
    EXPECT_EQ(ReadFile(scratch / "contents.cnt"), "(\n)\n");
    EXPECT_EQ(ui.MessageBoxes().size(), 1u);
}

// A publisher cut short between a record and the files it names: the records it added lead to no
// file the run has not written (a file an earlier run left there neither); those written before it
// and links to other places stay as they are.
TEST_F(PageFileTest, RecordsOfACutPublisherLinkOnlyFilesThatTheRunWrote) {
    run.StartAnotherRun();
    std::filesystem::create_directories(scratch / "pkg");
    WriteFile(scratch / "earlier.htm", "a page of an earlier run\n");
    CPageFile file;
    WritePage(file, "written.htm", "page\n", false);
    const std::string before = "Earlier\nicon.gif\ngone.htm\n\n\n\n";
    WritePage(file, "contents.cnt", before, true);
    CPageFile::ForgetAddedRecords(); // the publisher before ended as it should
    WritePage(file, "contents.cnt",
              "Written\nicon.gif\nwritten.htm\nwritten.txt\n\n\n(\n"
              "Guide\nurl.gif\nhttps://example.org/Guide.htm\n\n\n\n)\n"
              "Package\nfolder.gif\npkg/pkg.htm\npkg/pkg.txt\npkg/contents.cnt\npkg/\n"
              "Stale\nicon.gif\nearlier.htm\n\n\n\n",
              true);
    WritePage(file, "pkg/contents.cnt", "Class\n../class.gif\nclass.htm\n\n\n\n", true);
    CPageFile::DropLinksToUnwrittenFiles();
    EXPECT_EQ(ReadFile(scratch / "contents.cnt"),
              before + "Written\nicon.gif\nwritten.htm\n\n\n\n(\n"
                       "Guide\nurl.gif\nhttps://example.org/Guide.htm\n\n\n\n)\n"
                       "Package\nfolder.gif\n\n\npkg/contents.cnt\npkg/\n"
                       "Stale\nicon.gif\n\n\n\n\n");
    EXPECT_EQ(ReadFile(scratch / "pkg/contents.cnt"), "Class\n../class.gif\n\n\n\n\n");

    // In the next run the contents file it names is the earlier run's: a record loses its child
    // folder too.
    run.StartAnotherRun();
    WritePage(file, "contents.cnt", "Late\nfolder.gif\n\n\npkg/contents.cnt\npkg/\n", true);
    CPageFile::DropLinksToUnwrittenFiles();
    CPageFile::CommitExtendedFiles(TRUE);
    EXPECT_EQ(ReadFile(scratch / "contents.cnt"), "Late\nfolder.gif\n\n\n\n\n");
}

// The fields are hrefs: each is looked for as a web server reads it, escapes decoded and "./" a
// plain level; a field whose first segment reads as a URL scheme is no file of the site.
TEST_F(PageFileTest, RecordFieldsAreReadAsHrefs) {
    const struct {
        std::string field;
        bool kept;
    } cases[] = {
        {"my%20page.htm", true},     {"./a:b.htm", true},        {"caf%C3%A9.htm", true},
        {"my%20page.htm#top", true}, {"gone%20page.htm", false}, {"./gone:b.htm", false},
        {"my page%2520.htm", false}, {"http://x", true},         {"mailto:a@b", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        run.StartAnotherRun();
        std::filesystem::remove(scratch / "contents.cnt");
        CPageFile file;
        for (const char* page : {"my page.htm", "a:b.htm", "caf\xC3\xA9.htm"})
            WritePage(file, page, "page\n", false);
        WritePage(file, "contents.cnt", "Page\nicon.gif\n" + c.field + "\n\n\n\n", true);
        CPageFile::DropLinksToUnwrittenFiles();
        EXPECT_EQ(ReadFile(scratch / "contents.cnt"),
                  "Page\nicon.gif\n" + (c.kept ? c.field : "") + "\n\n\n\n");
    }
}

TEST_F(PageFileTest, SymbolicLinksAtTheNameAreReplacedNotFollowed) {
    const std::filesystem::path outside = scratch / "outside.txt";
    WriteFile(outside, "outside\n");
    const std::string pending = PendingPathOf((scratch / "page.htm").c_str(), 1);
    for (const std::string& path :
         {(scratch / "page.htm").string(), (scratch / "contents.cnt").string(), pending})
        std::filesystem::create_symlink(outside, path);
    std::filesystem::create_symlink(scratch / "nowhere", scratch / "dangling.htm");

    CPageFile file;
    WritePage(file, "page.htm", "page\n", false);
    WritePage(file, "contents.cnt", "record\n", true);
    WritePage(file, "dangling.htm", "dangling\n", false);
    CPageFile::CommitExtendedFiles(TRUE);

    EXPECT_EQ(ReadFile(outside), "outside\n");
    EXPECT_FALSE(std::filesystem::exists(scratch / "nowhere"));
    for (const char* name : {"page.htm", "contents.cnt", "dangling.htm"})
        EXPECT_FALSE(std::filesystem::is_symlink(scratch / name)) << name;
    EXPECT_EQ(ReadFile(scratch / "page.htm"), "page\n");
    EXPECT_EQ(ReadFile(scratch / "contents.cnt"), "record\n");
    EXPECT_EQ(ReadFile(scratch / "dangling.htm"), "dangling\n");
    // A link at the pending name is not the run's: it stays, and the page is written under the next.
    EXPECT_TRUE(std::filesystem::is_symlink(pending));
    EXPECT_FALSE(std::filesystem::exists(PendingPathOf((scratch / "page.htm").c_str(), 2)));
    EXPECT_TRUE(run.Running());
}

TEST_F(PageFileTest, FolderInThePagesPlaceIsReportedAsWhatItIs) {
    std::filesystem::create_directory(scratch / "page.htm");
    ExpectWarning("page.htm", "Is a directory");
    CPageFile file;
    WritePage(file, "page.htm", "page\n", false);
    EXPECT_TRUE(std::filesystem::is_directory(scratch / "page.htm"));
    EXPECT_FALSE(run.Running());
}

} // namespace
