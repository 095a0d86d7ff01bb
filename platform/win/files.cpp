#include "win/files.h"
#include "measure/measure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::array<const char*, 5> kKindNames = {"create", "write", "rename", "mkdir", "copy"};

// Operations until the fault, by kind; 0: none.
using Faults = std::array<int, kKindNames.size()>;

struct FaultHook {
    std::mutex lock;
    bool environmentRead = false;
    Faults remaining{};
    Faults counts{}; // operations of each kind so far
};

FaultHook& Hook() {
    static FaultHook hook;
    return hook;
}

// At the end of a program run under VHY_FILE_FAULT: a fault that never came is told, with the
// count of operations of its kind, so that a sweep learns how far to go.
void TellFaultsNotReached() {
    FaultHook& hook = Hook();
    const std::lock_guard<std::mutex> held(hook.lock);
    for (std::size_t kind = 0; kind < kKindNames.size(); ++kind)
        if (hook.remaining[kind] > 0)
            std::fprintf(stderr, "VHY_FILE_FAULT: %s:%d was not reached: %d %s operations\n", kKindNames[kind],
                         hook.counts[kind] + hook.remaining[kind], hook.counts[kind], kKindNames[kind]);
}

// The faults of a list "KIND:N,KIND:N", or the reason it cannot be read.
bool ParseFaults(std::string_view list, Faults& faults, std::string& error) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view entry = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        const std::size_t colon = entry.find(':');
        const std::string_view kind = entry.substr(0, colon);
        const std::string count = colon == std::string_view::npos ? "" : std::string(entry.substr(colon + 1));
        std::size_t index = 0;
        while (index < kKindNames.size() && kind != kKindNames[index])
            ++index;
        char* end = nullptr;
        const long nth = count.empty() ? 0 : std::strtol(count.c_str(), &end, 10);
        if (index == kKindNames.size() || end == nullptr || *end != '\0' || nth < 1 || nth > 1000000000) {
            error = "\"" + std::string(entry) +
                    "\" is not KIND:N (KIND create, write, rename, mkdir or copy; N from 1)";
            return false;
        }
        faults[index] = static_cast<int>(nth);
    }
    return true;
}

// Takes the faults of VHY_FILE_FAULT once; the caller holds the lock.
void ReadEnvironment(FaultHook& hook) {
    if (hook.environmentRead)
        return;
    hook.environmentRead = true;
    const char* value = std::getenv("VHY_FILE_FAULT");
    if (value == nullptr)
        return;
    Faults faults = hook.remaining;
    std::string error;
    if (ParseFaults(value, faults, error)) {
        hook.remaining = faults;
        std::atexit(TellFaultsNotReached);
    } else
        std::fprintf(stderr, "VHY_FILE_FAULT ignored: %s\n", error.c_str());
}

int FailureCode(FileOperation operation) {
    return operation == FileOperation::Write ? ENOSPC : EACCES;
}

} // namespace

void SetFileFault(FileOperation operation, int nth) {
    FaultHook& hook = Hook();
    const std::lock_guard<std::mutex> held(hook.lock);
    ReadEnvironment(hook);
    hook.remaining[static_cast<std::size_t>(operation)] = nth > 0 ? nth : 0;
}

bool SetFileFaults(const std::string& list, std::string* error) {
    FaultHook& hook = Hook();
    const std::lock_guard<std::mutex> held(hook.lock);
    ReadEnvironment(hook);
    Faults faults = hook.remaining;
    std::string reason;
    if (!ParseFaults(list, faults, reason)) {
        if (error)
            *error = reason;
        return false;
    }
    hook.remaining = faults;
    return true;
}

void ClearFileFaults() {
    FaultHook& hook = Hook();
    const std::lock_guard<std::mutex> held(hook.lock);
    hook.environmentRead = true;
    hook.remaining.fill(0);
}

bool FileOperationFails(FileOperation operation) {
    FaultHook& hook = Hook();
    const std::lock_guard<std::mutex> held(hook.lock);
    ReadEnvironment(hook);
    ++hook.counts[static_cast<std::size_t>(operation)];
    int& remaining = hook.remaining[static_cast<std::size_t>(operation)];
    if (remaining == 0 || --remaining != 0)
        return false;
    errno = FailureCode(operation);
    return true;
}

