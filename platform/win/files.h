// Files and folders on disk, as the add-in uses them. Every disk operation of the add-in goes
// through here or through the class library's CFile (platform/afx), which shares the fault hook.
//
// Paths are byte strings with '/' separators. Nothing here throws: each operation answers whether
// it succeeded, and a failure leaves the disk as it was.
//
// The site's folder is held (HeldSiteFolder): a publish run opens it once, by the path the user
// named, and while it is held every path below it is reached from it level by level, no symbolic
// link followed on the way (openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS where the kernel
// has it, else one openat with O_NOFOLLOW a level), and every operation is done in the folder so
// reached (mkdirat, renameat, unlinkat, fstatat, openat with O_NOFOLLOW). A folder of the site
// swapped for a symbolic link while a run writes is never followed: what would go through it is
// not written, and the operation fails (ELOOP or ENOTDIR). A path outside the held folder (a
// document the model names, the viewer's files of the install folder, or any path while no site is
// held) is reached by the folder above its last level, as its path names it, and the operation is
// done there.
//
// The fault hook, for reliability tests: "fail the Nth operation of kind K". A test sets it with
// SetFileFault; for a whole program, the environment variable VHY_FILE_FAULT, read at the first file
// operation, holds a comma-separated list of KIND:N, where KIND is one of create, write, rename,
// mkdir, copy and N counts the operations of that kind from 1 (VHY_FILE_FAULT=write:3 fails the
// third write; VHY_FILE_FAULT=create:1,copy:2 fails the first file created and the second copy).
// KIND:N+ fails the Nth and every later operation of the kind: write:5+ is a disk that fills up at
// the fifth write (every copy after it fails too, as on a full disk), create:1+ a folder no file can
// be made in. A value that cannot be read is
// reported on standard error and ignored; a fault of the variable that was not reached when the
// program ends is told there too, with the count of operations of its kind ("VHY_FILE_FAULT:
// write:9 was not reached: 4 write operations"). The operations of a kind:
//   create  opening a file with CFile::modeCreate,  (fails as access denied; nothing is created)
//           CreateFileInPlaceOf, or the new file of
//           a WholeFileWriter
//   write   one CFile::Write, or one piece a         (the first half of the bytes is written, then
//           WholeFileWriter puts down               it fails as on a full disk)
//   rename  RenameFile                              (fails as access denied; nothing moves)
//   mkdir   CreateFolder                            (fails as access denied; nothing is made)
//   copy    CopyFileTo                              (fails as access denied; nothing is copied)
// A test may also have an action run just before the Nth operation of a kind (SetFileAction): to
// change the disk under a run at a point of its own choosing.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

enum class FileOperation { Create, Write, Rename, MakeFolder, Copy };

// The nth operation of the kind from now on (from 1) fails once, or with onwards every operation of
// the kind from the nth on; 0 removes the fault of that kind.
void SetFileFault(FileOperation operation, int nth, bool onwards = false);
// Runs the action just before the nth operation of the kind from now on (from 1), once; whatever it
// does to the disk, the operation then meets. An empty action removes the one of that kind.
void SetFileAction(FileOperation operation, int nth, std::function<void()> action);
// The same for every KIND:N of a list in the format of VHY_FILE_FAULT. A list that cannot be read
// sets nothing: false, with the reason in *error when given.
bool SetFileFaults(const std::string& list, std::string* error = nullptr);
// Removes every fault and action, those of VHY_FILE_FAULT too.
void ClearFileFaults();
// For the code that carries out the operations: counts one operation of the kind and tells whether
// it is the one to fail (errno is then set to the failure's code).
bool FileOperationFails(FileOperation operation);

// The site's folder of a publish run, held while this object lives (see the top of this file): the
// folder is opened once, by its path, and every path below it is reached from it. One site is held
// at a time; a folder held while another is shadows it until it is let go.
class HeldSiteFolder {
public:
    explicit HeldSiteFolder(const char* folder);
    ~HeldSiteFolder();
    HeldSiteFolder(const HeldSiteFolder&) = delete;
    HeldSiteFolder& operator=(const HeldSiteFolder&) = delete;
    // 0 while the folder is held, else the system's reason why it could not be opened (nothing is
    // held then).
    int Failure() const { return m_failure; }

private:
    friend struct SiteFolderAccess;
    std::string m_path; // without its final '/' ("" for the root folder)
    int m_fd = -1;
    int m_failure = 0;
    HeldSiteFolder* m_shadowed = nullptr;
};

