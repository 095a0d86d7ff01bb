/*
 * Exercises the file calls on real files in a scratch folder: existence checks, copies,
 * replacement of whole files through a pending name, and work below a held site folder without
 * following links. Faults and actions set for a kind of operation make failures that a healthy
 * disk would not give, and the tests then check both the reported reason and what is left on disk.
 * Those faults, the current folder and the way folders are reached outlive a single call, so they
 * are put back after use. Reasons often travel in errno, which has to be read before anything else
 * touches it.
 */
#include "win/files.h"

#include "testsupport/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using testsupport::FilesBelow;
using testsupport::ReadFile;
using testsupport::ScratchFolder;
using testsupport::WriteFile;

// Gives each test its own scratch folder. At is public because the operations of FaultCase call it
// from outside the class.
class Files : public ::testing::Test {
public:
    std::string At(const std::string& name) const { return (scratch / name).string(); }

protected:
    // Runs even when an ASSERT leaves a test early, so an armed fault does not strike in the next
    // test.
    void TearDown() override { ClearFileFaults(); }
    ScratchFolder scratch;
};

TEST_F(Files, ExistenceOfFilesFoldersAndLinks) {
    WriteFile(scratch / "file", "x");
    fs::create_directory(scratch / "folder");
    fs::create_symlink(scratch / "file", scratch / "to-file");
    fs::create_symlink(scratch / "folder", scratch / "to-folder");
    // The target does not exist, so the name counts as neither file nor folder, yet PathExists
    // still sees the link itself. The links with a target count as what they lead to.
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
    // The failed call must not have made the missing parent on its way.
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
        // Cleared so that the reason checked below comes from this call.
        errno = 0;
        EXPECT_FALSE(CopyFileTo(path.c_str(), At("copy").c_str())) << path;
        EXPECT_EQ(errno, reason) << path;
        EXPECT_FALSE(fs::exists(scratch / "copy")) << path;
        // Both start with values the call has to overwrite; a false afterwards shows that it set
        // the flag.
        bool regular = true;
        long long size = -1;
        const int fd = OpenToRead(path.c_str(), regular, size);
        // Opening such a path succeeds, even for a pipe without a writer, and the flag reports
        // that it is no regular file. A caller has to look at the flag before it reads.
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
    // The name now holds 9 bytes, but the copy is bounded by the size taken at open, so 4 of them
    // arrive.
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
    // A copy whose source is missing must leave the earlier target as it was, not emptied or
    // removed.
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
    // The file went with the call before, so removing it again is a failure, not a silent success.
    EXPECT_FALSE(RemoveFile(At("old").c_str()));
}