bool FileExists(const char* path) {
    measure::Charge disk(measure::Account::kDisk);
    struct stat info;
    return path != nullptr && ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

bool FolderExists(const char* path) {
    measure::Charge disk(measure::Account::kDisk);
    struct stat info;
    return path != nullptr && ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool PathExists(const char* path) {
    measure::Charge disk(measure::Account::kDisk);
    struct stat info;
    return path != nullptr && ::lstat(path, &info) == 0;
}

bool CreateFolder(const char* path) {
    measure::Charge disk(measure::Account::kDisk);
    if (FileOperationFails(FileOperation::MakeFolder))
        return false;
    return ::mkdir(path, 0777) == 0;
}

bool MakeRealFolder(const char* folder) {
    // Without its final '/': "link/" would name what the link leads to.
    std::string name = folder;
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    const char* path = name.c_str();
    struct stat info;
    if (::lstat(path, &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return true;
        if (!S_ISLNK(info.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
        if (::unlink(path) != 0)
            return false;
    }
    if (CreateFolder(path))
        return true;
    const int reason = errno;
    if (::lstat(path, &info) == 0 && S_ISDIR(info.st_mode))
        return true;
    errno = reason;
    return false;
}

int CreateNewFile(const char* path) {
    if (FileOperationFails(FileOperation::Create))
        return -1;
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

namespace {

constexpr std::size_t kMaxPendingBase = 200;
constexpr int kPendingAttempts = 100;

// The system's reason of the last failure, never 0.
int LastReason() {
    return errno != 0 ? errno : EIO;
}

// A new file at a pending name beside the path, made exclusively: the first attempt's name that
// nothing stands at (see PendingPathOf). The descriptor, or -1 with errno set.
int CreatePendingFile(const char* path, std::string& pending) {
    for (int attempt = 1; attempt <= kPendingAttempts; ++attempt) {
        pending = PendingPathOf(path, attempt);
        const int fd = CreateNewFile(pending.c_str());
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

std::string PendingPathOf(const char* path, int attempt) {
    const std::string_view whole(path);
    const std::size_t slash = whole.rfind('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    std::size_t nameLength = whole.size() - nameStart;
    if (nameLength > kMaxPendingBase) {
        // Cut at a character's start, so that a UTF-8 name stays whole characters.
        nameLength = kMaxPendingBase;
        while (nameLength > 0 && (static_cast<unsigned char>(whole[nameStart + nameLength]) & 0xC0) == 0x80)
            --nameLength;
    }
    std::string pending(whole.substr(0, nameStart + nameLength));
    pending += ".~Writing";
    if (attempt > 1)
        pending += std::to_string(attempt);
    return pending;
}

WholeFileWriter::WholeFileWriter(const char* path) : m_path(path) {
    // A file that is not there yet is made at its name: should its bytes not all go down, it is
    // removed and the name stays free, as it was. Where something is (a file, a link, a folder), the
    // bytes are written beside it and take its name only once they are all down.
    m_fd = CreateNewFile(path);
    if (m_fd >= 0) {
        m_written = m_path;
        return;
    }
    if (errno == EEXIST)
        m_fd = CreatePendingFile(path, m_written);
    if (m_fd < 0)
        Fail(LastReason());
}

WholeFileWriter::~WholeFileWriter() {
    if (m_fd >= 0)
        Fail(ECANCELED);
}

void WholeFileWriter::Fail(int reason) {
    if (m_failure == 0)
        m_failure = reason;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        ::unlink(m_written.c_str());
    }
    m_buffer.clear();
    m_buffer.shrink_to_fit();
}

bool WholeFileWriter::PutDown(const char* bytes, std::size_t length) {
    measure::Charge disk(measure::Account::kDisk);
    // A write the fault hook fails puts down half of its bytes, as a disk that fills up.
    const bool failing = FileOperationFails(FileOperation::Write);
    const std::size_t count = failing ? length / 2 : length;
    for (std::size_t done = 0; done < count;) {
        const ssize_t put = ::write(m_fd, bytes + done, count - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            Fail(put < 0 ? LastReason() : ENOSPC);
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    if (failing)
        Fail(ENOSPC);
    return !failing;
}

bool WholeFileWriter::Write(const void* bytes, std::size_t length) {
    if (m_failure != 0)
        return false;
    const char* from = static_cast<const char*>(bytes);
    if (m_buffer.size() + length <= kPiece) {
        m_buffer.insert(m_buffer.end(), from, from + length);
        return true;
    }
    if (!m_buffer.empty()) {
        if (!PutDown(m_buffer.data(), m_buffer.size()))
            return false;
        m_buffer.clear();
    }
    // A piece of its own goes down as it is; a smaller one waits for more.
    if (length >= kPiece)
        return PutDown(from, length);
    m_buffer.assign(from, from + length);
    return true;
}

int WholeFileWriter::Finish() {
    if (m_failure != 0)
        return m_failure;
    if (!m_buffer.empty() && !PutDown(m_buffer.data(), m_buffer.size()))
        return m_failure;
    m_buffer.clear();
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        const int reason = LastReason();
        ::unlink(m_written.c_str());
        Fail(reason);
        return m_failure;
    }
    if (m_written != m_path && !RenameFile(m_written.c_str(), m_path.c_str())) {
        const int reason = LastReason();
        ::unlink(m_written.c_str());
        Fail(reason);
    }
    return m_failure;
}

int ReplaceFileWhole(const char* path, const void* bytes, std::size_t length) {
    WholeFileWriter file(path);
    file.Write(bytes, length);
    return file.Finish();
}

bool RemoveFile(const char* path) {
    measure::Charge disk(measure::Account::kDisk);
    return ::unlink(path) == 0;
}

bool RenameFile(const char* from, const char* to) {
    measure::Charge disk(measure::Account::kDisk);
    if (FileOperationFails(FileOperation::Rename))
        return false;
    return ::rename(from, to) == 0;
}

namespace {

// Writes the bytes of the source from `from` to `to` into the descriptor at the same places;
// false with errno set. The source ending sooner (a file cut while it is copied) ends the copy.
bool CopyRange(int source, int target, long long from, long long to) {
    std::array<char, 65536> buffer;
    while (from < to) {
        const std::size_t want = to - from < static_cast<long long>(buffer.size())
                                     ? static_cast<std::size_t>(to - from)
                                     : buffer.size();
        const ssize_t got = ::pread(source, buffer.data(), want, from);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put =
                ::pwrite(target, buffer.data() + done, static_cast<std::size_t>(got - done), from + done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                if (put == 0)
                    errno = ENOSPC;
                return false;
            }
            done += put;
        }
        from += got;
    }
    return true;
}

// Writes the first `size` bytes of the source into the empty file at the descriptor (the size the
// file had when it was opened, so that a file that grows while it is copied cannot fill the disk):
// only the regions that hold data are copied, and the holes of a sparse file stay holes. false with
// errno set.
bool CopyBytes(int source, int target, long long size) {
    for (long long at = 0; at < size;) {
        off_t data = ::lseek(source, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            break; // a hole up to the end
        // A file system that cannot tell its holes has data everywhere.
        off_t hole = data < 0 ? size : ::lseek(source, data, SEEK_HOLE);
        if (data < 0)
            data = at;
        if (hole < 0)
            hole = size;
        const long long end = hole < size ? hole : size;
        if (data >= size)
            break;
        if (!CopyRange(source, target, data, end))
            return false;
        at = end;
    }
    // The copy ends where the source did (a hole there stays one), at most at `size`.
    struct stat info;
    if (::fstat(source, &info) != 0)
        return false;
    return ::ftruncate(target, info.st_size < size ? info.st_size : size) == 0;
}

} // namespace

namespace {

// Copies the first `size` bytes of an open file to the path (see CopyFileTo); the source stays open.
bool CopyOpenFile(int source, long long size, const char* to) {
    std::string pending;
    const int target = CreatePendingFile(to, pending);
    if (target < 0)
        return false;
    bool copied = CopyBytes(source, target, size);
    int reason = errno;
    if (::close(target) != 0 && copied) {
        copied = false;
        reason = errno;
    }
    if (copied && ::rename(pending.c_str(), to) != 0) {
        copied = false;
        reason = errno;
    }
    if (!copied) {
        ::unlink(pending.c_str());
        errno = reason;
    }
    return copied;
}

} // namespace

int OpenToRead(const char* path, bool& regular, long long& size) {
    measure::Charge disk(measure::Account::kDisk);
    regular = false;
    size = 0;
    // Without O_NONBLOCK, opening a named pipe waits for a writer, possibly for ever.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        const int reason = errno;
        ::close(fd);
        errno = reason;
        return -1;
    }
    regular = S_ISREG(info.st_mode);
    size = regular ? static_cast<long long>(info.st_size) : 0;
    return fd;
}

bool IsOtherThanRegularFile(const char* path) {
    struct stat info;
    return ::stat(path, &info) == 0 && !S_ISREG(info.st_mode);
}

void CloseFile(int fd) {
    if (fd >= 0)
        ::close(fd);
}

bool CopyOpenFileTo(int source, long long size, const char* to) {
    measure::Charge disk(measure::Account::kDisk);
    if (FileOperationFails(FileOperation::Copy))
        return false;
    return CopyOpenFile(source, size, to);
}

bool HoldsSameBytes(const char* path, int source, long long size) {
    measure::Charge disk(measure::Account::kDisk);
    // O_NOFOLLOW: a symbolic link at the path is not opened, whatever it leads to.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat info;
    bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == size;
    std::array<char, 65536> mine;
    std::array<char, 65536> theirs;
    for (long long at = 0; same && at < size;) {
        const std::size_t want =
            size - at < static_cast<long long>(mine.size()) ? static_cast<std::size_t>(size - at) : mine.size();
        const ssize_t got = ::pread(source, mine.data(), want, at);
        if (got < 0 && errno == EINTR)
            continue;
        // The file on disk is read in the same steps: a short read ends the comparison as unlike.
        same = got > 0 && ::pread(fd, theirs.data(), static_cast<std::size_t>(got), at) == got &&
               std::memcmp(mine.data(), theirs.data(), static_cast<std::size_t>(got)) == 0;
        at += got;
    }
    ::close(fd);
    return same;
}

bool CopyFileTo(const char* from, const char* to) {
    measure::Charge disk(measure::Account::kDisk);
    if (FileOperationFails(FileOperation::Copy))
        return false;
    bool regular = false;
    long long size = 0;
    const int source = OpenToRead(from, regular, size);
    if (source < 0)
        return false;
    if (!regular) {
        struct stat info;
        const bool folder = ::fstat(source, &info) == 0 && S_ISDIR(info.st_mode);
        ::close(source);
        errno = folder ? EISDIR : EINVAL;
        return false;
    }
    const bool copied = CopyOpenFile(source, size, to);
    const int reason = errno;
    ::close(source);
    errno = reason;
    return copied;
}

std::string WithoutDotLevels(const std::string& path) {
    std::vector<std::string_view> levels;
    bool dotted = false;
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        const std::string_view level = std::string_view(path).substr(at, slash - at);
        dotted = dotted || level == "." || level == "..";
        levels.push_back(level);
        at = slash + 1;
    }
    if (!dotted)
        return path;
    std::string resolved = path.starts_with('/') ? std::string() : CurrentFolder();
    for (const std::string_view level : levels) {
        if (level.empty() || level == ".")
            continue;
        if (level != "..") {
            resolved.append("/").append(level);
            continue;
        }
        // The folder above what the levels so far name: where they are on disk, the system's own
        // answer (a symbolic link among them leads where it leads); else the level above by
        // spelling.
        char* real = ::realpath(resolved.empty() ? "/" : resolved.c_str(), nullptr);
        if (real != nullptr) {
            resolved = real;
            std::free(real);
        }
        resolved.erase(std::min(resolved.rfind('/'), resolved.size()));
    }
    if (resolved.empty() || path.ends_with('/'))
        resolved += '/';
    return resolved;
}

std::string CurrentFolder() {
    std::error_code failed;
    const fs::path current = fs::current_path(failed);
    return failed ? std::string() : current.string();
}