// For tests: below the held site, reach each folder one level at a time (O_NOFOLLOW at each), as
// where the kernel has no openat2; false goes back to what the kernel offers.
void ReachFoldersLevelByLevel(bool levelByLevel);

// The reason the file layer gives when something other than a regular file or a symbolic link (a
// folder aside, which gives EISDIR) stands where a file is written: a pipe, a device or a socket,
// which is never opened to be written (it could hold the run for ever) nor replaced. Not an errno
// value: FileFailureText tells it.
constexpr int kNotRegularFile = 0x10000;
// The text of a failure's reason: the system's, or "not a regular file" for kNotRegularFile.
std::string FileFailureText(int reason);

// A file, or (outside the held site) a symbolic link to one.
bool FileExists(const char* path);
// A folder, or (outside the held site) a symbolic link to one.
bool FolderExists(const char* path);
// Anything at all, a symbolic link that leads nowhere too.
bool PathExists(const char* path);

// Makes one folder level; false when it cannot be made or is there already.
bool CreateFolder(const char* path);
// Makes sure a real folder stands at the path: a symbolic link there (whatever it leads to) is
// removed first, so that nothing is written through it; then the level is made when it is missing.
// false, with errno set, when no folder stands there afterwards.
bool MakeRealFolder(const char* path);
// Creates a new file for writing that is to take the path's place: at the path itself when nothing
// stands there, else, where a regular file or a symbolic link stands (the file replaces it once it
// is whole), at a pending name beside it (PendingPathOf). Anything else at the path is refused, and
// never opened: EISDIR for a folder, kNotRegularFile for a pipe, a device or a socket. The
// descriptor, with the path the file was made at in `made`; or -1 with errno set. A "create"
// operation of the fault hook.
int CreateFileInPlaceOf(const char* path, std::string& made);
// Opens a file as the class library's CFile does (flags of open(2)): without waiting on it (a pipe
// no one reads does not hold the caller), and, where it is written or lies below the held site,
// only a regular file (EISDIR for a folder, kNotRegularFile for anything else), never through a
// symbolic link at its name (ELOOP). The descriptor, blocking again, or -1 with errno set.
int OpenFile(const char* path, int flags);
// Calls each(name, isFolder, size) for every entry of the folder ("." and ".." too); false when the
// folder cannot be read. Below the held site an entry that is a symbolic link is told as itself
// (no folder, its own size); elsewhere as what it leads to.
bool ListFolder(const char* folder,
                const std::function<void(const char* name, bool isFolder, unsigned long long size)>& each);
// Removes a file (not a folder).
bool RemoveFile(const char* path);
// Moves a file to a new name, replacing a file of that name.
bool RenameFile(const char* from, const char* to);
// Copies a file, replacing a file at the target: the copy is written beside the target first, at a
// pending name (CreateFileInPlaceOf), and then takes its name, so a failed copy leaves the target as
// it was, and a symbolic link at the target is replaced, not written through (a pipe, a device or a
// folder there is refused). Only a regular file is copied, up to the size it had when it was
// opened (EISDIR for a folder, EINVAL for anything else); the holes of a sparse file stay holes in
// the copy, and a copy ends where the source's bytes did. false with errno set when it fails.
bool CopyFileTo(const char* from, const char* to);
// Opens a file to read without waiting on it (a named pipe that no one writes does not hold the
// caller) and tells whether it is a regular file and, if so, its size now. The file is read where
// its path leads, symbolic links followed: a source the user names (a document of the model). The
// descriptor (for CloseFile), or -1 with errno set.
int OpenToRead(const char* path, bool& regular, long long& size);
// Whether something other than a regular file (a folder, a pipe, a device, a socket) is where the
// path of a source leads.
bool IsOtherThanRegularFile(const char* path);
// The bytes of a regular file opened with OpenToRead whose size reads 0 (a file of /proc tells no
// size and holds bytes all the same), read to its end: false, with errno set, when it cannot be
// read or holds more than `limit` bytes (EFBIG).
bool ReadUnsizedFile(int source, std::string& bytes, std::size_t limit);
void CloseFile(int fd);
// Copies the first `size` bytes of a file opened with OpenToRead as CopyFileTo does, and is a "copy"
// operation of the fault hook; the source stays open.
bool CopyOpenFileTo(int source, long long size, const char* to);
// Whether a regular file, not a symbolic link, is at the path and holds exactly the first `size`
// bytes of a file opened with OpenToRead; the source is read where it lies, its position kept.
bool HoldsSameBytes(const char* path, int source, long long size);
// A pending name beside a file, under which its replacement is written before it takes the file's
// name: the file's name (cut to 200 bytes) followed by ".~Writing", and from the second attempt on
// by the attempt's number too ("page.htm.~Writing", "page.htm.~Writing2" ...). The capital letter
// keeps it apart from every name a site hands out (they are lower case but for the root page, which
// ends in ".htm" or ".html"). A pending file is made exclusively: a file or link that stands at a
// pending name is never removed or written, the next attempt's name is tried instead.
std::string PendingPathOf(const char* path, int attempt);

