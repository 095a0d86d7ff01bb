#include "win/files.h"
#include "measure/measure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>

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

std::string ReplacementPathOf(const char* path) {
    return std::string(path) + ".writing";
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

// Writes the bytes of the source into the descriptor, at most `limit` of them (the size the file
// had when it was opened, so that a file that grows while it is copied cannot fill the disk); false
// with errno set.
bool CopyBytes(int source, int target, long long limit) {
    std::array<char, 65536> buffer;
    while (limit > 0) {
        const std::size_t want =
            limit < static_cast<long long>(buffer.size()) ? static_cast<std::size_t>(limit) : buffer.size();
        const ssize_t got = ::read(source, buffer.data(), want);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(target, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                if (put == 0)
                    errno = ENOSPC;
                return false;
            }
            done += put;
            limit -= put;
        }
    }
    return true;
}

// The new file at the path, made exclusively; a file or link left there by an earlier attempt is
// removed once.
int CreateReplacement(const std::string& path) {
    int fd = CreateNewFile(path.c_str());
    if (fd < 0 && errno == EEXIST && ::unlink(path.c_str()) == 0)
        fd = CreateNewFile(path.c_str());
    return fd;
}

} // namespace

namespace {

// Copies the first `size` bytes of an open file to the path (see CopyFileTo); the source stays open.
bool CopyOpenFile(int source, long long size, const char* to) {
    const std::string pending = ReplacementPathOf(to);
    const int target = CreateReplacement(pending);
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

std::string CurrentFolder() {
    std::error_code failed;
    const fs::path current = fs::current_path(failed);
    return failed ? std::string() : current.string();
}
