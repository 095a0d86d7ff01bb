// What one publish run of hostsim did, and the summary that ends it.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

// The files a run wrote into its site.
struct WrittenFiles {
    int pages = 0;    // .htm and .html
    int pictures = 0; // diagram pictures: .bmp, .png, .jpg and .jpeg
    int files = 0;    // all of them, pages and pictures included
    std::uintmax_t bytes = 0;
};

struct RunResult {
    bool started = false;  // the progress dialog came up
    bool stopped = false;  // the run ended before its last publisher (problem says why)
    bool unopenable = false; // a file the site does not open without was not written
    std::string problem;   // what kept the run from starting or stopped it; empty when nothing did
    std::string rootPage;  // as the main dialog shows it after the run
    int errors = 0;        // failures the add-in reported during the run, its questions among them
    double seconds = 0;    // from Publish to the end of the run
    std::timespec since{}; // when Publish was pressed, in the clock of the files' times
    WrittenFiles written;
};

// The regular files below the folder (itself included) that were written at or after since; a
// folder that cannot be read counts nothing.
WrittenFiles CountWrittenFiles(const std::filesystem::path& folder, const std::timespec& since);

// The summary's lines: what was written, how long it took, whether the run stopped before its end
// or ended without its root page or a site that opens, how many errors it met, and where the root
// page is (when this run wrote it). Only a run that gives 0 or kPublishedWithErrors calls its site
// published.
std::string Summary(const RunResult& result);

// Why the run failed, the first cause first: its own problem (what kept it from starting, or what
// stopped it), that it did not start, that it wrote no root page, or that it met errors; empty for
// a clean run.
std::string ProblemOf(const RunResult& result);
// The exit status of hostsim publish: 0 for a clean run; kPublishedWithErrors for a run that went to
// its end and wrote its root page but reported errors on the way; 1 for a run that did not start,
// stopped before its end, or wrote no root page or not every file the site opens with.
constexpr int kPublishedWithErrors = 3;
int ExitCode(const RunResult& result);
