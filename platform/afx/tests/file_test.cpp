/*
 * Tests CFile on real files, CMemFile in memory, the wildcard search of CFileFind, and CTime
 * arithmetic and formatting. The disk tests share a fixture that supplies a scratch folder; its
 * helpers use standard streams, so what CFile wrote is checked without CFile's own reading code.
 * Failures are checked on both routes: Open returns false and fills an optional exception object,
 * while the opening constructor, Write and Seek throw a pointer that the catcher must Delete.
 */
#include "afx/afxfile.h"
#include "afx/afxtime.h"
#include "win/files.h"

#include "testsupport/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class FileTest : public ::testing::Test {
protected:
    CString PathOf(const char* name) const { return CString((m_dir / name).c_str()); }
    std::string Contents(const char* name) const {
        std::ifstream in(m_dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Writes the name as the content; the temporary stream closes the file at the end of the
    // statement.
    void Touch(const char* name) const { std::ofstream(m_dir / name) << name; }

    // Must stay declared before m_dir, whose initialiser calls it: members are initialised in
    // order of declaration.
    testsupport::ScratchFolder m_scratch;
    fs::path m_dir = m_scratch.Path();
};

TEST_F(FileTest, CreatesTruncatesAndAppends) {
    CString path = PathOf("page.htm");
    {
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite));
        file.Write("hello world", 11);
        EXPECT_EQ(file.GetLength(), 11u);
        EXPECT_STREQ(file.GetFilePath(), path);
        EXPECT_STREQ(file.GetFileName(), "page.htm");
    }
    // Nothing called Close in the block above, so this relies on the CFile destructor to close the
    // file.
    EXPECT_EQ(Contents("page.htm"), "hello world");
    {
        CFile file(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
        // modeNoTruncate keeps the 11 bytes already there. Without this seek, a write at the start
        // would give "!ello world".
        file.SeekToEnd();
        file.Write("!", 1);
        file.Close();
        EXPECT_EQ(file.m_hFile, CFile::hFileNull);
    }
    EXPECT_EQ(Contents("page.htm"), "hello world!");
    {
        // Without modeNoTruncate, modeCreate empties the existing file, so none of the 12 old
        // bytes remain after "new".
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        file.Write("new", 3);
    }
    EXPECT_EQ(Contents("page.htm"), "new");
}

TEST_F(FileTest, ReadsSeeksAndStopsAtTheEnd) {
    std::ofstream(m_dir / "data.bin", std::ios::binary) << "0123456789";
    CFile file(PathOf("data.bin"), CFile::modeRead | CFile::typeBinary);
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // Two bytes back from the end of ten is position 8, so the next read asks for 8 bytes and gets
    // 2.
    EXPECT_EQ(file.Seek(-2, CFile::end), 8u);
    EXPECT_EQ(file.Read(buffer, 8), 2u);
    EXPECT_EQ(std::string(buffer, 2), "89");
    // Reading at the end returns 0 and leaves the position at 10; it is not an error.
    EXPECT_EQ(file.Read(buffer, 8), 0u);
    EXPECT_EQ(file.GetPosition(), 10u);
    file.SeekToBegin();
    EXPECT_EQ(file.GetPosition(), 0u);
}

TEST_F(FileTest, OpenFailuresTellTheCause) {
    fs::create_directory(m_dir / "folder");
    // A POSIX open() of a folder for reading succeeds, so the first row holds only if CFile
    // refuses folders itself. A missing parent folder counts as fileNotFound, just like a missing
    // file.
    const struct {
        CString path;
        UINT flags;
        int cause;
    } cases[] = {
        {PathOf("folder"), CFile::modeRead, CFileException::accessDenied},
        {PathOf("folder"), CFile::modeCreate | CFile::modeWrite, CFileException::accessDenied},
        {PathOf("missing.htm"), CFile::modeRead, CFileException::fileNotFound},
        {PathOf("missing/page.htm"), CFile::modeCreate | CFile::modeWrite, CFileException::fileNotFound},
        {"", CFile::modeRead, CFileException::fileNotFound},
    };
    for (const auto& c : cases) {
        CFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(c.path, c.flags, &error)) << c.path;
        EXPECT_EQ(error.m_cause, c.cause) << c.path;
        EXPECT_STREQ(error.m_strFileName, c.path);
        EXPECT_GT(error.m_lOsError, 0);
        EXPECT_EQ(file.m_hFile, CFile::hFileNull);
        EXPECT_FALSE(file.Open(c.path, c.flags)) << "no exception object needed";
    }
}

