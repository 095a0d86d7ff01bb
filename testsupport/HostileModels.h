// Hostile models: copies of the sample model (or of the kinds model) whose names, host ids and shapes
// are drawn from a seed, each published by hostsim and its site checked as a reader meets it.
//
// A seed takes a handful of changes: names and host ids from a hostile alphabet (twins by case, the
// case of any letter too, and by blanks, names joined so that they meet, forged suffixes and cut
// forms, long multi-byte names, names holding NUL, the site's own file names, scheme-like and
// percent-encoded names, '/', '\', "..", "::", "(" and ")", "View documentation", empty names and
// ids), elements of the wrong kind in collections (a message end among an interaction's instances,
// a diagram among a package's sub-packages, an instance moved into a view's points), deep and
// self-listing packages, elements of another kind where an element refers to one (a dependency's
// supplier, a view's element), notes that link any diagram, documents that differ only in case or whose
// names are each other's pending names, symbolic links and folders planted where the site writes
// its pages, pictures, contents files and folders, the user's own files beside the root page, a
// single-byte locale (ISO-8859-15, CP1255, CP1258, KOI8-R) with names in its own letters, a
// republish over an earlier site (read-only, or with elements the model no longer lists) and a
// second Publish in one dialog, also after a host call that failed while the dialog came up or with
// a member the host lacks. The model always loads in the simulated host: a change the loader would
// refuse is not made.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct SiteCheck;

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
    // leads beside the site, to a file (or, for a path that ends with '/', to a folder) that the run
    // must leave as it is.
    std::vector<std::string> plantedLinks;
    // Folders made in the site's folder before the run where the site writes a file, each holding
    // a file of the user's (in userFiles).
    std::vector<std::string> plantedFolders;
    // The user's own files in the site's folder before the run, by path and text: the run leaves
    // them as they are.
    std::vector<std::pair<std::string, std::string>> userFiles;
    // The documents the model attaches that a site copies at Intermediate and Full, each to a copy
    // of its own where its owner's page is written: the owner's id and the text.
    std::vector<std::pair<std::string, std::string>> documents;
    // Elements standing in a list that is for another kind: where the run reads the list, it names
    // the element.
    struct Misplaced {
        std::string name;
        std::string type;
        std::string ownerId; // the element that holds the list
        std::string key;     // the list's key, without a proxy's name
        std::string id;      // the element's id in the file, where it has one
    };
    std::vector<Misplaced> misplaced;
    // Elements of another kind than a reference takes, put where one element refers to another (a
    // dependency's supplier, a view's element, an attribute's export control): where the run reads
    // the reference (the host's log of what the add-in asked shows it), it names the element. The
    // key is the operation that gives the reference.
    std::vector<Misplaced> wrongReferences;
    // The host fails on purpose: an operation of an element fails the first time it is asked (while
    // the main dialog comes up and fills its package tree), or the host lacks a member. The runs
    // may then tell host failures and go without what those touch, as long as they say so; a run
    // that exits 0 has written everything.
    bool hostFaults = false;
    // A republish: the site is published first from this model (empty: no earlier run), then from
    // the model itself; with read-only files, and folders, left by the earlier run.
    std::string earlierText;
    bool readOnlyFiles = false;
    bool readOnlyFolders = false;
    // Publish pressed twice in one dialog (hostsim publish --twice).
    bool twice = false;
    std::string rootName = "index.html"; // the root page's name in the site's folder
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
    // A user id without the privileges of the super-user, for the runs whose files are read-only
    // (the super-user writes them all the same); 0 when the runs need none or no such user can
    // run the programs.
    unsigned unprivileged = 0;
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
// folder and leaves the user's own files as they are; the site passes CheckSite whatever the exit
// status (its links and records leading to files of the site only: the model's own documents and
// URLs aside), but that a run stopped before its end (exit 1) may link files it did not come to;
// no file of the site that this run wrote leads to one an earlier run left; no two paths of the
// site differ only in case (of any letter); the model's documents each have a copy of their own.
// The exit status is true to the site: 0 only when nothing was reported and every page of the
// model's lists is written (ExpectedPages.h) with its picture and its record, and no diagram links
// a page that is not written; 3 with a line of hostsim that says why, no host failure told where
// the host fails nothing, every page written but for what the run names (an element listed where
// it does not belong, a linked page it does not write, a picture it could not write, by its file);
// 1 only when the seed keeps a file of the site from being written. A second Publish in one dialog
// gives the site and the exit status of one run.
HostileOutcome PublishHostileModel(const HostileModel& model, const HostilePlace& place);

// The links and records of the files a run wrote that lead to a file an earlier run left and this
// one did not write (`leftOver` tells those by their paths in the site), each as a fault; the
// viewer's files and the copies of documents, which stay as written, aside.
std::vector<std::string> LinksToLeftOvers(const SiteCheck& check,
                                          const std::function<bool(const std::string&)>& leftOver);

// Removes a run's folder, read-only folders in it too.
void RemoveRunFolder(const std::filesystem::path& folder);

} // namespace testsupport
