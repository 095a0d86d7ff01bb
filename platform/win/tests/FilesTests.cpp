#include "win/files.h"

#include "testsupport/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::ScratchFolder;
using testsupport::WriteFile;

class Files : public ::testing::Test {
public:
    std::string At(const std::string& name) const { return (scratch / name).string(); }

protected:
    void TearDown() override { ClearFileFaults(); }
    ScratchFolder scratch;
};

TEST_F(Files, ExistenceOfFilesFoldersAndLinks) {
    WriteFile(scratch / "file", "x");
    fs::create_directory(scratch / "folder");
    fs::create_symlink(scratch / "file", scratch / "to-file");
    fs::create_symlink(scratch / "folder", scratch / "to-folder");
    fs::create_symlink(scratch / "gone", scratch / "dangling");
    const struct {
        const char* name;
        bool file, folder, path;
    } cases[] = {
        {"file", true, false, true},      {"folder", false, true, true},    {"to-file", true, false, true},
        {"to-folder", false, true, true}, {"dangling", false, false, true}, {"missing", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileExists(At(c.name).c_str()), c.file) << c.name;
        EXPECT_EQ(FolderExists(At(c.name).c_str()), c.folder) << c.name;
        EXPECT_EQ(PathExists(At(c.name).c_str()), c.path) << c.name;
    }
}

TEST_F(Files, FoldersAreMadeOneLevelAtATime) {
    EXPECT_TRUE(CreateFolder(At("a").c_str()));
    EXPECT_TRUE(fs::is_directory(scratch / "a"));
    EXPECT_FALSE(CreateFolder(At("a").c_str())) << "there already";
    EXPECT_FALSE(CreateFolder(At("b/c").c_str())) << "no parent";
    EXPECT_FALSE(fs::exists(scratch / "b"));
}

// A pipe no one writes is not waited on, a device is not read without end: only regular files are
// copied, and only the bytes they held when they were opened.
TEST_F(Files, OnlyRegularFilesAreCopiedUpToTheirSizeAtOpen) {
    ASSERT_EQ(::mkfifo(At("pipe").c_str(), 0600), 0);
    fs::create_directory(scratch / "folder");
    const std::pair<std::string, int> refused[] = {
        {At("pipe"), EINVAL}, {"/dev/zero", EINVAL}, {At("folder"), EISDIR}};
    for (const auto& [path, reason] : refused) {
        errno = 0;
        EXPECT_FALSE(CopyFileTo(path.c_str(), At("copy").c_str())) << path;
        EXPECT_EQ(errno, reason) << path;
        EXPECT_FALSE(fs::exists(scratch / "copy")) << path;
        bool regular = true;
        long long size = -1;
        const int fd = OpenToRead(path.c_str(), regular, size);
        EXPECT_GE(fd, 0) << path;
        EXPECT_FALSE(regular) << path;
        CloseFile(fd);
    }

    WriteFile(scratch / "growing", "1234");
    bool regular = false;
    long long size = 0;
    const int fd = OpenToRead(At("growing").c_str(), regular, size);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(regular);
    EXPECT_EQ(size, 4);
    WriteFile(scratch / "growing", "123456789");
    EXPECT_TRUE(CopyOpenFileTo(fd, size, At("copy").c_str()));
    CloseFile(fd);
    EXPECT_EQ(ReadFile(scratch / "copy"), "1234");
}

TEST_F(Files, RenameAndCopyReplaceTheTargetRemoveTakesFilesOnly) {
    WriteFile(scratch / "new", "new");
    WriteFile(scratch / "old", "old");
    EXPECT_TRUE(CopyFileTo(At("new").c_str(), At("copy").c_str()));
    EXPECT_TRUE(CopyFileTo(At("old").c_str(), At("copy").c_str()));
    EXPECT_EQ(ReadFile(scratch / "copy"), "old");
    EXPECT_FALSE(CopyFileTo(At("missing").c_str(), At("copy").c_str()));
    EXPECT_EQ(ReadFile(scratch / "copy"), "old");

    EXPECT_TRUE(RenameFile(At("new").c_str(), At("old").c_str()));
    EXPECT_EQ(ReadFile(scratch / "old"), "new");
    EXPECT_FALSE(fs::exists(scratch / "new"));

    fs::create_directory(scratch / "folder");
    EXPECT_FALSE(RemoveFile(At("folder").c_str()));
    EXPECT_TRUE(fs::is_directory(scratch / "folder"));
    EXPECT_TRUE(RemoveFile(At("old").c_str()));
    EXPECT_FALSE(fs::exists(scratch / "old"));
    EXPECT_FALSE(RemoveFile(At("old").c_str()));
}

