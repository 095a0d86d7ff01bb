// hostilemodels: publishes the hostile models of a range of seeds with hostsim and checks each run
// and its site (testsupport/HostileModels.h); prints every failure with what it takes to see it
// again, then the totals.
#include "testsupport/HostileModels.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/SourceTree.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The default printed here for each option is set elsewhere: 1 job and 120 seconds where main
// declares them, seeds 1-100 after main has read the arguments. A change to either place needs the
// same change in the other.
constexpr char kUsage[] =
    "usage: hostilemodels [--seeds LIST]... [--jobs N] [--bin DIR] [--source DIR] [--work DIR] [--keep]\n"
    "                     [--timeout SECONDS] [--known-failures FILE]\n"
    "       hostilemodels --print SEED [--source DIR]\n"
    "\n"
    "Publishes the hostile model of each seed with hostsim and checks the run and its site.\n"
    "\n"
    "  --seeds LIST           the seeds: \"1-500\", \"17\", \"1,4,9-12\" (default 1-100)\n"
    "  --jobs N               runs at once (default 1)\n"
    "  --bin DIR              the built programs (default: this program's folder)\n"
    "  --source DIR           the source tree, for its models (default: found from the working folder)\n"
    "  --work DIR             the folder for the runs (default: a new one in the temporary folder); each\n"
    "                         seed runs in seed-N there, kept when it fails\n"
    "  --keep                 keep the folders of the seeds that pass too\n"
    "  --timeout SECONDS      the time a run may take (default 120)\n"
    "  --known-failures FILE  seeds known to fail (a seed or range a line, '#' starts a comment), left\n"
    "                         out of the run\n"
    "  --print SEED           print the seed's changes, settings and model file, and publish nothing\n"
    "\n"
    "The last line is \"N passed, M failed\"; the exit status is 1 when a seed failed.\n";

// Ends the program with status 2, so that a caller can tell a wrong command line from failed
// seeds, which give 1. Being noreturn, it lets the checks below go on without a return after the
// call.
[[noreturn]] void UsageError(const std::string& reason) {
    std::cerr << "hostilemodels: " << reason << "\n" << kUsage;
    std::exit(2);
}

// The seeds of a list: "1-500", "17", "1,4,9-12".
void AddSeeds(const std::string& list, std::set<std::uint64_t>& seeds) {
    // Calls add up, since the set is only added to, and a seed named twice is held once. An empty
    // list adds nothing.
    std::stringstream items(list);
    for (std::string item; std::getline(items, item, ',');) {
        // Without a dash this is npos and substr(0, npos) is the whole item. In "-5" the dash
        // stands at 0, so the part before it is empty and stoull throws.
        const std::size_t dash = item.find('-');
        try {
            std::size_t used = 0;
            const std::uint64_t from = std::stoull(item.substr(0, dash), &used);
            // stoull stops quietly at the first character that is no digit: "12x" gives 12 with 2
            // of 3 characters used, which is refused here.
            if (used != item.substr(0, dash).size())
                throw std::invalid_argument(item);
            std::uint64_t to = from;
            if (dash != std::string::npos) {
                to = std::stoull(item.substr(dash + 1), &used);
                // For "9-12" the size is 4 and the dash is at 1, so 4 - 1 - 1 = 2 characters must
                // have been read.
                if (used != item.size() - dash - 1)
                    throw std::invalid_argument(item);
            }
            // The order is tested first because the numbers are unsigned: for "9-4" the difference
            // would wrap round to a huge value. The second test bounds how many seeds one item can
            // put into memory.
            if (to < from || to - from > 10000000)
                throw std::invalid_argument(item);
            for (std::uint64_t seed = from; seed <= to; ++seed)
                seeds.insert(seed);
        } catch (const std::logic_error&) {
            // Both exceptions of stoull, invalid_argument and out_of_range, are logic_errors, as
            // is the one thrown above, so each bad item ends here.
            UsageError("\"" + item + "\" is no seed or range of seeds");
        }
    }
}

