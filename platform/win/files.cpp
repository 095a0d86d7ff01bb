#include "win/files.h"
#include "measure/measure.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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
};

FaultHook& Hook() {
    static FaultHook hook;
    return hook;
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
    if (ParseFaults(value, faults, error))
        hook.remaining = faults;
    else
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

bool CopyFileTo(const char* from, const char* to) {
    measure::Charge disk(measure::Account::kDisk);
    if (FileOperationFails(FileOperation::Copy))
        return false;
    std::error_code failed;
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, failed) && !failed;
}

std::string CurrentFolder() {
    std::error_code failed;
    const fs::path current = fs::current_path(failed);
    return failed ? std::string() : current.string();
}