TEST_F(FileTest, TheOpeningConstructorThrows) {
    try {
        CFile file(PathOf("missing.htm"), CFile::modeRead);
        FAIL() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        char message[256];
        e->GetErrorMessage(message, sizeof message);
        EXPECT_EQ(std::string(message), std::string(PathOf("missing.htm")) + " was not found.");
        e->Delete();
    }
}

TEST_F(FileTest, WriteFailureThrows) {
    CFile file(PathOf("read-only.txt"), CFile::modeCreate | CFile::modeWrite);
    // The file has to exist for the read-only opening to succeed; the same object is then reused,
    // so that only the write can fail.
    file.Close();
    file.Open(PathOf("read-only.txt"), CFile::modeRead);
    try {
        file.Write("x", 1);
        FAIL() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::invalidFile);
        EXPECT_EQ(e->m_lOsError, EBADF);
        EXPECT_STREQ(e->m_strFileName, PathOf("read-only.txt"));
        e->Delete();
    }
}

// The file fault hook (win/files.h): the nth file opened with modeCreate is not created, the nth
// write puts down half of its bytes and throws as on a full disk.
TEST_F(FileTest, FaultHookFailsTheNthCreateOrWrite) {
    // Counting starts here: "first" is create number one and succeeds, "second" is number two and
    // fails.
    SetFileFault(FileOperation::Create, 2);
    CFile first;
    EXPECT_TRUE(first.Open(PathOf("first"), CFile::modeCreate | CFile::modeWrite));
    CFileException error;
    CFile second;
    EXPECT_FALSE(second.Open(PathOf("second"), CFile::modeCreate | CFile::modeWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::accessDenied);
    EXPECT_FALSE(fs::exists(m_dir / "second"));
    CFile reading;
    EXPECT_TRUE(reading.Open(PathOf("first"), CFile::modeRead)) << "opening without modeCreate is no create";

    // "abcd" is write one. Write two puts down 3 of the 6 bytes, "efg", and throws. Write three
    // works again and adds "k", which gives "abcdefgk".
    SetFileFault(FileOperation::Write, 2);
    first.Write("abcd", 4);
    try {
        first.Write("efghij", 6);
        ADD_FAILURE() << "the second write throws";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::diskFull);
        e->Delete();
    }
    first.Write("k", 1);
    first.Close();
    EXPECT_EQ(Contents("first"), "abcdefgk");
    // The fault setting is not part of the fixture, so left in place it could reach later tests.
    ClearFileFaults();
}

TEST(CMemFile, GrowsReadsBackAndDetaches) {
    CMemFile file(4);
    std::string text(1000, 'a');
    text += "end";
    file.Write(text.data(), static_cast<UINT>(text.size()));
    EXPECT_EQ(file.GetLength(), text.size());
    file.SeekToBegin();
    // Ten bytes larger than the content, so Read has to return the 1003 bytes available and not
    // the 1013 asked for.
    std::vector<char> back(text.size() + 10);
    EXPECT_EQ(file.Read(back.data(), static_cast<UINT>(back.size())), text.size());
    EXPECT_EQ(std::string(back.data(), text.size()), text);

    // Writing past the end leaves zeros in the gap.
    file.Seek(2, CFile::end);
    file.Write("z", 1);
    // The 1003 bytes of text, a gap of 2 and the "z" make 1006.
    EXPECT_EQ(file.GetLength(), text.size() + 3);

    // Shortening also pulls the position back from 1006 to 3, so the "b" lands right after "aaa"
    // with no gap.
    file.SetLength(3);
    EXPECT_EQ(file.GetLength(), 3u);
    EXPECT_EQ(file.GetPosition(), 3u);
    file.Write("b", 1);
    // Taken before Detach, which leaves the file with length 0.
    ULONGLONG length = file.GetLength();
    BYTE* bytes = file.Detach();
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), length), "aaab");
    // Detach hands the block to the caller, who releases it with free.
    std::free(bytes);
    EXPECT_EQ(file.GetLength(), 0u);
}

TEST(CMemFile, GapAndBadSeek) {
    CMemFile file;
    file.Seek(3, CFile::begin);
    file.Write("x", 1);
    char buffer[4];
    file.SeekToBegin();
    ASSERT_EQ(file.Read(buffer, 4), 4u);
    // The length is passed because the text starts with zeros; as a plain C string it would be
    // empty.
    EXPECT_EQ(std::string(buffer, 4), std::string("\0\0\0x", 4));
    try {
        // From position 4 this would lead to -1. The failed seek must leave the position where it
        // was.
        file.Seek(-5, CFile::current);
        FAIL() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::badSeek);
        e->Delete();
    }
    EXPECT_EQ(file.GetPosition(), 4u);
}

