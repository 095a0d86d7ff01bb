#include "win/files.h"
#include "measure/measure.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

// A fault of one kind: the count of the operation to fail (from 1; 0: none), and whether every
// operation after it fails too.
struct Fault {
    int nth = 0;
    bool onwards = false;
};
using Faults = std::array<Fault, kKindNames.size()>;

struct KindState {
    int remaining = 0;      // operations until the fault; 0: none
    bool onwards = false;   // the fault, once reached, stays
    bool failingOn = false; // reached, and staying
    int actionIn = 0;       // operations until the action; 0: none
    std::function<void()> action;
};

struct FaultHook {
    std::mutex lock;
    bool environmentRead = false;
    std::array<KindState, kKindNames.size()> kinds;
    std::array<int, kKindNames.size()> counts{}; // operations of each kind so far
};

FaultHook& Hook() {
    static FaultHook hook;
    return hook;
}

void SetFaults(FaultHook& hook, const Faults& faults) {
    for (std::size_t kind = 0; kind < faults.size(); ++kind) {
        KindState& state = hook.kinds[kind];
        state.remaining = faults[kind].nth;
        state.onwards = faults[kind].onwards;
        state.failingOn = false;
    }
}

// At the end of a program run under VHY_FILE_FAULT: a fault that never came is told, with the
// count of operations of its kind, so that a sweep learns how far to go.
void TellFaultsNotReached() {
    FaultHook& hook = Hook();
    const std::lock_guard<std::mutex> held(hook.lock);
    for (std::size_t kind = 0; kind < kKindNames.size(); ++kind)
        if (hook.kinds[kind].remaining > 0)
            std::fprintf(stderr, "VHY_FILE_FAULT: %s:%d%s was not reached: %d %s operations\n",
                         kKindNames[kind], hook.counts[kind] + hook.kinds[kind].remaining,
                         hook.kinds[kind].onwards ? "+" : "", hook.counts[kind], kKindNames[kind]);
}

// The faults of a list "KIND:N,KIND:N+", or the reason it cannot be read.
bool ParseFaults(std::string_view list, Faults& faults, std::string& error) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view entry = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        const std::size_t colon = entry.find(':');
        const std::string_view kind = entry.substr(0, colon);
        std::string count = colon == std::string_view::npos ? "" : std::string(entry.substr(colon + 1));
        const bool onwards = !count.empty() && count.back() == '+';
        if (onwards)
            count.pop_back();
        std::size_t index = 0;
        while (index < kKindNames.size() && kind != kKindNames[index])
            ++index;
        char* end = nullptr;
        const long nth =
            count.empty() || count[0] < '0' || count[0] > '9' ? 0 : std::strtol(count.c_str(), &end, 10);
        if (index == kKindNames.size() || end == nullptr || *end != '\0' || nth < 1 || nth > 1000000000) {
            error = "\"" + std::string(entry) +
                    "\" is not KIND:N or KIND:N+ (KIND create, write, rename, mkdir or copy; N from 1)";
            return false;
        }
        faults[index] = Fault{static_cast<int>(nth), onwards};
    }
    return true;
}

Faults CurrentFaults(const FaultHook& hook) {
    Faults faults;
    for (std::size_t kind = 0; kind < faults.size(); ++kind)
        faults[kind] = Fault{hook.kinds[kind].remaining, hook.kinds[kind].onwards};
    return faults;
}

// Takes the faults of VHY_FILE_FAULT once; the caller holds the lock.
void ReadEnvironment(FaultHook& hook) {
    if (hook.environmentRead)
        return;
    hook.environmentRead = true;
    const char* value = std::getenv("VHY_FILE_FAULT");
    if (value == nullptr)
        return;
    Faults faults = CurrentFaults(hook);
    std::string error;
    if (ParseFaults(value, faults, error)) {
        SetFaults(hook, faults);
        std::atexit(TellFaultsNotReached);
    } else
        std::fprintf(stderr, "VHY_FILE_FAULT ignored: %s\n", error.c_str());
}

int FailureCode(FileOperation operation) {
    return operation == FileOperation::Write ? ENOSPC : EACCES;
}

} // namespace