// A file or link that stands at a pending name is never removed or written: the replacement and
// the copy take the next pending name, and nothing pending is left afterwards.
TEST_F(Files, PendingNamesNeverMeetAnotherFile) {
    EXPECT_EQ(PendingPathOf("/site/page.htm", 1), "/site/page.htm.~Writing");
    EXPECT_EQ(PendingPathOf("page.htm", 3), "page.htm.~Writing3");
    const std::string longName(300, 'n');
    EXPECT_EQ(PendingPathOf(("/site/" + longName).c_str(), 2),
              "/site/" + longName.substr(0, 200) + ".~Writing2");

    WriteFile(scratch / "outside", "outside");
    WriteFile(scratch / "source", "source");
    for (const char* target : {"page.htm", "copy.txt"}) {
        SCOPED_TRACE(target);
        WriteFile(scratch / target, "old");
        const std::string first = PendingPathOf(At(target).c_str(), 1);
        const std::string second = PendingPathOf(At(target).c_str(), 2);
        WriteFile(first, "a user's file");
        fs::create_symlink(scratch / "outside", second);
        const bool written = std::string(target) == "page.htm"
                                 ? ReplaceFileWhole(At(target).c_str(), "new", 3) == 0
                                 : CopyFileTo(At("source").c_str(), At(target).c_str());
        EXPECT_TRUE(written);
        EXPECT_EQ(ReadFile(scratch / target), std::string(target) == "page.htm" ? "new" : "source");
        EXPECT_EQ(ReadFile(first), "a user's file");
        EXPECT_TRUE(fs::is_symlink(second));
        EXPECT_EQ(ReadFile(scratch / "outside"), "outside");
        EXPECT_FALSE(fs::exists(PendingPathOf(At(target).c_str(), 3)));
    }
}