// Matching ignores case ("b.HTM") and covers the whole name, so "*.htm" leaves out "ab.html".
// "*.*" also finds names without a dot, as well as "." and "..". Names are compared in sequence,
// so the search has to deliver them in sorted order.
TEST_F(FileTest, FileFindMatchesWildcardsInTheLastComponent) {
    for (const char* name : {"a.htm", "b.HTM", "ab.html", "c.txt", "noext"})
        Touch(name);
    fs::create_directory(m_dir / "sub.htm");
    const std::string root = m_dir.string() + "/";
    const struct {
        const char* pattern;
        std::vector<std::string> names;
    } cases[] = {
        {"*.htm", {"a.htm", "b.HTM", "sub.htm"}},
        {"?.htm", {"a.htm", "b.HTM"}},
        {"a*", {"a.htm", "ab.html"}},
        {"*.*", {".", "..", "a.htm", "ab.html", "b.HTM", "c.txt", "noext", "sub.htm"}},
        {"noext", {"noext"}},
        {"*.gif", {}},
    };
    for (const auto& c : cases) {
        CFileFind find;
        std::vector<std::string> names;
        BOOL more = find.FindFile((root + c.pattern).c_str());
        EXPECT_EQ(more != FALSE, !c.names.empty()) << c.pattern;
        // FindFile only tells whether there is a match; FindNextFile steps onto it and tells
        // whether another follows. The name is therefore read after the step, even when more has
        // just become false, or the last match would be lost.
        while (more) {
            more = find.FindNextFile();
            names.push_back(std::string(find.GetFileName()));
            EXPECT_EQ(std::string(find.GetFilePath()), root + names.back());
        }
        EXPECT_EQ(names, c.names) << c.pattern;
    }
}

TEST_F(FileTest, FileFindTellsFoldersAndDots) {
    fs::create_directory(m_dir / "sub");
    Touch("file.txt");
    CFileFind find;
    ASSERT_TRUE(find.FindFile((m_dir.string() + "/*").c_str()));
    std::vector<std::string> seen;
    BOOL more = TRUE;
    while (more) {
        more = find.FindNextFile();
        seen.push_back(std::string(find.GetFileName()) + (find.IsDots() ? " dots" : "") +
                       (find.IsDirectory() ? " dir" : ""));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{". dots dir", ".. dots dir", "file.txt", "sub dir"}));
    // After the loop the finder still stands on the last match, "sub".
    EXPECT_STREQ(find.GetFileTitle(), "sub");
    EXPECT_STREQ(find.GetRoot(), (m_dir.string() + "/").c_str());
    EXPECT_FALSE(find.FindFile((m_dir.string() + "/missing/*").c_str()));
}

TEST(CTime, DifferencesAndFormats) {
    CTime start(2024, 3, 5, 10, 20, 30);
    CTime end(2024, 3, 6, 12, 25, 33);
    CTimeSpan span = end - start;
    // One day, 2 hours, 5 minutes and 3 seconds, or 93903 seconds. GetHours below gives the 2 left
    // over after whole days, not 26.
    EXPECT_EQ(span.GetTotalSeconds(), 26 * 3600 + 5 * 60 + 3);
    EXPECT_EQ(span.GetDays(), 1);
    EXPECT_EQ(span.GetHours(), 2);
    EXPECT_EQ(span.GetMinutes(), 5);
    EXPECT_EQ(span.GetSeconds(), 3);
    EXPECT_STREQ(span.Format("%D day %H:%M:%S %%"), "1 day 02:05:03 %");
    EXPECT_STREQ(start.Format("%Y-%m-%d %H:%M:%S"), "2024-03-05 10:20:30");
    EXPECT_EQ(start.GetYear(), 2024);
    EXPECT_EQ(start.GetMonth(), 3);
    EXPECT_EQ(start.GetDay(), 5);
    EXPECT_EQ(start + span, end);
    // Formatted as GMT because local time west of Greenwich would still show 1969-12-31.
    EXPECT_STREQ(CTime(0).FormatGmt("%Y-%m-%d"), "1970-01-01");
    EXPECT_STREQ(start.Format(""), "");

    CTime now = CTime::GetCurrentTime();
    // The two clock readings may fall on either side of a second's boundary, hence the tolerance
    // of 1.
    EXPECT_LE(std::abs(now.GetTime() - std::time(nullptr)), 1);
}

} // namespace