// A file or link that stands at a pending name is never removed or written: the replacement and
// the copy take the next pending name, and nothing pending is left afterwards.
TEST_F(Files, PendingNamesNeverMeetAnotherFile) {
    // The first pending name bears no number; from the second on the number stands at the end.
    EXPECT_EQ(PendingPathOf("/site/page.htm", 1), "/site/page.htm.~Writing");
    EXPECT_EQ(PendingPathOf("page.htm", 3), "page.htm.~Writing3");
    // The name is cut to 200 characters before the suffix is added: 200 + 10 for ".~Writing2"
    // gives 210, within the 255 bytes Linux file systems commonly allow, where the full 300 would
    // not fit.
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
        // The first two pending names are taken, one by a plain file and one by a link. Writing
        // through the link would change the file called outside, so its text is checked as well.
        // The work has to go through the third name, which must be gone at the end.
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
    // Longer than one piece, so the second Write call below cannot be joined to the 5 bytes
    // waiting from the first. That makes two write operations, which is what nth 1 and 2 in the
    // table refer to.
    const std::string big(WholeFileWriter::kPiece + 10, 'b');
    const struct {
        const char* name;
        FileOperation operation;
        int nth;
        bool existing;
        int reason;
    } cases[] = {
        {"new file not made", FileOperation::Create, 1, false, EACCES},
        {"replacement not made", FileOperation::Create, 1, true, EACCES},
        {"first piece cut", FileOperation::Write, 1, false, ENOSPC},
        {"last piece cut", FileOperation::Write, 2, true, ENOSPC},
        {"name not taken", FileOperation::Rename, 1, true, EACCES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one name, so each starts by removing what the last one left.
        fs::remove(scratch / "file");
        if (c.existing)
            WriteFile(scratch / "file", "old");
        // Armed once the old file stands, so that the count starts with the operations of the
        // writer.
        SetFileFault(c.operation, c.nth);
        {
            // The inner block ends the writer while the fault is still armed; the checks after it
            // see the disk as a failed replace leaves it.
            WholeFileWriter file(At("file").c_str());
            file.Write(big.data(), 5);
            file.Write(big.data(), big.size()); // the 5 go down first, then this piece of its own
            // Write reports nothing here; Finish gives the reason of the failure, or 0 when the
            // file took its name.
            EXPECT_EQ(file.Finish(), c.reason);
        }
        ClearFileFaults();
        // A new file must not appear and an old one must still be there, so existence has to match
        // the starting state.
        EXPECT_EQ(fs::exists(scratch / "file"), c.existing);
        if (c.existing) {
            EXPECT_EQ(ReadFile(scratch / "file"), "old");
        }
        EXPECT_FALSE(fs::exists(PendingPathOf(At("file").c_str(), 1)));
    }
    // A writer given up before it finished leaves no file.
    {
        // Finish is not called, so the end of the scope has to throw away what was written.
        WholeFileWriter file(At("given-up").c_str());
        file.Write("x", 1);
    }
    EXPECT_FALSE(fs::exists(scratch / "given-up"));
    EXPECT_EQ(ReplaceFileWhole(At("file").c_str(), big.data(), big.size()), 0);
    EXPECT_EQ(ReadFile(scratch / "file"), big);
}

// A sparse file is copied with its holes: the copy takes the disk space of its data only.
TEST_F(Files, CopiesKeepTheHolesOfASparseFile) {
    // The file is 64 MiB long with text at 0 and at 40 MiB; the stretches between and after are
    // never written.
    constexpr off_t kSize = off_t{64} << 20;
    constexpr long kMiddle = 40 << 20;
    {
        std::FILE* file = std::fopen(At("sparse").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("start", file);
        // Seeking past the end and writing there leaves a hole, and the resize below adds another
        // one up to the full size.
        std::fseek(file, kMiddle, SEEK_SET);
        std::fputs("middle", file);
        std::fclose(file);
        fs::resize_file(scratch / "sparse", kSize);
    }
    struct stat source;
    ASSERT_EQ(::stat(At("sparse").c_str(), &source), 0);
    // st_blocks counts units of 512 bytes. A source that takes more than 1 MiB, 2048 units, has
    // had its holes filled by the file system, and the comparison would prove nothing.
    if (source.st_blocks * 512 > (off_t{1} << 20))
        GTEST_SKIP() << "the file system here keeps no holes";
    ASSERT_TRUE(CopyFileTo(At("sparse").c_str(), At("copy").c_str()));
    struct stat copy;
    ASSERT_EQ(::stat(At("copy").c_str(), &copy), 0);
    EXPECT_EQ(copy.st_size, kSize);
    // Leaves 64 units, 32 KiB, for a file system that lays out the copy a little differently; a
    // copy with its holes filled would take about 64 MiB.
    EXPECT_LE(copy.st_blocks, source.st_blocks + 64);
    std::FILE* file = std::fopen(At("copy").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // Gives fewer bytes than asked for at the end of the file, as the string is cut to what fread
    // returned.
    const auto bytesAt = [file](long at, std::size_t count) {
        std::string bytes(count, '?');
        std::fseek(file, at, SEEK_SET);
        bytes.resize(std::fread(bytes.data(), 1, count, file));
        return bytes;
    };
    // The lengths are given because the strings hold zeros, at which a plain literal would end.
    // Reading one byte past each text, and one before the middle one, shows that the holes read as
    // zeros.
    EXPECT_EQ(bytesAt(0, 6), std::string("start\0", 6));
    EXPECT_EQ(bytesAt(kMiddle - 1, 8), std::string("\0middle\0", 8));
    // Asks for 4 bytes from 2 before the end and must get 2, so the file ends exactly at kSize.
    EXPECT_EQ(bytesAt(kSize - 2, 4), std::string(2, '\0'));
    std::fclose(file);
}

// "." and ".." levels are read as the system reads them; other paths stay as they are.
TEST_F(Files, DotLevelsAreReadAsTheSystemReadsThem) {
    // With link leading to real/deep, the parent of link is real, not the scratch folder. Striking
    // out "link/.." as text would give x.htm in the wrong folder.
    fs::create_directories(scratch / "real/deep");
    fs::create_symlink(scratch / "real/deep", scratch / "link");
    const std::string root = scratch.Path().string();
    // Besides the link, the cases cover levels that do not exist (new/a/../../x becomes x), a
    // double slash that stays because the path has no dot level, and ".." at the root, which stays
    // at the root.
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
    // The current folder belongs to the whole process, so it is put back below. The check between
    // is an EXPECT, which does not leave the test, so a mismatch cannot skip the restoring.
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
    // Must leave errno as the operation set it, since the test reads it straight after the call.
    std::function<bool(const Files&, const std::string& target)> perform;
};

class FileFaults : public Files, public ::testing::WithParamInterface<FaultCase> {};

// With the fault on the second operation, targets 1 and 3 are made, while target 2 is missing and
// its error is EACCES. The third round shows that the fault strikes once.
TEST_P(FileFaults, OnlyTheNthOperationOfTheKindFailsAndLeavesNothing) {
    const FaultCase& c = GetParam();
    WriteFile(scratch / "source", "bytes");
    SetFileFault(c.operation, 2);
    for (int n = 1; n <= 3; ++n) {
        const std::string target = "target" + std::to_string(n);
        const bool done = c.perform(*this, target);
        // Copied before the checks, which may make calls that change errno.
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
                                                         // A successful rename uses up the source, so it is
                                                         // written again for the next round. After a failure
                                                         // it is still there.
                                                         if (moved)
                                                             WriteFile(f.At("source"),
                                                                       "bytes"); // for the next one
                                                         // Writing the source may have changed errno, and the
                                                         // test must see the value the rename left.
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
    // Each kind counts for itself: the first folder fails and the second is made, while the first
    // copy passes and the second fails.
    ASSERT_TRUE(SetFileFaults("mkdir:1,copy:2"));
    EXPECT_FALSE(CreateFolder(At("a").c_str()));
    EXPECT_TRUE(CreateFolder(At("b").c_str()));
    WriteFile(scratch / "source", "x");
    EXPECT_TRUE(CopyFileTo(At("source").c_str(), At("c1").c_str()));
    EXPECT_FALSE(CopyFileTo(At("source").c_str(), At("c2").c_str()));

    for (const char* bad :
         {"write", "write:", "write:0", "write:-1", "write:2x", "delete:1", "write:1,,copy:1", "Write:1"}) {
        std::string error;
        // A valid entry follows the bad one. The list has to be refused as a whole, so the folder
        // made below must not meet the fault of mkdir:1.
        EXPECT_FALSE(SetFileFaults(std::string(bad) + ",mkdir:1", &error)) << bad;
        EXPECT_NE(error.find("is not KIND:N"), std::string::npos) << bad;
        EXPECT_TRUE(CreateFolder(At(std::string("made-") + bad).c_str())) << "nothing was set: " << bad;
    }
}

// Below the held site no symbolic link is followed at any level, whichever way the folders are
// reached: a level swapped for a link out of the site fails every operation that would go through
// it, and what the link leads to stays as it was.
TEST_F(Files, BelowTheHeldSiteNoLinkIsFollowedAtAnyLevel) {
    const fs::path site = scratch / "site";
    const fs::path outside = scratch / "outside";
    fs::create_directories(outside / "d");
    WriteFile(outside / "page.htm", "the user's page");
    WriteFile(outside / "d/page.htm", "the user's page");
    WriteFile(scratch / "source", "bytes");
    // A picture of the outside folder to compare with after each operation, so a change made
    // through a link is noticed even if the operation reports failure.
    const auto before = FilesBelow(outside);
    const struct {
        const char* name;
        std::function<bool(const std::string& path)> operation;
    } operations[] = {
        {"replace whole",
         [](const std::string& path) { return ReplaceFileWhole(path.c_str(), "x", 1) == 0; }},
        {"create in place",
         [](const std::string& path) {
             std::string made;
             // The call hands back an open descriptor on success, which is closed here so that the
             // many rounds do not use descriptors up.
             const int fd = CreateFileInPlaceOf(path.c_str(), made);
             if (fd >= 0)
                 ::close(fd);
             return fd >= 0;
         }},
        {"copy", [this](const std::string& path) { return CopyFileTo(At("source").c_str(), path.c_str()); }},
        {"open to write",
         [](const std::string& path) {
             const int fd = OpenFile(path.c_str(), O_WRONLY | O_CREAT);
             if (fd >= 0)
                 ::close(fd);
             return fd >= 0;
         }},
        {"open to read",
         [](const std::string& path) {
             const int fd = OpenFile(path.c_str(), O_RDONLY);
             if (fd >= 0)
                 ::close(fd);
             return fd >= 0;
         }},
        {"make folder", [](const std::string& path) { return CreateFolder((path + ".d").c_str()); }},
        {"make real folder", [](const std::string& path) { return MakeRealFolder((path + ".d/").c_str()); }},
        {"rename",
         [this](const std::string& path) { return RenameFile(At("source").c_str(), path.c_str()); }},
        {"remove", [](const std::string& path) { return RemoveFile(path.c_str()); }},
        {"file exists", [](const std::string& path) { return FileExists(path.c_str()); }},
        {"list folder",
         [](const std::string& path) {
             // Lists the folder that holds the page, as the path given names the file.
             return ListFolder(path.substr(0, path.rfind('/')).c_str(), [](const char*, bool, auto) {});
         }},
    };
    // Runs 11 operations at 3 levels in 2 ways of reaching folders, 66 rounds in all, each with a
    // newly built site.
    for (const bool levelByLevel : {false, true}) {
        ReachFoldersLevelByLevel(levelByLevel);
        for (const char* level : {"a", "a/b", "a/b/c"}) {
            for (const auto& operation : operations) {
                SCOPED_TRACE(std::string(operation.name) + " with " + level + " a link" +
                             (levelByLevel ? ", level by level" : ""));
                // The last round left a link inside the site. remove_all removes a link itself and
                // does not go into its target, so the outside folder stays whole.
                fs::remove_all(site);
                fs::create_directories(site / "a/b/c");
                WriteFile(site / "a/b/c/page.htm", "the site's page");
                // The site has to be held before the swap, because the case under test is a folder
                // that changes while work goes on. The hold ends with the round.
                const HeldSiteFolder held(site.c_str());
                ASSERT_EQ(held.Failure(), 0);
                // The folder is swapped for a link after the site's folder was opened.
                fs::remove_all(site / level);
                // For the deepest level the link leads to outside/d, which has a page.htm of its
                // own. An operation that followed the link would find a real file there and
                // succeed, so the refusal cannot come from a missing name.
                fs::create_directory_symlink(std::string(level) == "a/b/c" ? outside / "d" : outside,
                                             site / level);
                const std::string page = (site / "a/b/c/page.htm").string();
                errno = 0;
                EXPECT_FALSE(operation.operation(page));
                // Any of the three counts as a refusal. As errno was set to 0 before, a failure
                // that gives no reason is caught too.
                EXPECT_TRUE(errno == ELOOP || errno == ENOTDIR || errno == ENOENT) << std::strerror(errno);
                EXPECT_EQ(FilesBelow(outside), before);
                // Puts the source back in case a rename carried it off, so a wrong success in one
                // round does not upset the next.
                WriteFile(scratch / "source", "bytes");
            }
        }
    }
    // The setting outlasts the loop and would otherwise carry over to the checks below and to
    // later tests.
    ReachFoldersLevelByLevel(false);
    // Outside the held site a path is taken as it is named, links and all; the site's own folder too.
    fs::remove_all(site);
    // Now the site folder itself is a link. Holding it goes through that link, and what is written
    // below the site lands in the outside folder.
    fs::create_directory_symlink(outside, site);
    const HeldSiteFolder held(site.c_str());
    EXPECT_EQ(ReadFile(outside / "page.htm"), "the user's page");
    EXPECT_EQ(ReplaceFileWhole((site / "new.htm").c_str(), "new", 3), 0);
    EXPECT_EQ(ReadFile(outside / "new.htm"), "new");
    EXPECT_EQ(ReplaceFileWhole((site / "d/page.htm").c_str(), "mine", 4), 0) << "a folder of the site";
    // This path names the outside folder directly, not by way of the held site, so the rules for
    // the site do not apply to it.
    EXPECT_TRUE(FileExists((scratch / "outside/page.htm").c_str()));
}

// A pipe, a socket or a folder where a file is to be written is refused, never opened (a pipe no one
// reads would hold the writer for ever) and never replaced; a symbolic link there is replaced.
TEST_F(Files, OnlyARegularFileOrALinkGivesWayToAFile) {
    ASSERT_EQ(::mkfifo(At("pipe").c_str(), 0600), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = At("socket");
    // The path must be shorter than the array, not equal to it, because strcpy also writes the
    // ending zero.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    // Binding is what makes the socket appear as a name in the folder; no one needs to listen on
    // it.
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    fs::create_directory(scratch / "folder");
    WriteFile(scratch / "source", "bytes");
    const HeldSiteFolder held(scratch.Path().c_str());
    const std::pair<const char*, int> places[] = {
        {"pipe", kNotRegularFile}, {"socket", kNotRegularFile}, {"folder", EISDIR}};
    for (const auto& [name, reason] : places) {
        SCOPED_TRACE(name);
        const std::string path = At(name);
        // Taken without following links and compared at the end, to show that the pipe, socket or
        // folder still stands after the attempts.
        const auto type = fs::symlink_status(path).type();
        EXPECT_EQ(ReplaceFileWhole(path.c_str(), "x", 1), reason);
        std::string made;
        errno = 0;
        // Here the reason comes through errno, while ReplaceFileWhole returns it as its value, so
        // both ways are checked against the same number.
        EXPECT_EQ(CreateFileInPlaceOf(path.c_str(), made), -1);
        EXPECT_EQ(errno, reason);
        errno = 0;
        EXPECT_FALSE(CopyFileTo(At("source").c_str(), path.c_str()));
        EXPECT_EQ(errno, reason);
        // Opening is refused for reading as well as for appending, with the same reason, and
        // O_CREAT makes no difference as the name exists.
        for (const int flags : {O_WRONLY | O_CREAT | O_APPEND, O_RDONLY}) {
            errno = 0;
            EXPECT_EQ(OpenFile(path.c_str(), flags), -1);
            EXPECT_EQ(errno, reason);
        }
        EXPECT_EQ(fs::symlink_status(path).type(), type);
        EXPECT_FALSE(fs::exists(PendingPathOf(path.c_str(), 1)));
        // kNotRegularFile has a text of its own; other reasons are given in the words of the
        // system.
        EXPECT_EQ(FileFailureText(reason),
                  reason == kNotRegularFile ? std::string("not a regular file") : std::strerror(reason));
    }
    ::close(listener);
    fs::create_symlink(scratch / "source", scratch / "link");
    std::string made;
    // The link is no obstacle: the new file is opened under the first pending name beside it, and
    // the file the link leads to is not the one handed out.
    const int fd = CreateFileInPlaceOf(At("link").c_str(), made);
    EXPECT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(made, PendingPathOf(At("link").c_str(), 1));
}

// A fault from the nth operation on stays, as a disk that filled up; an action runs once, just before
// its operation.
TEST_F(Files, AFaultFromTheNthOnStaysAndAnActionComesBeforeItsOperation) {
    // The plus makes the fault last: the first folder is made, and the second and those after it
    // fail until the faults are cleared.
    ASSERT_TRUE(SetFileFaults("mkdir:2+"));
    EXPECT_TRUE(CreateFolder(At("a").c_str()));
    for (const char* name : {"b", "c", "d"})
        EXPECT_FALSE(CreateFolder(At(name).c_str())) << name;
    ClearFileFaults();
    EXPECT_TRUE(CreateFolder(At("e").c_str()));
    // A disk that filled up takes no copy either.
    WriteFile(scratch / "source", "bytes");
    ASSERT_TRUE(SetFileFaults("write:1+"));
    // A copy does not count as a write operation, so it passes while the fault is waiting. The
    // replace below is the first write and sets the fault off, and from then on copies fail with
    // ENOSPC as well.
    EXPECT_TRUE(CopyFileTo(At("source").c_str(), At("copy1").c_str()));
    EXPECT_EQ(ReplaceFileWhole(At("page").c_str(), "x", 1), ENOSPC);
    EXPECT_FALSE(CopyFileTo(At("source").c_str(), At("copy2").c_str()));
    EXPECT_EQ(errno, ENOSPC);
    ClearFileFaults();
    // The plus is accepted once and after the number; alone, doubled or in front it makes the
    // entry invalid.
    for (const char* bad : {"write:+", "write:2++", "write:+2"}) {
        std::string error;
        EXPECT_FALSE(SetFileFaults(bad, &error)) << bad;
        EXPECT_NE(error.find("is not KIND:N or KIND:N+"), std::string::npos) << bad;
    }

    int actions = 0;
    // Set for the second folder made. Creating f is the first and leaves the action waiting;
    // creating g is the second, and the action has already made g by then, so the call meets
    // EEXIST. Creating h shows that the action does not run again.
    SetFileAction(FileOperation::MakeFolder, 2, [&] {
        ++actions;
        fs::create_directory(scratch / "g"); // the disk as the operation then meets it
    });
    EXPECT_TRUE(CreateFolder(At("f").c_str()));
    EXPECT_EQ(actions, 0);
    EXPECT_FALSE(CreateFolder(At("g").c_str()));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_TRUE(CreateFolder(At("h").c_str()));
    EXPECT_EQ(actions, 1);
}

// Cutting a file in place takes no room: it goes through where a disk without room keeps a whole
// new file from being written, and it writes through no link.
TEST_F(Files, AFileCutInPlaceNeedsNoRoom) {
    WriteFile(scratch / "page.htm", "<a href=\"gone.htm\">text</a>");
    // The full disk is simulated on the write operation. The whole replacement needs a second file
    // and fails, after which the old page must still be there to be cut.
    SetFileFault(FileOperation::Write, 1, true);
    EXPECT_EQ(ReplaceFileWhole(At("page.htm").c_str(), "text", 4), ENOSPC);
    EXPECT_TRUE(IsNoRoom(ENOSPC));
    // Goes from 27 bytes to 4 inside the existing file, so no new space is needed.
    EXPECT_EQ(RewriteShorter(At("page.htm").c_str(), "text", 4), 0);
    EXPECT_EQ(ReadFile(scratch / "page.htm"), "text");
    // 11 bytes do not fit in the 4 the file now has. The call refuses to let it grow and leaves
    // the text alone.
    EXPECT_EQ(RewriteShorter(At("page.htm").c_str(), "longer text", 11), EFBIG);
    EXPECT_EQ(ReadFile(scratch / "page.htm"), "text");
    fs::create_symlink(scratch / "page.htm", scratch / "link.htm");
    // One byte would be short enough, so ELOOP shows that the link is the reason for the refusal,
    // not the length.
    EXPECT_EQ(RewriteShorter(At("link.htm").c_str(), "t", 1), ELOOP);
    EXPECT_EQ(ReadFile(scratch / "page.htm"), "text");
}

// A file that tells a size other than what it holds is copied as it holds: one of /proc tells 0, one
// of /sys 4096.
TEST_F(Files, SourcesAreCopiedAsTheyHoldWhateverSizeTheyTell) {
    bool regular = false;
    long long size = -1;
    const int fd = OpenToRead("/proc/self/status", regular, size);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(regular);
    // A size of 0 here does not mean an empty file, so a reader that trusted it would get nothing.
    EXPECT_EQ(size, 0);
    std::string bytes;
    // Reads to the end of the data whatever the told size, up to the limit given, here 1 MiB.
    EXPECT_TRUE(ReadUnsizedFile(fd, bytes, 1 << 20));
    EXPECT_NE(bytes.find("Name:"), std::string::npos);
    // The same descriptor has just been read to its end. That a limit of 16 is still exceeded
    // shows the call starts from the beginning again.
    EXPECT_FALSE(ReadUnsizedFile(fd, bytes, 16));
    EXPECT_EQ(errno, EFBIG);
    CloseFile(fd);

    const char* const told = "/sys/devices/system/cpu/online";
    struct stat info;
    // Needs a system that has this file and tells 4096 bytes for it; elsewhere the rest of the
    // test has nothing to show.
    if (::stat(told, &info) != 0 || info.st_size != 4096)
        GTEST_SKIP() << told << " does not tell 4096 bytes here";
    ASSERT_TRUE(CopyFileTo(told, At("copy").c_str()));
    EXPECT_EQ(ReadFile(scratch / "copy"), ReadFile(told));
    // The copy ends with the real data and is not filled up to the size that was told.
    EXPECT_LT(fs::file_size(scratch / "copy"), 4096u);
}

TEST_F(Files, ClearingRemovesEveryFault) {
    // Faults of two kinds are armed, and the folder made after clearing must not meet the first.
    SetFileFault(FileOperation::MakeFolder, 1);
    SetFileFault(FileOperation::Copy, 1);
    ClearFileFaults();
    EXPECT_TRUE(CreateFolder(At("a").c_str()));
    SetFileFault(FileOperation::MakeFolder, 1);
    // A count of 0 takes back the fault of this one kind, without clearing the rest.
    SetFileFault(FileOperation::MakeFolder, 0);
    EXPECT_TRUE(CreateFolder(At("b").c_str()));
}

} // namespace