// Each operation of a whole-file replace that fails leaves the name as it was (a new file not made,
// an old one kept) and nothing pending beside it; the write puts down pieces, each one operation.
TEST_F(Files, AFailedWholeFileReplaceLeavesTheNameAsItWas) {
    const std::string big(WholeFileWriter::kPiece + 10, 'b');
    const struct {
        const char* name;
        FileOperation operation;
        int nth;
        bool existing;
        int reason;
    } cases[] = {
        {"new file not made", FileOperation::Create, 1, false, EACCES},
        {"replacement not made", FileOperation::Create, 2, true, EACCES},
        {"first piece cut", FileOperation::Write, 1, false, ENOSPC},
        {"last piece cut", FileOperation::Write, 2, true, ENOSPC},
        {"name not taken", FileOperation::Rename, 1, true, EACCES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(scratch / "file");
        if (c.existing)
            WriteFile(scratch / "file", "old");
        SetFileFault(c.operation, c.nth);
        {
            WholeFileWriter file(At("file").c_str());
            file.Write(big.data(), 5);
            file.Write(big.data(), big.size()); // the 5 go down first, then this piece of its own
            EXPECT_EQ(file.Finish(), c.reason);
        }
        ClearFileFaults();
        EXPECT_EQ(fs::exists(scratch / "file"), c.existing);
        if (c.existing) {
            EXPECT_EQ(ReadFile(scratch / "file"), "old");
        }
        EXPECT_FALSE(fs::exists(PendingPathOf(At("file").c_str(), 1)));
    }
    // A writer given up before it finished leaves no file.
    {
        WholeFileWriter file(At("given-up").c_str());
        file.Write("x", 1);
    }
    EXPECT_FALSE(fs::exists(scratch / "given-up"));
    EXPECT_EQ(ReplaceFileWhole(At("file").c_str(), big.data(), big.size()), 0);
    EXPECT_EQ(ReadFile(scratch / "file"), big);
}

// A sparse file is copied with its holes: the copy takes the disk space of its data only.
TEST_F(Files, CopiesKeepTheHolesOfASparseFile) {
    constexpr off_t kSize = off_t{64} << 20;
    constexpr long kMiddle = 40 << 20;
    {
        std::FILE* file = std::fopen(At("sparse").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("start", file);
        std::fseek(file, kMiddle, SEEK_SET);
        std::fputs("middle", file);
        std::fclose(file);
        fs::resize_file(scratch / "sparse", kSize);
    }
    struct stat source;
    ASSERT_EQ(::stat(At("sparse").c_str(), &source), 0);
    if (source.st_blocks * 512 > (off_t{1} << 20))
        GTEST_SKIP() << "the file system here keeps no holes";
    ASSERT_TRUE(CopyFileTo(At("sparse").c_str(), At("copy").c_str()));
    struct stat copy;
    ASSERT_EQ(::stat(At("copy").c_str(), &copy), 0);
    EXPECT_EQ(copy.st_size, kSize);
    EXPECT_LE(copy.st_blocks, source.st_blocks + 64);
    std::FILE* file = std::fopen(At("copy").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    const auto bytesAt = [file](long at, std::size_t count) {
        std::string bytes(count, '?');
        std::fseek(file, at, SEEK_SET);
        bytes.resize(std::fread(bytes.data(), 1, count, file));
        return bytes;
    };
    EXPECT_EQ(bytesAt(0, 6), std::string("start\0", 6));
    EXPECT_EQ(bytesAt(kMiddle - 1, 8), std::string("\0middle\0", 8));
    EXPECT_EQ(bytesAt(kSize - 2, 4), std::string(2, '\0'));
    std::fclose(file);
}

// "." and ".." levels are read as the system reads them; other paths stay as they are.
TEST_F(Files, DotLevelsAreReadAsTheSystemReadsThem) {
    fs::create_directories(scratch / "real/deep");
    fs::create_symlink(scratch / "real/deep", scratch / "link");
    const std::string root = scratch.Path().string();
    const std::pair<std::string, std::string> cases[] = {
        {root + "/a/b/index.html", root + "/a/b/index.html"},
        {root + "/site//index.html", root + "/site//index.html"},
        {root + "/new/a/../../x/index.html", root + "/x/index.html"},
        {root + "/./real/./deep/../x.htm", root + "/real/x.htm"},
        {root + "/link/../x.htm", root + "/real/x.htm"},
        {"/../../x.htm", "/x.htm"},
    };
    for (const auto& [path, resolved] : cases)
        EXPECT_EQ(WithoutDotLevels(path), resolved) << path;
    const fs::path before = fs::current_path();
    fs::current_path(scratch / "real");
    EXPECT_EQ(WithoutDotLevels("../site/x.htm"), root + "/site/x.htm");
    fs::current_path(before);
}

TEST_F(Files, CurrentFolderIsTheProcesssOwn) {
    EXPECT_EQ(CurrentFolder(), fs::current_path().string());
}

// One operation of each kind done here: it makes the numbered target, and gives whether it did.
struct FaultCase {
    const char* name;
    FileOperation operation;
    std::function<bool(const Files&, const std::string& target)> perform;
};

class FileFaults : public Files, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FileFaults, OnlyTheNthOperationOfTheKindFailsAndLeavesNothing) {
    const FaultCase& c = GetParam();
    WriteFile(scratch / "source", "bytes");
    SetFileFault(c.operation, 2);
    for (int n = 1; n <= 3; ++n) {
        const std::string target = "target" + std::to_string(n);
        const bool done = c.perform(*this, target);
        const int error = errno;
        EXPECT_EQ(done, n != 2) << n;
        EXPECT_EQ(fs::exists(scratch / target), n != 2) << n;
        if (n == 2) {
            EXPECT_EQ(error, EACCES);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileFaults,
                         ::testing::Values(FaultCase{"Rename", FileOperation::Rename,
                                                     [](const Files& f, const std::string& target) {
                                                         const bool moved = RenameFile(f.At("source").c_str(),
                                                                                       f.At(target).c_str());
                                                         const int error = errno;
                                                         if (moved)
                                                             WriteFile(f.At("source"),
                                                                       "bytes"); // for the next one
                                                         errno = error;
                                                         return moved;
                                                     }},
                                           FaultCase{"MakeFolder", FileOperation::MakeFolder,
                                                     [](const Files& f, const std::string& target) {
                                                         return CreateFolder(f.At(target).c_str());
                                                     }},
                                           FaultCase{"Copy", FileOperation::Copy,
                                                     [](const Files& f, const std::string& target) {
                                                         return CopyFileTo(f.At("source").c_str(),
                                                                           f.At(target).c_str());
                                                     }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Files, FaultListsInTheFormatOfTheEnvironment) {
    ASSERT_TRUE(SetFileFaults("mkdir:1,copy:2"));
    EXPECT_FALSE(CreateFolder(At("a").c_str()));
    EXPECT_TRUE(CreateFolder(At("b").c_str()));
    WriteFile(scratch / "source", "x");
    EXPECT_TRUE(CopyFileTo(At("source").c_str(), At("c1").c_str()));
    EXPECT_FALSE(CopyFileTo(At("source").c_str(), At("c2").c_str()));

    for (const char* bad :
         {"write", "write:", "write:0", "write:-1", "write:2x", "delete:1", "write:1,,copy:1", "Write:1"}) {
        std::string error;
        EXPECT_FALSE(SetFileFaults(std::string(bad) + ",mkdir:1", &error)) << bad;
        EXPECT_NE(error.find("is not KIND:N"), std::string::npos) << bad;
        EXPECT_TRUE(CreateFolder(At(std::string("made-") + bad).c_str())) << "nothing was set: " << bad;
    }
}

TEST_F(Files, ClearingRemovesEveryFault) {
    SetFileFault(FileOperation::MakeFolder, 1);
    SetFileFault(FileOperation::Copy, 1);
    ClearFileFaults();
    EXPECT_TRUE(CreateFolder(At("a").c_str()));
    SetFileFault(FileOperation::MakeFolder, 1);
    SetFileFault(FileOperation::MakeFolder, 0);
    EXPECT_TRUE(CreateFolder(At("b").c_str()));
}

} // namespace