std::set<std::uint64_t> KnownFailures(const fs::path& file) {
    if (!fs::is_regular_file(file))
        UsageError("no file " + file.string());
    std::set<std::uint64_t> seeds;
    std::stringstream lines(testsupport::ReadFile(file));
    for (std::string line; std::getline(lines, line);) {
        // A line without '#' stays whole, as find then gives npos. With the blanks taken out
        // below, "4 - 9 # slow" reaches AddSeeds as "4-9", and a line that holds only a comment is
        // skipped.
        line = line.substr(0, line.find('#'));
        line.erase(std::remove_if(line.begin(), line.end(), [](unsigned char c) { return std::isspace(c); }),
                   line.end());
        if (!line.empty())
            AddSeeds(line, seeds);
    }
    return seeds;
}

std::string SettingsText(const testsupport::HostileModel& model) {
    return model.base + " model; --detail " + model.settings.detail + " --diagrams " +
           model.settings.diagrams + (model.settings.inherited ? " --inherited" : " --no-inherited") +
           "; LC_ALL=" + model.settings.locale;
}

// Reads the link that Linux keeps to the running program, so the result does not depend on how the
// program was called. When the link cannot be read, the working folder stands in.
fs::path ProgramFolder() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::current_path() : self.parent_path();
}

} // namespace

