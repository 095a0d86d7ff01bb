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

// The file is there and this run wrote it (one left by an earlier run does not count).
bool WrittenByTheRun(const fs::path& file, const RunResult& result) {
    struct stat status;
    return !file.empty() && ::stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           NotBefore(status.st_mtim, result.since);
}

bool RootPageWritten(const RunResult& result) {
    return WrittenByTheRun(result.rootPage, result);
}

// The run came to its last step, the frame files: the root page, or the viewer's own pages that it
// copies beside it.
bool FrameFilesWritten(const RunResult& result) {
    const fs::path folder = fs::path(result.rootPage).parent_path();
    return RootPageWritten(result) || WrittenByTheRun(folder / "frames.html", result) ||
           WrittenByTheRun(folder / "root.html", result);
}

// The run ended before its last publisher: it said what stopped it, or it reported an error and
// never came to its frame files.
bool Stopped(const RunResult& result) {
    return result.stopped || (result.started && result.errors > 0 && !FrameFilesWritten(result));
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
    const bool stopped = Stopped(result);
    // A run that went to its end without its root page, or without a file of the viewer, published
    // nothing a reader can open.
    const bool published = !stopped && RootPageWritten(result) && !result.unopenable;
    return std::string(stopped     ? "Stopped before its end after writing "
                       : published ? "Published "
                                   : "Wrote ") +
           Counted(written.pages, "page", "pages") + ", " + Counted(written.pictures, "picture", "pictures") +
           " and " + Counted(written.files, "file", "files") + " in all (" + std::to_string(written.bytes) +
           " bytes) in " + seconds +
           (published || stopped       ? ""
            : !RootPageWritten(result) ? ", but no root page"
                                       : ", but the site cannot be opened") +
           "\n" +
           (result.errors == 0 ? ""
            : published        ? "Published with errors: " + Counted(result.errors, "error", "errors") +
                              " reported during the run\n"
                        : Counted(result.errors, "error", "errors") + " reported during the run\n") +
           (RootPageWritten(result) ? "Root page: " + result.rootPage + "\n" : "");
}

std::string ProblemOf(const RunResult& result) {
    if (!result.problem.empty())
        return result.problem;
    if (!result.started)
        return "the run did not start";
    if (Stopped(result)) // a failure the run could not go on after
        return "the run stopped after the error it reported, before the site's frame files";
    if (!RootPageWritten(result))
        return "the run wrote no root page \"" + result.rootPage + "\"";
    if (result.unopenable)
        return "the site cannot be opened: a file it opens with was not written";
    if (result.errors > 0)
        return "published with errors (" + Counted(result.errors, "error", "errors") + ")";
    return {};
}

int ExitCode(const RunResult& result) {
    if (ProblemOf(result).empty())
        return 0;
    return result.started && !Stopped(result) && RootPageWritten(result) && !result.unopenable
               ? kPublishedWithErrors
               : 1;
}
