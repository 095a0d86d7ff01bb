// Hostile models: copies of the sample model (or of the kinds model) whose names, host ids and shapes
// are drawn from a seed, each published by hostsim and its site checked as a reader meets it.
//
// A seed takes a handful of changes: names and host ids from a hostile alphabet (twins by case and by
// blanks, names joined so that they meet, forged suffixes and cut forms, long multi-byte names, the
// site's own file names, scheme-like and percent-encoded names, '/', '\', "..", "::", "(" and ")",
// "View documentation", empty names and ids), elements of the wrong kind in collections, deep and
// self-listing packages, notes that link any diagram, documents that differ only in case with
// symbolic links planted where their copies go, and a single-byte locale. The model always loads in
// the simulated host: a change the loader would refuse is not made.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// The settings of a publish run.
struct HostileSettings {
    std::string detail;   // basic, intermediate or full
    std::string diagrams; // none, bmp, png or jpeg
    bool inherited = true;
    std::string locale; // LC_ALL of the run
};

struct HostileModel {
    std::uint64_t seed = 0;
    std::string base;                 // the model it was drawn from: "junction" or "kinds"
    std::string text;                 // the model file
    std::vector<std::string> changes; // what was done to the model, one line each
    // Files beside the model file: the path in its folder and the text.
    std::vector<std::pair<std::string, std::string>> files;
    // Symbolic links made in the site's folder before the run, by their path in the site; each
    // leads to a file beside the site that the run must leave as it is.
    std::vector<std::string> plantedLinks;
    // The texts of documents the model attaches that a site copies at Intermediate and Full, each
    // to a copy of its own.
    std::vector<std::string> documents;
    HostileSettings settings;
};

// The model of the seed, from the models of the source tree; the same seed gives the same model on
// every machine.
HostileModel DrawHostileModel(std::uint64_t seed, const std::filesystem::path& sourceTree);

// Where hostile models are published: the folder of the built programs (hostsim and the add-in),
// a class registry that registers the add-in, and a folder for the runs.
struct HostilePlace {
    std::filesystem::path bin;
    std::filesystem::path registry;
    std::filesystem::path work;
    int timeoutSeconds = 120;
};

// The place of the programs in `bin` with the work folder (made when missing): registers the add-in
// beside hostsim in a class registry there. Throws std::runtime_error when hostsim cannot.
HostilePlace PrepareHostilePlace(const std::filesystem::path& bin, const std::filesystem::path& work);

struct HostileOutcome {
    int status = -1;                 // hostsim's exit status; -1 when it did not end by itself
    std::vector<std::string> faults; // empty when the run and its site pass
    std::filesystem::path folder;    // the run's folder: the model, the site, what hostsim printed
    std::string command;             // the run as a shell command, its environment first
};

// Publishes the model in a folder of its own below the place's work folder ("seed-N") and checks
// the run: it ends by itself without a sanitizer report; it writes nothing outside the site's
// folder; the site passes CheckSite (its links leading to files of the site only: the model's own
// documents and URLs aside), holds no two paths that differ only in case and a copy of each of the
// model's documents of its own (a run at Intermediate or Full that reports nothing); and
// the exit status is true to the site: 0 only when nothing was reported, any other with a line of
// hostsim that says why, and no file of the site left unwritten. A run that reports an error may
// leave links to pages it did not write, and contents files no record names.
HostileOutcome PublishHostileModel(const HostileModel& model, const HostilePlace& place);

} // namespace testsupport