void SetFileFault(FileOperation operation, int nth, bool onwards) {
    FaultHook& hook = Hook();
    const std::lock_guard<std::mutex> held(hook.lock);
    ReadEnvironment(hook);
    Faults faults = CurrentFaults(hook);
    faults[static_cast<std::size_t>(operation)] = Fault{nth > 0 ? nth : 0, nth > 0 && onwards};
    SetFaults(hook, faults);
}

void SetFileAction(FileOperation operation, int nth, std::function<void()> action) {
    FaultHook& hook = Hook();
    const std::lock_guard<std::mutex> held(hook.lock);
    ReadEnvironment(hook);
    KindState& state = hook.kinds[static_cast<std::size_t>(operation)];
    state.actionIn = action && nth > 0 ? nth : 0;
    state.action = state.actionIn > 0 ? std::move(action) : std::function<void()>();
}

bool SetFileFaults(const std::string& list, std::string* error) {
    FaultHook& hook = Hook();
    const std::lock_guard<std::mutex> held(hook.lock);
    ReadEnvironment(hook);
    Faults faults = CurrentFaults(hook);
    std::string reason;
    if (!ParseFaults(list, faults, reason)) {
        if (error)
            *error = reason;
        return false;
    }
    SetFaults(hook, faults);
    return true;
}

void ClearFileFaults() {
    FaultHook& hook = Hook();
    const std::lock_guard<std::mutex> held(hook.lock);
    hook.environmentRead = true;
    for (KindState& state : hook.kinds)
        state = KindState();
}

bool FileOperationFails(FileOperation operation) {
    FaultHook& hook = Hook();
    std::function<void()> action;
    bool fails = false;
    int code = FailureCode(operation);
    {
        const std::lock_guard<std::mutex> held(hook.lock);
        ReadEnvironment(hook);
        const auto kind = static_cast<std::size_t>(operation);
        ++hook.counts[kind];
        KindState& state = hook.kinds[kind];
        if (state.actionIn > 0 && --state.actionIn == 0)
            action = std::move(state.action);
        if (state.failingOn) {
            fails = true;
        } else if (state.remaining > 0 && --state.remaining == 0) {
            fails = true;
            state.failingOn = state.onwards;
        } else if (operation == FileOperation::Copy &&
                   hook.kinds[static_cast<std::size_t>(FileOperation::Write)].failingOn) {
            // A disk that filled up takes no copy either.
            fails = true;
            code = ENOSPC;
        }
    }
    // The action comes just before the operation, outside the lock: it may work on the disk itself.
    if (action)
        action();
    if (fails)
        errno = code;
    return fails;
}

// ---- The held site and the places of paths ----

// The held site as the file layer sees it (HeldSiteFolder's fields).
struct SiteFolderAccess {
    static HeldSiteFolder*& Innermost() {
        static HeldSiteFolder* held = nullptr;
        return held;
    }
    static const std::string& PathOf(const HeldSiteFolder& site) { return site.m_path; }
    static int FdOf(const HeldSiteFolder& site) { return site.m_fd; }
};

namespace {

// Where a path's last level lies: the folder that holds it, open (O_PATH), and the level's name in
// it ("." for a folder that is itself the held site's folder or the root).
class Place {
public:
    Place() = default;
    ~Place() { Release(); }
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    int folder = -1;
    bool owned = false;
    bool belowSite = false; // reached from the held site: no symbolic link followed
    std::string name;

    // Hands the folder over to the caller (who closes it when owned).
    void Release() {
        if (owned && folder >= 0)
            ::close(folder);
        folder = -1;
        owned = false;
    }
};

// openat2 is there: 1, not there (an older kernel, or a filter that refuses it): -1; not yet
// known: 0.
int g_openat2 = 0;

// The resolution openat2 is asked for below the held site: no level may leave it, nor be a
// symbolic link.
open_how BeneathHow(int flags, mode_t mode) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    how.mode = (flags & O_CREAT) != 0 ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return how;
}