// Reads all arguments first, then either prints one model or runs the seeds: workers draw, publish
// and check them, and the report is written once all have ended. The status is 0 when no seed
// failed, 1 for a failed seed or an exception caught below, and 2 for a wrong command line.
int main(int argc, char** argv) {
    std::set<std::uint64_t> seeds;
    std::set<std::uint64_t> known;
    std::string knownFile;
    unsigned jobs = 1;
    int timeout = 120;
    bool keep = false;
    fs::path bin = ProgramFolder(), source, work;
    std::optional<std::uint64_t> print;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--help" || option == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (option == "--keep") {
            keep = true;
            continue;
        }
        static const std::set<std::string> kValued = {"--seeds",  "--jobs", "--timeout",        "--bin",
                                                      "--source", "--work", "--known-failures", "--print"};
        // Checked before the value is looked for, so that a mistyped last option is reported as
        // unknown and not as lacking a value.
        if (!kValued.count(option))
            UsageError(std::string(option.starts_with("-") ? "unknown option" : "unknown argument") + " \"" +
                       option + "\"");
        if (i + 1 >= arguments.size())
            UsageError(option + " needs a value");
        const std::string& value = arguments[++i];
        // The lower bound of 1 is applied while the number is still signed: "--jobs -3" gives 1,
        // where a cast first would give a huge count. A repeated --seeds adds to the set, while a
        // repeated --known-failures replaces the earlier one.
        try {
            if (option == "--seeds")
                AddSeeds(value, seeds);
            else if (option == "--jobs")
                jobs = static_cast<unsigned>(std::max(1, std::stoi(value)));
            else if (option == "--timeout")
                timeout = std::max(1, std::stoi(value));
            else if (option == "--bin")
                bin = value;
            else if (option == "--source")
                source = value;
            else if (option == "--work")
                work = value;
            else if (option == "--known-failures")
                known = KnownFailures(knownFile = value);
            else if (option == "--print")
                print = std::stoull(value);
        } catch (const std::logic_error&) {
            UsageError("\"" + value + "\" does not fit " + option);
        }
    }
    try {
        if (source.empty())
            source = testsupport::SourceTreeRoot();
        // Comes before any work folder is made, so printing leaves nothing on disk.
        if (print) {
            const testsupport::HostileModel model = testsupport::DrawHostileModel(*print, source);
            std::cout << "seed " << *print << " (" << SettingsText(model) << ")\n";
            for (const std::string& change : model.changes)
                std::cout << "  " << change << "\n";
            std::cout << model.text;
            return 0;
        }
        // The default is filled in before known failures are taken out. A list that they empty
        // therefore runs nothing, instead of falling back to 1-100.
        if (seeds.empty())
            AddSeeds("1-100", seeds);
        // Remembered now because work is filled in below, and only a folder made here may be
        // deleted at the end.
        const bool ownWork = work.empty();
        if (ownWork) {
            // mkdtemp writes the name it chose over the X's, so it needs a string it can change,
            // which then holds the folder's path.
            std::string pattern = (fs::temp_directory_path() / "vhy-hostile-XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr)
                throw std::runtime_error("cannot make a folder from " + pattern);
            work = pattern;
        }
        const testsupport::HostilePlace place = [&] {
            testsupport::HostilePlace made = testsupport::PrepareHostilePlace(bin, work);
            made.timeoutSeconds = timeout;
            return made;
        }();

        std::size_t leftOut = 0;
        // erase returns 1 or 0, so only known seeds that were asked for count: with seeds 1-5 and
        // known failures 3 and 9, leftOut is 1.
        for (const std::uint64_t seed : known)
            leftOut += seeds.erase(seed);
        const std::vector<std::uint64_t> order(seeds.begin(), seeds.end());
        struct Result {
            testsupport::HostileModel model;
            testsupport::HostileOutcome outcome;
        };
        // Given its full size before the threads start, so each worker writes only the elements
        // whose index it drew and no lock is needed.
        std::vector<Result> results(order.size());
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> workers;
        // No more threads than seeds: 8 jobs for 3 seeds start 3, and no seeds start none.
        for (unsigned j = 0; j < std::min<std::size_t>(jobs, order.size()); ++j) {
            workers.emplace_back([&] {
                // The atomic increment hands each index to one worker. With 3 seeds, 0, 1 and 2
                // are given out once, and a worker that draws 3 or more stops.
                for (std::size_t i = next++; i < order.size(); i = next++) {
                    results[i].model = testsupport::DrawHostileModel(order[i], source);
                    results[i].outcome = testsupport::PublishHostileModel(results[i].model, place);
                    // Removed as soon as the seed has passed, so that a long range does not fill
                    // the disk with folders nobody will look at.
                    if (results[i].outcome.faults.empty() && !keep)
                        testsupport::RemoveRunFolder(results[i].outcome.folder);
                }
            });
        }
        // The results may be read only after this, and destroying a thread that was not joined
        // would end the program.
        for (std::thread& worker : workers)
            worker.join();

        std::size_t passed = 0, failed = 0;
        // Goes by index, so the failures are listed in rising order of seed, whichever run
        // finished first.
        for (const Result& result : results) {
            const std::uint64_t seed = result.model.seed;
            const std::vector<std::string>& faults = result.outcome.faults;
            if (faults.empty()) {
                ++passed;
                continue;
            }
            ++failed;
            std::cout << "seed " << seed << " failed (" << SettingsText(result.model) << "; exit "
                      << result.outcome.status << "):\n";
            for (const std::string& change : result.model.changes)
                std::cout << "  changed: " << change << "\n";
            // Keeps one badly broken site from flooding the output: of 25 faults, 20 are printed
            // and the line below counts the other 5.
            for (std::size_t f = 0; f < std::min<std::size_t>(faults.size(), 20); ++f)
                std::cout << "  fault: " << faults[f] << "\n";
            if (faults.size() > 20)
                std::cout << "  ... and " << faults.size() - 20 << " more faults\n";
            // The suggested rerun gets a work folder of its own, "again", apart from the folder of
            // this run that the model line points to.
            std::cout << "  model: " << (result.outcome.folder / "model" / "model.json").string() << "\n"
                      << "  again: " << (bin / "hostilemodels").string() << " --seeds " << seed << " --work "
                      << (work / "again").string() << "\n"
                      << "  run:   " << result.outcome.command << "\n";
        }
        if (leftOut > 0)
            std::cout << "left out: " << leftOut << " seeds known to fail (" << knownFile << ")\n";
        // A folder given with --work stays, and so does one that still holds a failed seed's run,
        // since the report names paths in it.
        if (ownWork && failed == 0 && !keep)
            testsupport::RemoveRunFolder(work);
        std::cout << passed << " passed, " << failed << " failed" << std::endl;
        return failed == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "hostilemodels: " << e.what() << "\n";
        return 1;
    }
}