// A file written whole under its name, or not at all. The bytes go to a new file made exclusively
// at the name when nothing is there, else at a pending name beside it (CreateFileInPlaceOf: a
// folder, a pipe, a device or a socket at the name is refused), which takes the name once every
// byte is down, replacing what stood there (a file, or a symbolic link: never followed). The
// folder of a file written beside another is reached once, when the writer is made, and held while
// it lives. The bytes
// are put down in pieces of up to kPiece bytes: each piece is a "write" of the fault hook, the new
// file a "create" and taking the name a "rename". A file that is not finished (a failure, or a
// writer destroyed before Finish) is removed, and the name keeps what it held.
class WholeFileWriter {
public:
    static constexpr std::size_t kPiece = 1 << 20;

    explicit WholeFileWriter(const char* path);
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    // Adds the bytes to the file; false once anything failed (Failure tells why).
    bool Write(const void* bytes, std::size_t length);
    // Puts down what is left and gives the file its name: 0, or the system's reason why the file was
    // not written (then the name is as it was).
    int Finish();
    // 0 while everything went well, else the system's reason of the first failure.
    int Failure() const { return m_failure; }

private:
    bool PutDown(const char* bytes, std::size_t length);
    void Fail(int reason);
    // Removes the file being written.
    void RemoveWritten();

    std::string m_path;
    int m_folder = -1; // the folder of the file where it was found, held while the writer lives
    bool m_ownsFolder = false;
    std::string m_name;    // the file's name in its folder
    std::string m_written; // the name being written: the name itself or a pending name
    int m_fd = -1;
    int m_failure = 0;
    std::vector<char> m_buffer;
};

// Replaces the file at the path by the bytes, whole or not at all, through a WholeFileWriter: 0, or
// the system's reason why the file was not written (the path is then as it was).
int ReplaceFileWhole(const char* path, const void* bytes, std::size_t length);
// Writes the bytes over the start of the regular file at the path, which holds at least as many, and
// cuts it to them: a file made shorter in place takes no room on the disk, where one written anew
// beside it does, so that a full disk cannot keep it from losing what is taken out of it. Not whole
// or nothing: for the files a caller wrote itself, when ReplaceFileWhole finds no room. No write of
// the fault hook. 0, or the system's reason why it was not done (EFBIG: the file holds fewer bytes).
int RewriteShorter(const char* path, const void* bytes, std::size_t length);
// Whether a failure's reason is a disk without room (ENOSPC, EDQUOT).
bool IsNoRoom(int reason);

// The path with its "." and ".." levels taken out as the system reads them: ".." names the folder
// above the one the levels before it name, symbolic links among those followed where they are on
// disk, and the levels that are not there yet taken by their spelling. A relative path is taken
// from the current folder first; a path without such levels is given back as it is.
std::string WithoutDotLevels(const std::string& path);

// The current folder (no final '/'), or empty when it cannot be read.
std::string CurrentFolder();
