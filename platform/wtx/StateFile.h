// The simulated target server's state file, shared by every run of every tool that names it: one
// call at a time reads it and writes it back, under a lock, so that runs at the same time lose
// nothing.
#pragma once

#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <sys/types.h>

namespace wtxsim {

// The most a state file may hold. It is read whole into memory, so a larger file (or one that grows
// while it is read) is refused, and a state that would pass it is not written.
constexpr std::size_t kMaxStateFileBytes = std::size_t{256} << 20;

// A state file that cannot be read, locked or written; what() says which file and why.
struct StateFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The state file named by WTXSIM_STATE, opened, locked and read for one call. The lock is an
// exclusive flock on the file itself, held until the object goes; the wait for it, while another
// process holds it, ends after lockWaitMs with an error that says so. Replace writes a new text to a
// temporary file beside the file and renames it over the file, so no reader ever sees half a state;
// a run that waited for the lock on the file that was replaced opens the new one and waits again.
// A symbolic link is followed to the file it names, which is read and replaced; the link stays.
// Only a regular file is read: a pipe, a device or a folder is refused before anything waits on it.
class LockedStateFile {
public:
    LockedStateFile(std::string name, int lockWaitMs); // throws StateFileError
    ~LockedStateFile();
    LockedStateFile(const LockedStateFile&) = delete;
    LockedStateFile& operator=(const LockedStateFile&) = delete;

    const std::string& Text() const { return text_; }
    // Writes the text in the file's place; on failure the file stays as it was, with no temporary
    // file beside it. Throws StateFileError.
    void Replace(const std::string& text);

private:
    void Close();
    [[noreturn]] void Fail(const std::string& what);
    void Read(off_t size);
    void Lock(std::chrono::steady_clock::time_point giveUp, int lockWaitMs);

    std::string name_;   // as named, for the messages
    std::string target_; // the file itself, its links followed
    int fd_ = -1;        // holds the lock
    mode_t mode_ = 0;    // the file's permissions, which its replacement keeps
    std::string text_;
};

} // namespace wtxsim
