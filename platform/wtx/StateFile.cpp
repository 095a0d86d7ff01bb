#include "StateFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace wtxsim {
namespace {

constexpr int kMaxLinks = 40; // as the system follows them

std::string ReadError(const std::string& name, const std::string& why) {
    return "cannot read the target-server state file '" + name + "': " + why;
}

// The file a path names once its symbolic links are followed; a link that leads nowhere gives the
// path where the chain stops, which then cannot be opened.
std::string FollowLinks(const std::string& name) {
    std::filesystem::path path = name;
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(path, ec))
            break;
        std::filesystem::path link = std::filesystem::read_symlink(path, ec);
        if (ec)
            break;
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return path.string();
}

bool WriteAll(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

LockedStateFile::LockedStateFile(std::string name, int lockWaitMs) : name_(std::move(name)) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(lockWaitMs);
    for (;;) {
        target_ = FollowLinks(name_);
        // Without waiting for a writer, should it be a pipe: only its kind is looked at.
        fd_ = open(target_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0)
            Fail(ReadError(name_, std::strerror(errno)));
        struct stat opened {};
        if (fstat(fd_, &opened) != 0)
            Fail(ReadError(name_, std::strerror(errno)));
        if (!S_ISREG(opened.st_mode))
            Fail(ReadError(name_, "not a regular file"));
        Lock(giveUp, lockWaitMs);
        // The run that held the lock may have put a new file in this one's place: that one is the
        // state now.
        struct stat current {};
        if (stat(target_.c_str(), &current) == 0 && current.st_dev == opened.st_dev &&
            current.st_ino == opened.st_ino) {
            mode_ = current.st_mode & 07777;
            Read(current.st_size);
            return;
        }
        Close();
    }
}

// Takes the lock, waiting for a process that holds it no longer than until giveUp: one that holds it
// for ever (stopped, or hung) must not hold every other run with it.
void LockedStateFile::Lock(std::chrono::steady_clock::time_point giveUp, int lockWaitMs) {
    auto pause = std::chrono::milliseconds(1);
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            Fail("cannot lock the target-server state file '" + name_ + "': " + std::strerror(errno));
        const auto now = std::chrono::steady_clock::now();
        if (now >= giveUp)
            Fail("the target-server state file '" + name_ +
                 "' is locked: held by another process for longer than " + std::to_string(lockWaitMs) +
                 " ms");
        std::this_thread::sleep_for(
            std::min(pause, std::chrono::ceil<std::chrono::milliseconds>(giveUp - now)));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

LockedStateFile::~LockedStateFile() {
    Close();
}

void LockedStateFile::Close() {
    if (fd_ >= 0)
        close(fd_); // gives the lock back
    fd_ = -1;
}

void LockedStateFile::Fail(const std::string& what) {
    Close();
    throw StateFileError(what);
}

void LockedStateFile::Read(off_t size) {
    const std::string tooLarge = ReadError(name_, "larger than 256 MiB");
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxStateFileBytes)
        Fail(tooLarge);
    text_.reserve(static_cast<std::size_t>(size));
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Fail(ReadError(name_, std::strerror(errno)));
        if (n == 0)
            break;
        if (text_.size() + static_cast<std::size_t>(n) > kMaxStateFileBytes)
            Fail(tooLarge); // it grew while it was read
        text_.append(buffer, static_cast<std::size_t>(n));
    }
}

void LockedStateFile::Replace(const std::string& text) {
    if (text.size() > kMaxStateFileBytes)
        throw StateFileError("cannot write the target-server state file '" + name_ +
                             "': the state would be larger than 256 MiB");
    const std::string temp = target_ + ".tmp";
    // Only this run writes the temporary file while it holds the lock; one that a run which ended
    // midway left behind is written over, a link in its place is not followed.
    int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        throw StateFileError("cannot write the target-server state file '" + temp + "'");
    bool written = WriteAll(out, text) && fchmod(out, mode_) == 0;
    written = close(out) == 0 && written;
    if (!written) {
        unlink(temp.c_str());
        throw StateFileError("cannot write the target-server state file '" + temp + "'");
    }
    if (rename(temp.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        unlink(temp.c_str());
        throw StateFileError("cannot replace the target-server state file '" + name_ +
                             "': " + std::strerror(error));
    }
}

} // namespace wtxsim
