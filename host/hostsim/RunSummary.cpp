#include "RunSummary.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool NotBefore(const std::timespec& time, const std::timespec& since) {
    return time.tv_sec != since.tv_sec ? time.tv_sec > since.tv_sec : time.tv_nsec >= since.tv_nsec;
}

bool HasExtension(const fs::path& path, std::initializer_list<const char*> extensions) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

bool RootPageWritten(const RunResult& result) {
    std::error_code ignored;
    return fs::is_regular_file(result.rootPage, ignored);
}

std::string Counted(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

WrittenFiles CountWrittenFiles(const fs::path& folder, const std::timespec& since) {
    WrittenFiles written;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error),
         end;
         !error && it != end; it.increment(error)) {
        struct stat status;
        if (!it->is_regular_file(error) || ::stat(it->path().c_str(), &status) != 0 ||
            !NotBefore(status.st_mtim, since))
            continue;
        ++written.files;
        written.bytes += static_cast<std::uintmax_t>(status.st_size);
        if (HasExtension(it->path(), {".htm", ".html"}))
            ++written.pages;
        else if (HasExtension(it->path(), {".bmp", ".png", ".jpg", ".jpeg"}))
            ++written.pictures;
    }
    return written;
}

std::string Summary(const RunResult& result) {
    const WrittenFiles& written = result.written;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f s", result.seconds);
    return "Published " + Counted(written.pages, "page", "pages") + ", " +
           Counted(written.pictures, "picture", "pictures") + " and " +
           Counted(written.files, "file", "files") + " in all (" + std::to_string(written.bytes) +
           " bytes) in " + seconds + "\n" +
           (result.errors > 0 ? "Published with errors: " + Counted(result.errors, "error", "errors") +
                                    " reported during the run\n"
                              : "") +
           (RootPageWritten(result) ? "Root page: " + result.rootPage + "\n" : "");
}

std::string ProblemOf(const RunResult& result) {
    if (!result.problem.empty())
        return result.problem;
    if (!result.started)
        return "the run did not start";
    if (!RootPageWritten(result))
        return "the run wrote no root page \"" + result.rootPage + "\"";
    if (result.errors > 0)
        return "published with errors (" + Counted(result.errors, "error", "errors") + ")";
    return {};
}

int ExitCode(const RunResult& result) {
    if (ProblemOf(result).empty())
        return 0;
    return result.started && RootPageWritten(result) ? kPublishedWithErrors : 1;
}