// openat2 below the descriptor; -1 with errno set. ENOSYS where the kernel has none (or a filter
// refuses it), from then on without asking again.
long OpenAt2(int from, const std::string& levels, const open_how& how) {
    if (g_openat2 < 0) {
        errno = ENOSYS;
        return -1;
    }
    long fd = -1;
    // EAGAIN: a rename elsewhere raced the walk; it is tried again.
    for (int attempt = 0; attempt < 3; ++attempt)
        if ((fd = ::syscall(SYS_openat2, from, levels.c_str(), &how, sizeof how)) >= 0 || errno != EAGAIN)
            break;
    if (fd < 0 && (errno == ENOSYS || errno == EPERM || errno == E2BIG)) {
        g_openat2 = -1;
        errno = ENOSYS;
        return -1;
    }
    g_openat2 = 1;
    return fd;
}

// Opens the folder `levels` below the descriptor, each level a plain name, no symbolic link
// followed on the way; O_PATH. -1 with errno set.
int OpenBeneath(int from, const std::string& levels) {
    const long fd = OpenAt2(from, levels, BeneathHow(O_PATH | O_DIRECTORY, 0));
    if (fd >= 0 || errno != ENOSYS)
        return static_cast<int>(fd);
    // One level at a time: a symbolic link at a level is not opened (O_NOFOLLOW), and a level is
    // never "..": the levels are plain names.
    int at = from;
    for (std::size_t begin = 0; begin < levels.size();) {
        std::size_t end = levels.find('/', begin);
        if (end == std::string::npos)
            end = levels.size();
        const std::string level = levels.substr(begin, end - begin);
        const int next = ::openat(at, level.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int reason = errno;
        if (at != from)
            ::close(at);
        if (next < 0) {
            errno = reason;
            return -1;
        }
        at = next;
        begin = end + 1;
    }
    return at;
}

// Where a path stands to the held site.
enum class SitePart { Outside, Below, Refused };

// The levels of a path below the held site's folder (none for the folder itself), without empty
// ones ("a//b" is "a/b"), with the site's folder in *root. A level "." or ".." is refused (EINVAL):
// no path of the site has them.
SitePart LevelsBelowSite(std::string_view whole, int& root, std::vector<std::string_view>& levels) {
    const HeldSiteFolder* site = SiteFolderAccess::Innermost();
    if (site == nullptr)
        return SitePart::Outside;
    const std::string& folder = SiteFolderAccess::PathOf(*site);
    if (whole != (folder.empty() ? "/" : folder) &&
        !(whole.size() > folder.size() && whole.starts_with(folder) && whole[folder.size()] == '/'))
        return SitePart::Outside;
    levels.clear();
    for (std::size_t begin = folder.size() + 1; begin < whole.size();) {
        std::size_t end = whole.find('/', begin);
        if (end == std::string_view::npos)
            end = whole.size();
        const std::string_view level = whole.substr(begin, end - begin);
        if (level == "." || level == "..") {
            errno = EINVAL;
            return SitePart::Refused;
        }
        if (!level.empty())
            levels.push_back(level);
        begin = end + 1;
    }
    root = SiteFolderAccess::FdOf(*site);
    return SitePart::Below;
}

std::string Joined(const std::vector<std::string_view>& levels, std::size_t count) {
    std::string joined;
    for (std::size_t level = 0; level < count; ++level)
        joined.append(level == 0 ? "" : "/").append(levels[level]);
    return joined;
}

// "folder/" names the folder.
std::string_view WithoutFinalSlashes(const char* path) {
    std::string_view whole(path);
    while (whole.size() > 1 && whole.back() == '/')
        whole.remove_suffix(1);
    return whole;
}

// Opens a file below the held site in one step where the kernel has openat2, no symbolic link
// followed on the way nor at its name: the descriptor, or -1 with errno set. kNotBelow where the
// path is not below the site (or is its folder) or the kernel has no openat2: the caller then goes
// by Locate.
constexpr int kNotBelow = -2;
int OpenBelowSite(const char* path, int flags, mode_t mode) {
    int root = -1;
    std::vector<std::string_view> levels;
    const SitePart part = LevelsBelowSite(WithoutFinalSlashes(path), root, levels);
    if (part == SitePart::Refused)
        return -1;
    if (part == SitePart::Outside || levels.empty() || g_openat2 < 0)
        return kNotBelow;
    const long fd = OpenAt2(root, Joined(levels, levels.size()), BeneathHow(flags, mode));
    return fd < 0 && errno == ENOSYS ? kNotBelow : static_cast<int>(fd);
}

// Finds the folder that holds the path's last level. Below the held site it is reached from the
// site's folder, level by level, without following a symbolic link (LevelsBelowSite). Elsewhere the
// folder is opened by its path. false with errno set.
bool Locate(const char* path, Place& place) {
    place.Release();
    place.belowSite = false;
    if (path == nullptr || *path == '\0') {
        errno = ENOENT;
        return false;
    }
    const std::string_view whole = WithoutFinalSlashes(path);
    int root = -1;
    std::vector<std::string_view> levels;
    switch (LevelsBelowSite(whole, root, levels)) {
    case SitePart::Refused:
        return false;
    case SitePart::Below: {
        place.belowSite = true;
        place.folder = root;
        if (levels.empty()) {
            place.name = ".";
            return true;
        }
        place.name = std::string(levels.back());
        if (levels.size() == 1)
            return true;
        const int fd = OpenBeneath(root, Joined(levels, levels.size() - 1));
        place.folder = fd;
        place.owned = fd >= 0;
        return fd >= 0;
    }
    case SitePart::Outside:
        break;
    }
    const std::size_t slash = whole.rfind('/');
    const std::string parent = slash == std::string_view::npos ? std::string(".")
                               : slash == 0                    ? std::string("/")
                                                               : std::string(whole.substr(0, slash));
    place.name = slash == std::string_view::npos ? std::string(whole) : std::string(whole.substr(slash + 1));
    if (place.name.empty())
        place.name = "."; // the root folder
    // A path the user or the model names: the folder as its path leads, links and all.
    place.folder = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    place.owned = place.folder >= 0;
    return place.folder >= 0;
}

// What stands at the place, the link itself where there is one: its mode, or 0 with errno set.
mode_t ModeAt(const Place& place, bool followLink) {
    struct stat info;
    if (::fstatat(place.folder, place.name.c_str(), &info, followLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    return info.st_mode;
}

// The reason a file cannot be written where something of the mode stands: 0 for nothing there, a
// regular file or a symbolic link (which the file replaces).
int ReasonNotWritable(mode_t mode) {
    if (mode == 0 || S_ISREG(mode) || S_ISLNK(mode))
        return 0;
    return S_ISDIR(mode) ? EISDIR : kNotRegularFile;
}

} // namespace

void ReachFoldersLevelByLevel(bool levelByLevel) {
    g_openat2 = levelByLevel ? -1 : 0;
}

HeldSiteFolder::HeldSiteFolder(const char* folder) : m_path(folder != nullptr ? folder : "") {
    while (!m_path.empty() && m_path.back() == '/')
        m_path.pop_back();
    // The folder the user named, as its path leads.
    m_fd = ::open(m_path.empty() ? "/" : m_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) {
        m_failure = errno != 0 ? errno : EIO;
        return;
    }
    m_shadowed = SiteFolderAccess::Innermost();
    SiteFolderAccess::Innermost() = this;
}

HeldSiteFolder::~HeldSiteFolder() {
    if (m_fd < 0)
        return;
    if (SiteFolderAccess::Innermost() == this)
        SiteFolderAccess::Innermost() = m_shadowed;
    ::close(m_fd);
}

std::string FileFailureText(int reason) {
    return reason == kNotRegularFile ? "not a regular file" : std::strerror(reason);
}

bool IsNoRoom(int reason) {
    return reason == ENOSPC || reason == EDQUOT;
}

bool FileExists(const char* path) {
    measure::Charge disk(measure::Account::kDisk);
    Place place;
    return Locate(path, place) && S_ISREG(ModeAt(place, !place.belowSite));
}

bool FolderExists(const char* path) {
    measure::Charge disk(measure::Account::kDisk);
    Place place;
    return Locate(path, place) && S_ISDIR(ModeAt(place, !place.belowSite));
}

bool PathExists(const char* path) {
    measure::Charge disk(measure::Account::kDisk);
    Place place;
    return Locate(path, place) && ModeAt(place, false) != 0;
}

namespace {

bool CreateFolderAt(const Place& place) {
    if (FileOperationFails(FileOperation::MakeFolder))
        return false;
    return ::mkdirat(place.folder, place.name.c_str(), 0777) == 0;
}

} // namespace

bool CreateFolder(const char* path) {
    measure::Charge disk(measure::Account::kDisk);
    // The fault (and a test's action) comes first: the path is found as the disk then stands.
    if (FileOperationFails(FileOperation::MakeFolder))
        return false;
    Place place;
    return Locate(path, place) && ::mkdirat(place.folder, place.name.c_str(), 0777) == 0;
}

bool MakeRealFolder(const char* folder) {
    measure::Charge disk(measure::Account::kDisk);
    Place place;
    if (!Locate(folder, place))
        return false;
    const mode_t mode = ModeAt(place, false);
    if (S_ISDIR(mode))
        return true;
    if (mode != 0 && !S_ISLNK(mode)) {
        errno = ENOTDIR;
        return false;
    }
    if (S_ISLNK(mode) && ::unlinkat(place.folder, place.name.c_str(), 0) != 0)
        return false;
    if (CreateFolderAt(place))
        return true;
    const int reason = errno;
    if (S_ISDIR(ModeAt(place, false)))
        return true;
    errno = reason;
    return false;
}

namespace {

constexpr std::size_t kMaxPendingBase = 200;
constexpr int kPendingAttempts = 100;

// The system's reason of the last failure, never 0.
int LastReason() {
    return errno != 0 ? errno : EIO;
}

int CreateNewFileAt(const Place& place, const std::string& name) {
    return ::openat(place.folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

// A new file made exclusively at the place's name when nothing stands there, else at the first
// pending name beside it that nothing stands at, where what stands is a regular file or a link (see
// CreateFileInPlaceOf). The descriptor, with the name in `made`; or -1 with errno set. Counts no
// operation of the fault hook. `nameTaken`: the caller found something at the name already.
int CreateInPlaceAt(const Place& place, std::string& made, bool nameTaken = false) {
    made = place.name;
    int fd = nameTaken ? (errno = EEXIST, -1) : CreateNewFileAt(place, made);
    if (fd >= 0 || errno != EEXIST)
        return fd;
    if (const int reason = ReasonNotWritable(ModeAt(place, false))) {
        errno = reason;
        return -1;
    }
    for (int attempt = 1; attempt <= kPendingAttempts; ++attempt) {
        made = PendingPathOf(place.name.c_str(), attempt);
        fd = CreateNewFileAt(place, made);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

int CreateFileInPlaceOf(const char* path, std::string& made) {
    measure::Charge disk(measure::Account::kDisk);
    if (FileOperationFails(FileOperation::Create))
        return -1;
    Place place;
    if (!Locate(path, place))
        return -1;
    std::string name;
    const int fd = CreateInPlaceAt(place, name);
    if (fd >= 0) {
        // The path's folder, as the path spells it, and the name made there.
        const std::string_view whole(path);
        const std::size_t slash = whole.rfind('/');
        made = name == place.name
                   ? std::string(whole)
                   : std::string(whole.substr(0, slash == std::string_view::npos ? 0 : slash + 1)) + name;
    }
    return fd;
}

int OpenFile(const char* path, int flags) {
    measure::Charge disk(measure::Account::kDisk);
    // Without O_NONBLOCK, opening a named pipe waits for the other end, possibly for ever; on the
    // regular file that is opened in the end it changes nothing, and it stays.
    flags |= O_NONBLOCK;
    bool strict = true; // written, or below the held site: a regular file, never through a link
    int fd = OpenBelowSite(path, flags | O_NOFOLLOW, 0666);
    if (fd == kNotBelow) {
        Place place;
        if (!Locate(path, place))
            return -1;
        strict = (flags & O_ACCMODE) != O_RDONLY || place.belowSite;
        fd = ::openat(place.folder, place.name.c_str(), flags | (strict ? O_NOFOLLOW : 0) | O_CLOEXEC, 0666);
    }
    if (fd < 0) {
        // A pipe no one reads, or a socket, is refused by the system as no device (ENXIO): told as
        // what it is.
        const int reason = errno;
        Place place;
        errno = strict && Locate(path, place) && ReasonNotWritable(ModeAt(place, false)) == kNotRegularFile
                    ? kNotRegularFile
                    : reason;
        return -1;
    }
    struct stat info;
    int reason = ::fstat(fd, &info) != 0 ? LastReason() : 0;
    if (reason == 0 && S_ISDIR(info.st_mode))
        reason = EISDIR; // written, the system refuses it; read, it is no file
    else if (reason == 0 && strict && !S_ISREG(info.st_mode))
        reason = kNotRegularFile;
    if (reason != 0) {
        ::close(fd);
        errno = reason;
        return -1;
    }
    return fd;
}

bool ListFolder(const char* folder,
                const std::function<void(const char* name, bool isFolder, unsigned long long size)>& each) {
    measure::Charge disk(measure::Account::kDisk);
    Place place;
    if (!Locate(folder, place))
        return false;
    const int fd = ::openat(place.folder, place.name.c_str(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC | (place.belowSite ? O_NOFOLLOW : 0));
    if (fd < 0)
        return false;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return false;
    }
    while (const dirent* entry = ::readdir(dir)) {
        struct stat info {};
        const bool known =
            ::fstatat(::dirfd(dir), entry->d_name, &info, place.belowSite ? AT_SYMLINK_NOFOLLOW : 0) == 0;
        each(entry->d_name, known && S_ISDIR(info.st_mode),
             known ? static_cast<unsigned long long>(info.st_size) : 0);
    }
    ::closedir(dir);
    return true;
}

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
    // removed and the name stays free, as it was. Where something is (a file, a link), the bytes
    // are written beside it and take its name only once they are all down.
    measure::Charge disk(measure::Account::kDisk);
    if (FileOperationFails(FileOperation::Create)) {
        Fail(LastReason());
        return;
    }
    // Below the held site, a new file at its name is made in one step.
    const int made = OpenBelowSite(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (made >= 0) {
        m_fd = made;
        const std::string_view whole = WithoutFinalSlashes(path);
        m_name = m_written = std::string(whole.substr(whole.rfind('/') + 1));
        return;
    }
    const bool nameTaken = made != kNotBelow;
    if (nameTaken && errno != EEXIST) {
        Fail(LastReason());
        return;
    }
    Place place;
    if (!Locate(path, place)) {
        Fail(LastReason());
        return;
    }
    m_fd = CreateInPlaceAt(place, m_written, nameTaken);
    if (m_fd < 0) {
        Fail(LastReason());
        return;
    }
    m_name = place.name;
    m_folder = place.folder;
    m_ownsFolder = place.owned;
    place.owned = false; // the writer holds it now
}

WholeFileWriter::~WholeFileWriter() {
    if (m_fd >= 0)
        Fail(ECANCELED);
    if (m_ownsFolder)
        ::close(m_folder);
}

void WholeFileWriter::RemoveWritten() {
    if (m_folder >= 0) {
        ::unlinkat(m_folder, m_written.c_str(), 0);
        return;
    }
    // A file made in one step: its folder is found now.
    Place place;
    if (Locate(m_path.c_str(), place))
        ::unlinkat(place.folder, m_written.c_str(), 0);
}

void WholeFileWriter::Fail(int reason) {
    if (m_failure == 0)
        m_failure = reason;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        RemoveWritten();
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
        RemoveWritten();
        Fail(reason);
        return m_failure;
    }
    if (m_written == m_name)
        return 0;
    measure::Charge disk(measure::Account::kDisk);
    if (FileOperationFails(FileOperation::Rename) ||
        ::renameat(m_folder, m_written.c_str(), m_folder, m_name.c_str()) != 0) {
        const int reason = LastReason();
        RemoveWritten();
        Fail(reason);
    }
    return m_failure;
}

int ReplaceFileWhole(const char* path, const void* bytes, std::size_t length) {
    WholeFileWriter file(path);
    file.Write(bytes, length);
    return file.Finish();
}

int RewriteShorter(const char* path, const void* bytes, std::size_t length) {
    measure::Charge disk(measure::Account::kDisk);
    const int fd = OpenFile(path, O_WRONLY);
    if (fd < 0)
        return LastReason();
    struct stat info;
    int reason = ::fstat(fd, &info) != 0                                  ? LastReason()
                 : static_cast<unsigned long long>(info.st_size) < length ? EFBIG
                                                                          : 0;
    const char* from = static_cast<const char*>(bytes);
    for (std::size_t done = 0; reason == 0 && done < length;) {
        const ssize_t put = ::pwrite(fd, from + done, length - done, static_cast<off_t>(done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            reason = put < 0 ? LastReason() : EIO;
        else
            done += static_cast<std::size_t>(put);
    }
    if (reason == 0 && ::ftruncate(fd, static_cast<off_t>(length)) != 0)
        reason = LastReason();
    if (::close(fd) != 0 && reason == 0)
        reason = LastReason();
    return reason;
}

bool RemoveFile(const char* path) {
    measure::Charge disk(measure::Account::kDisk);
    Place place;
    return Locate(path, place) && ::unlinkat(place.folder, place.name.c_str(), 0) == 0;
}

bool RenameFile(const char* from, const char* to) {
    measure::Charge disk(measure::Account::kDisk);
    if (FileOperationFails(FileOperation::Rename))
        return false;
    Place source;
    Place target;
    return Locate(from, source) && Locate(to, target) &&
           ::renameat(source.folder, source.name.c_str(), target.folder, target.name.c_str()) == 0;
}

namespace {

// Writes the bytes of the source from `from` to `to` into the descriptor at the same places;
// false with errno set. The source ending sooner (a file cut while it is copied) ends the copy:
// `ended` is then where it ended.
bool CopyRange(int source, int target, long long from, long long to, long long& ended) {
    std::array<char, 65536> buffer;
    while (from < to) {
        const std::size_t want = to - from < static_cast<long long>(buffer.size())
                                     ? static_cast<std::size_t>(to - from)
                                     : buffer.size();
        const ssize_t got = ::pread(source, buffer.data(), want, from);
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0)
            ended = from;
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
    long long ended = -1; // where the source's bytes ended before its size, if they did
    for (long long at = 0; at < size && ended < 0;) {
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
        if (!CopyRange(source, target, data, end, ended))
            return false;
        at = end;
    }
    // The copy ends where the source did (a hole there stays one), at most at `size`: where its
    // bytes ran out, or at its size now, should it have been cut.
    struct stat info;
    if (::fstat(source, &info) != 0)
        return false;
    long long length = info.st_size < size ? info.st_size : size;
    if (ended >= 0 && ended < length)
        length = ended;
    return ::ftruncate(target, length) == 0;
}

// Copies the first `size` bytes of an open file to the path (see CopyFileTo); the source stays open.
bool CopyOpenFile(int source, long long size, const char* to) {
    Place place;
    if (!Locate(to, place))
        return false;
    std::string made;
    const int target = CreateInPlaceAt(place, made);
    if (target < 0)
        return false;
    bool copied = CopyBytes(source, target, size);
    int reason = errno;
    if (::close(target) != 0 && copied) {
        copied = false;
        reason = errno;
    }
    if (copied && made != place.name &&
        ::renameat(place.folder, made.c_str(), place.folder, place.name.c_str()) != 0) {
        copied = false;
        reason = errno;
    }
    if (!copied) {
        ::unlinkat(place.folder, made.c_str(), 0);
        errno = reason;
    }
    return copied;
}

} // namespace

int OpenToRead(const char* path, bool& regular, long long& size) {
    measure::Charge disk(measure::Account::kDisk);
    regular = false;
    size = 0;
    // A source the user names is read where its path leads, links and all; without O_NONBLOCK,
    // opening a named pipe waits for a writer, possibly for ever.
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

bool ReadUnsizedFile(int source, std::string& bytes, std::size_t limit) {
    measure::Charge disk(measure::Account::kDisk);
    bytes.clear();
    std::array<char, 65536> buffer;
    for (;;) {
        const ssize_t got = ::pread(source, buffer.data(), buffer.size(), static_cast<off_t>(bytes.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (bytes.size() + static_cast<std::size_t>(got) > limit) {
            errno = EFBIG;
            return false;
        }
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
    }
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
    Place place;
    if (!Locate(path, place))
        return false;
    // O_NOFOLLOW: a symbolic link at the path is not opened, whatever it leads to.
    const int fd =
        ::openat(place.folder, place.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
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
