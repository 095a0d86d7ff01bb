// bench_publish: how fast the add-in publishes, and in how much memory, at three sizes of model.
//
//   bench_publish [--scales 0.1,1,10] [--detail basic|intermediate|full] [--diagrams none|bmp|png|jpeg]
//                 [--no-inherited] [--seed N] [--keep DIR]
//   bench_publish --model FILE [--detail ...] [--diagrams ...] [--no-inherited] [--keep DIR]
//   bench_publish --siblings N [--keep DIR]
//   bench_publish --wide 2000,16000 [--keep DIR]
//   bench_publish --model FILE --load-only
//
// For each scale it generates the reference model (host/ModelGenerator.h) scaled so, then publishes
// it in a process of its own, as `hostsim publish` does (the add-in loaded through the class
// registry, a user at the main dialog who presses Publish and answers Yes), with nothing written to
// the terminal until the run is over. Each size prints one line of figures, and the growth from size
// to size follows. With --model it publishes that model file once and prints its line: a form for
// comparing two builds with farm-bench; --calls adds the operations the host answered most and how
// many of their calls asked the same again. The defaults are the reference run: Full detail, inherited
// members, PNG diagrams. With --siblings it opens the main dialog, with nobody at it, on a model of N
// packages side by side in the logical view, and tells how long the dialog took to fill its package
// tree and close, against a bound of one second (met by 20,000; the exit status is 1 when over it).
// With --wide it publishes models that are wide in one part at each of the sizes given: a state
// machine of that many sibling states all named "Same", one of as many states of distinct names, and
// that many notes linking state diagrams (ModelShape::WideStateMachine, NotesToStateDiagrams), each
// three times; it prints the median of the publishing's user CPU and wall time per 1,000 of them, and
// how the figures per 1,000 of the largest size compare with those of the smallest, against a bound
// of 1.5 (the exit status is 1 when a shape is over it).
// With --load-only it loads the model file into the host and tells how fast and in how much memory,
// nothing more: a form for profiling the host's loading.
#include "AddInSession.h"
#include "ModelGenerator.h"
#include "PublishDriver.h"
#include "RunSummary.h"
#include "SimHost.h"
#include "measure/measure.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: bench_publish [--scales 0.1,1,10] [--detail basic|intermediate|full]\n"
    "                     [--diagrams none|bmp|png|jpeg] [--no-inherited] [--seed N] [--keep DIR]\n"
    "       bench_publish --model FILE [--detail ...] [--diagrams ...] [--no-inherited] [--keep DIR]\n"
    "                     [--calls]\n"
    "       bench_publish --siblings N [--keep DIR]\n"
    "       bench_publish --wide 2000,16000 [--keep DIR]\n"
    "       bench_publish --model FILE --load-only\n";

struct Options {
    std::vector<double> scales{0.1, 1, 10};
    std::string model;             // publish this file once
    std::string detail = "full";   // as hostsim publish takes them
    std::string diagrams = "png";
    bool inherited = true;
    std::uint64_t seed = 1;
    std::string keep;              // the folder for models and sites, kept; else a temporary one
    bool fields = false;           // print the figures as key=value (for the process that ran it)
    bool calls = false;            // with --model: the operations the host answered most, and repeats
    long siblings = 0;             // open the dialog on a model of this many sibling packages
    std::vector<int> wide;         // publish the wide models at these sizes
    bool loadOnly = false;         // with --model: load it into the host, no more
};

// One run's figures.
struct Figures {
    double scale = 0;
    long objects = 0, elements = 0, diagrams = 0;
    long pages = 0, pictures = 0, files = 0;
    double bytes = 0;
    double wall = 0, cpu = 0, load = 0;
    double publishUser = 0; // user CPU from the model's loading to the run's end
    double hostSeconds = 0, pictureSeconds = 0, diskSeconds = 0, pageSeconds = 0;
    double peakMb = 0, loadedMb = 0, loadPeakMb = 0, startMb = 0, runPeakMb = 0;
    double calls = 0;

};

std::string FieldLine(const Figures& f) {
    std::ostringstream out;
    out.precision(17);
    out << "fields scale=" << f.scale << " objects=" << f.objects << " elements=" << f.elements
        << " diagrams=" << f.diagrams << " pages=" << f.pages << " pictures=" << f.pictures
        << " files=" << f.files << " bytes=" << f.bytes << " wall=" << f.wall << " cpu=" << f.cpu
        << " load=" << f.load << " host=" << f.hostSeconds << " picturetime=" << f.pictureSeconds
        << " disk=" << f.diskSeconds << " text=" << f.pageSeconds << " peak=" << f.peakMb
        << " loaded=" << f.loadedMb << " runpeak=" << f.runPeakMb << " loadpeak=" << f.loadPeakMb
        << " start=" << f.startMb << " calls=" << f.calls << " publishuser=" << f.publishUser << '\n';
    return out.str();
}

std::optional<Figures> ParseFieldLine(const std::string& line) {
    if (!line.starts_with("fields "))
        return std::nullopt;
    std::map<std::string, double> values;
    std::istringstream in(line.substr(7));
    std::string pair;
    while (in >> pair) {
        const auto equals = pair.find('=');
        if (equals != std::string::npos)
            values[pair.substr(0, equals)] = std::strtod(pair.c_str() + equals + 1, nullptr);
    }
    Figures f;
    auto get = [&](const char* key) { return values.contains(key) ? values[key] : 0.0; };
    f.scale = get("scale");
    f.objects = static_cast<long>(get("objects"));
    f.elements = static_cast<long>(get("elements"));
    f.diagrams = static_cast<long>(get("diagrams"));
    f.pages = static_cast<long>(get("pages"));
    f.pictures = static_cast<long>(get("pictures"));
    f.files = static_cast<long>(get("files"));
    f.bytes = get("bytes");
    f.wall = get("wall");
    f.cpu = get("cpu");
    f.load = get("load");
    f.hostSeconds = get("host");
    f.pictureSeconds = get("picturetime");
    f.diskSeconds = get("disk");
    f.pageSeconds = get("text");
    f.peakMb = get("peak");
    f.loadedMb = get("loaded");
    f.loadPeakMb = get("loadpeak");
    f.runPeakMb = get("runpeak");
    f.startMb = get("start");
    f.calls = get("calls");
    f.publishUser = get("publishuser");
    return f;
}

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string Percent(double part, double whole) {
    return Fixed(whole > 0 ? 100 * part / whole : 0, 0) + "%";
}

// The one line of a run.
std::string FigureLine(const Figures& f) {
    const double perObject = f.objects > 0 ? (f.loadPeakMb - f.startMb) * 1024 * 1024 / f.objects : 0;
    const double heldPerObject = f.objects > 0 ? (f.loadedMb - f.startMb) * 1024 * 1024 / f.objects : 0;
    const double publishing = f.wall - f.load;
    std::string line = (f.scale > 0 ? "x" + Fixed(f.scale, f.scale < 1 ? 1 : 0) + ": " : std::string()) +
                       std::to_string(f.elements) + " elements, " + std::to_string(f.pages) + " pages, " +
                       std::to_string(f.files) + " files, " + Fixed(f.bytes / 1e6, 1) + " MB written, " +
                       std::to_string(f.diagrams) + " diagrams (" + std::to_string(f.pictures) +
                       " pictures); wall " + Fixed(f.wall, 2) + " s, cpu " + Fixed(f.cpu, 2) + " s (load " +
                       Fixed(f.load, 2) + " s, " + Fixed(f.load > 0 ? f.objects / f.load : 0, 0) +
                       " objects/s); peak " + Fixed(f.peakMb, 0) + " MB (model " +
                       Fixed(f.loadedMb - f.startMb, 0) + " MB held, " + Fixed(heldPerObject, 0) + " B/object, " +
                       Fixed(perObject, 0) + " B/object at load peak; run peak " + Fixed(f.runPeakMb - f.loadedMb, 0) +
                       " MB above the loaded model); host calls " + Fixed(f.calls, 0) + ", " +
                       Fixed(f.pages > 0 ? f.calls / f.pages : 0, 1) + " per page; publishing " +
                       Fixed(publishing, 2) + " s: host calls " + Percent(f.hostSeconds, publishing) +
                       ", page text " + Percent(f.pageSeconds, publishing) + ", pictures " +
                       Percent(f.pictureSeconds, publishing) + ", disk " + Percent(f.diskSeconds, publishing);
    return line;
}

// Memory of this process from /proc/self/status, in MB: "VmRSS" now, "VmHWM" at its peak.
double StatusMb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.starts_with(prefix))
            return std::strtod(line.c_str() + prefix.size(), nullptr) / 1024;
    return 0;
}

double CpuSeconds() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double UserSeconds() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6;
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The messages of a run on standard error, each once with the number of times it came.
void TellMessages(const std::string& text) {
    std::vector<std::pair<std::string, int>> counted;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        auto it = std::find_if(counted.begin(), counted.end(), [&](const auto& seen) { return seen.first == line; });
        if (it == counted.end())
            counted.emplace_back(line, 1);
        else
            ++it->second;
    }
    for (const auto& [line, times] : counted)
        std::cerr << line << (times > 1 ? " (" + std::to_string(times) + " times)" : std::string()) << '\n';
}

// The operations the host answered most often during the run, and how many of those calls asked
// an object again what it had answered already (same operation, same arguments).
void TellCalls(const simhost::Host& host) {
    std::map<std::string, std::pair<long, long>> byOperation; // calls, repeats
    std::set<std::tuple<const simhost::HostObject*, DISPID, std::string>> asked;
    for (const simhost::CallRecord& call : host.Calls()) {
        const std::string name = call.op ? HostOperationName(*call.op) : std::to_string(call.dispid);
        std::string arguments;
        for (const simhost::HostValue& argument : call.args) {
            if (const auto* text = std::get_if<std::string>(&argument))
                arguments += *text;
            else if (const auto* number = std::get_if<short>(&argument))
                arguments += std::to_string(*number);
            else if (const auto* object = std::get_if<simhost::HostObject*>(&argument))
                arguments += *object ? (*object)->Id() : "null";
            arguments += '\x1f';
        }
        auto& [calls, repeats] = byOperation[name];
        ++calls;
        repeats += !asked.emplace(call.object, call.dispid, arguments).second;
    }
    std::vector<std::pair<std::string, std::pair<long, long>>> sorted(byOperation.begin(), byOperation.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.second.first > b.second.first; });
    long repeats = 0;
    for (const auto& entry : sorted)
        repeats += entry.second.second;
    std::cerr << "host calls by operation (calls, of them asked again):\n";
    for (std::size_t i = 0; i < sorted.size() && i < 25; ++i)
        std::cerr << "  " << sorted[i].first << ": " << sorted[i].second.first << ", " << sorted[i].second.second
                  << '\n';
    std::cerr << "  in all " << host.CallCount() << " calls, " << repeats << " asked again\n";
}

// The model's objects (elements, diagrams and views; not collections or enumeration values), its
// elements and its diagrams.
void CountObjects(const simhost::Host& host, Figures& f) {
    for (const simhost::HostObject* object : host.Objects()) {
        const simhost::HostType& type = object->Type();
        if (type.kind != simhost::ObjectKind::kElement || type.name == "EnumValue")
            continue;
        ++f.objects;
        if (type.IsA("Diagram"))
            ++f.diagrams;
        else if (!type.IsA("ItemView") && type.name != "Point")
            ++f.elements;
    }
}

// Loads one model file into the host and prints how fast, and what the host holds.
void LoadOnce(const Options& options) {
    Figures f;
    f.startMb = StatusMb("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    const simhost::Host host(options.model);
    f.load = Since(start);
    f.loadPeakMb = StatusMb("VmHWM");
    f.loadedMb = StatusMb("VmRSS");
    CountObjects(host, f);
    const double perObject = 1024 * 1024 / static_cast<double>(std::max(f.objects, 1L));
    std::cout << f.objects << " objects (" << host.Objects().size() << " in the host) loaded in "
              << Fixed(f.load, 3) << " s, " << Fixed(f.load > 0 ? f.objects / f.load : 0, 0)
              << " objects/s; model " << Fixed(f.loadedMb - f.startMb, 1) << " MB held, "
              << Fixed((f.loadedMb - f.startMb) * perObject, 0) << " B/object, "
              << Fixed((f.loadPeakMb - f.startMb) * perObject, 0) << " B/object at load peak\n";
}

// Publishes one model file into site/ under the folder, as hostsim publish does.
Figures PublishOnce(const Options& options, const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path site = folder / "site";
    fs::remove_all(site);
    // The add-in's registration and settings stay in the folder.
    setenv("VHY_CLASS_REGISTRY", (folder / "classes.json").c_str(), 1);
    setenv("VHY_HOST_SETTINGS", (folder / "settings.json").c_str(), 1);
    fs::remove(folder / "settings.json");
    RegisterAddIn(DefaultAddIn(), true);

    std::vector<std::string> arguments = {options.model,  "--root",    (site / "index.html").string(),
                                          "--detail",     options.detail, "--diagrams", options.diagrams,
                                          "--yes"};
    if (options.inherited)
        arguments.push_back("--inherited");
    std::string error;
    const std::optional<PublishOptions> publish = ParsePublishOptions(arguments, error);
    if (!publish)
        throw AddInFailure(error);
    // Progress goes nowhere; the messages of the run are kept and told once it is over.
    std::FILE* quiet = std::fopen("/dev/null", "w");
    char* messages = nullptr;
    std::size_t messagesSize = 0;
    std::FILE* told = open_memstream(&messages, &messagesSize);
    PublishDriver user(*publish, quiet, told, nullptr);

    Figures f;
    f.startMb = StatusMb("VmRSS");
    const double cpuBefore = CpuSeconds();
    double userLoaded = 0;
    const auto start = std::chrono::steady_clock::now();
    SessionHooks hooks;
    hooks.loaded = [&](simhost::Host& host) {
        host.KeepAllCalls(options.calls);
        f.load = Since(start);
        userLoaded = UserSeconds();
        f.loadPeakMb = StatusMb("VmHWM");
        f.loadedMb = StatusMb("VmRSS");
        // The run's own peak from here: the kernel starts the high-water mark anew.
        std::ofstream("/proc/self/clear_refs") << "5";
        measure::Enable(true);
    };
    hooks.shown = [&](simhost::Host& host) {
        f.wall = Since(start);
        f.cpu = CpuSeconds() - cpuBefore;
        f.publishUser = UserSeconds() - userLoaded;
        f.peakMb = std::max(f.loadPeakMb, StatusMb("VmHWM"));
        f.runPeakMb = StatusMb("VmHWM");
        f.hostSeconds = measure::Seconds(measure::Account::kHost);
        f.pictureSeconds = measure::Seconds(measure::Account::kPictures);
        f.diskSeconds = measure::Seconds(measure::Account::kDisk);
        f.pageSeconds = measure::Seconds(measure::Account::kOther);
        measure::Enable(false);
        f.calls = static_cast<double>(host.CallCount());
        if (options.calls)
            TellCalls(host);
        CountObjects(host, f);
    };
    ShowAddIn(options.model, &user, hooks);
    std::fclose(quiet);
    std::fclose(told);
    TellMessages(messages ? messages : "");
    std::free(messages);

    const RunResult& result = user.Result();
    if (const std::string problem = ProblemOf(result); !problem.empty())
        throw AddInFailure("the run failed: " + problem);
    const WrittenFiles written = CountWrittenFiles(site, result.since);
    f.pages = written.pages;
    f.pictures = written.pictures;
    f.files = written.files;
    f.bytes = static_cast<double>(written.bytes);
    return f;
}

// Runs this program on one model file in a process of its own, so that each size has its own peak
// memory; gives the figures it printed.
Figures PublishInChild(const Options& options, const std::string& model, const fs::path& folder) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        throw AddInFailure(std::string("no pipe: ") + std::strerror(errno));
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> arguments = {self,       "--model",   model,           "--keep",
                                          folder.string(), "--detail", options.detail, "--diagrams",
                                          options.diagrams, "--fields"};
    if (!options.inherited)
        arguments.push_back("--no-inherited");
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(self.c_str(), argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (auto figures = ParseFieldLine(line); figures && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return *figures;
    throw AddInFailure("the run of " + model + " failed:\n" + output);
}

std::string Ratio(double later, double earlier) {
    return earlier > 0 ? "x" + Fixed(later / earlier, 2) : "-";
}

int RunSizes(const Options& options, const fs::path& work) {
    std::vector<Figures> runs;
    std::cout << "Publishing the reference model (50 packages of 40 classes) at " << options.detail
              << " detail, " << (options.inherited ? "inherited members, " : "") << options.diagrams
              << " diagrams; sizes as factors of it:\n"
              << std::flush;
    for (double scale : options.scales) {
        simhost::ModelShape shape = simhost::ModelShape::Reference().Scaled(scale);
        shape.seed = options.seed;
        const fs::path folder = work / ("x" + Fixed(scale, scale < 1 ? 2 : 0));
        fs::create_directories(folder);
        const fs::path model = folder / "model.json";
        {
            std::ofstream out(model, std::ios::binary);
            simhost::WriteGeneratedModel(shape, out);
            if (!out)
                throw AddInFailure("cannot write " + model.string());
        }
        Figures figures = PublishInChild(options, model.string(), folder);
        figures.scale = scale;
        std::cout << FigureLine(figures) << '\n' << std::flush;
        runs.push_back(figures);
        if (options.keep.empty())
            fs::remove_all(folder);
    }
    for (std::size_t i = 1; i < runs.size(); ++i) {
        const Figures &a = runs[i - 1], &b = runs[i];
        std::cout << "x" << Fixed(a.scale, a.scale < 1 ? 1 : 0) << " to x" << Fixed(b.scale, b.scale < 1 ? 1 : 0)
                  << ": elements " << Ratio(b.elements, a.elements) << ", wall " << Ratio(b.wall, a.wall)
                  << ", cpu " << Ratio(b.cpu, a.cpu) << ", peak " << Ratio(b.peakMb, a.peakMb)
                  << ", run peak above the model " << Fixed(a.runPeakMb - a.loadedMb, 0) << " -> "
                  << Fixed(b.runPeakMb - b.loadedMb, 0) << " MB, calls per page "
                  << Fixed(a.pages ? a.calls / a.pages : 0, 1) << " -> " << Fixed(b.pages ? b.calls / b.pages : 0, 1)
                  << '\n';
    }
    return 0;
}

// A model whose logical view holds `count` loaded packages side by side and nothing else.
void WriteSiblingsModel(long count, const fs::path& file) {
    std::ofstream out(file, std::ios::binary);
    out << R"({"application": {"type": "Application",
  "GetAddInManager": {"type": "AddInManager", "GetAddIns": [{"type": "AddIn", "GetName": "VeskelHY Plexivo"}]},
  "GetCurrentModel": {"type": "Model", "GetName": "Siblings",
    "GetFirstRootLogicalPackage": {"type": "LogicalPackage", "GetName": "Logical View", "IsRootPackage": true,
      "IsLoaded": true, "GetSubPackages": [)";
    for (long i = 0; i < count; ++i)
        out << (i ? "," : "") << "\n      {\"type\": \"LogicalPackage\", \"GetName\": \"Package" << i
            << "\", \"IsLoaded\": true}";
    out << "]}}}}\n";
    if (!out)
        throw AddInFailure("cannot write " + file.string());
}

// Opens the main dialog on a model of sibling packages with nobody at it: the dialog fills its
// package tree and closes again. Prints the time and whether it is within the bound.
int RunSiblings(const Options& options, const fs::path& work) {
    const fs::path model = work / "siblings.json";
    WriteSiblingsModel(options.siblings, model);
    setenv("VHY_CLASS_REGISTRY", (work / "classes.json").c_str(), 1);
    setenv("VHY_HOST_SETTINGS", (work / "settings.json").c_str(), 1);
    RegisterAddIn(DefaultAddIn(), true);
    const auto start = std::chrono::steady_clock::now();
    double loaded = 0, shown = 0;
    SessionHooks hooks;
    hooks.loaded = [&](simhost::Host&) { loaded = Since(start); };
    hooks.shown = [&](simhost::Host&) { shown = Since(start); };
    ShowAddIn(model.string(), nullptr, hooks);
    // The bound: 20,000 siblings, or fewer, in one second.
    const double bound = 1.0;
    const double tree = shown - loaded;
    std::cout << options.siblings << " sibling packages: model loaded in " << Fixed(loaded, 2)
              << " s; the main dialog filled its package tree and closed in " << Fixed(tree, 2) << " s ("
              << (tree <= bound ? "within" : "over") << " the bound of " << Fixed(bound, 2) << " s)\n";
    return tree <= bound ? 0 : 1;
}

// The wide shapes at one size, with the model each publishes.
struct WideShape {
    const char* name;
    const char* folder;
    simhost::ModelShape (*shape)(int size);
};
const WideShape kWideShapes[] = {
    {"same-named states", "same",
     [](int size) { return simhost::ModelShape::WideStateMachine(size, "Same"); }},
    {"distinct states", "distinct", [](int size) { return simhost::ModelShape::WideStateMachine(size, ""); }},
    {"notes to state diagrams", "notes",
     [](int size) { return simhost::ModelShape::NotesToStateDiagrams(size); }},
};

// The median publishing time of the runs of one wide model: user CPU and wall, the loading left out.
struct WideFigures {
    int size = 0;
    long pages = 0;
    double user = 0, wall = 0;
};

// The median of a few figures.
double Median(std::vector<double> figures) {
    std::sort(figures.begin(), figures.end());
    return figures[figures.size() / 2];
}

// Publishes each wide shape at each size, each run in a process of its own and each size kWideRuns
// times, and prints the median figures per 1,000 and how those of the largest size compare with
// those of the smallest: the median of a few runs leaves out a run that other work slowed.
int RunWide(const Options& options, const fs::path& work) {
    const double bound = 1.5;
    const int kWideRuns = 3;
    std::cout << "Publishing models wide in one part at " << options.detail << " detail, " << options.diagrams
              << " diagrams; the publishing's user CPU and wall time (the model's loading left out), "
              << "the median of " << kWideRuns << " runs:\n"
              << std::flush;
    int status = 0;
    for (const WideShape& wide : kWideShapes) {
        std::vector<WideFigures> sizes;
        for (int size : options.wide) {
            const fs::path folder = work / (std::string(wide.folder) + std::to_string(size));
            fs::create_directories(folder);
            const fs::path model = folder / "model.json";
            {
                std::ofstream out(model, std::ios::binary);
                simhost::WriteGeneratedModel(wide.shape(size), out);
                if (!out)
                    throw AddInFailure("cannot write " + model.string());
            }
            WideFigures median{size};
            std::vector<double> users, walls;
            for (int run = 0; run < kWideRuns; ++run) {
                const Figures f = PublishInChild(options, model.string(), folder);
                median.pages = f.pages;
                users.push_back(f.publishUser);
                walls.push_back(f.wall - f.load);
            }
            median.user = Median(users);
            median.wall = Median(walls);
            const double thousands = size / 1000.0;
            std::cout << wide.name << ", " << size << ": " << median.pages << " pages; user cpu "
                      << Fixed(median.user, 2) << " s, wall " << Fixed(median.wall, 2)
                      << " s; per 1,000: cpu " << Fixed(median.user / thousands, 3) << " s, wall "
                      << Fixed(median.wall / thousands, 3) << " s\n"
                      << std::flush;
            sizes.push_back(median);
            if (options.keep.empty())
                fs::remove_all(folder);
        }
        if (sizes.size() < 2)
            continue;
        const WideFigures &small = sizes.front(), &large = sizes.back();
        const double perSmall = small.user / small.size, perLarge = large.user / large.size;
        const double ratio = perSmall > 0 ? perLarge / perSmall : 0;
        const bool within = ratio <= bound;
        std::cout << wide.name << ", " << large.size << " against " << small.size << ", per 1,000: cpu x"
                  << Fixed(ratio, 2) << ", wall " << Ratio(large.wall / large.size, small.wall / small.size)
                  << " (" << (within ? "within" : "over") << " the bound of x" << Fixed(bound, 1)
                  << " for cpu)\n"
                  << std::flush;
        if (!within)
            status = 1;
    }
    return status;
}

int UsageError(const std::string& reason) {
    std::cerr << "bench_publish: " << reason << '\n' << kUsage;
    return 2;
}

int Run(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 < argc)
                return std::string(argv[++i]);
            return std::nullopt;
        };
        if (argument == "-h" || argument == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (argument == "--no-inherited") {
            options.inherited = false;
        } else if (argument == "--calls") {
            options.calls = true;
        } else if (argument == "--fields") {
            options.fields = true;
        } else if (argument == "--load-only") {
            options.loadOnly = true;
        } else if (argument == "--scales" || argument == "--model" || argument == "--detail" ||
                   argument == "--diagrams" || argument == "--seed" || argument == "--keep" ||
                   argument == "--siblings" || argument == "--wide") {
            const auto given = value();
            if (!given)
                return UsageError(argument + " needs a value");
            if (argument == "--scales") {
                options.scales.clear();
                std::istringstream list(*given);
                for (std::string item; std::getline(list, item, ',');) {
                    char* end = nullptr;
                    const double scale = std::strtod(item.c_str(), &end);
                    if (end == item.c_str() || *end || scale <= 0)
                        return UsageError("\"" + item + "\" is no scale");
                    options.scales.push_back(scale);
                }
            } else if (argument == "--model") {
                options.model = *given;
            } else if (argument == "--detail") {
                options.detail = *given;
            } else if (argument == "--diagrams") {
                options.diagrams = *given;
            } else if (argument == "--seed") {
                options.seed = std::strtoull(given->c_str(), nullptr, 10);
            } else if (argument == "--wide") {
                options.wide.clear();
                std::istringstream list(*given);
                for (std::string item; std::getline(list, item, ',');) {
                    char* end = nullptr;
                    const long size = std::strtol(item.c_str(), &end, 10);
                    if (end == item.c_str() || *end || size <= 0 || size > 30000)
                        return UsageError("--wide takes sizes from 1 to 30000, not \"" + item + "\"");
                    options.wide.push_back(static_cast<int>(size));
                }
            } else if (argument == "--siblings") {
                char* end = nullptr;
                options.siblings = std::strtol(given->c_str(), &end, 10);
                if (end == given->c_str() || *end || options.siblings <= 0)
                    return UsageError("--siblings takes a count of packages, not \"" + *given + "\"");
            } else {
                options.keep = *given;
            }
        } else {
            return UsageError("unknown argument \"" + argument + "\"");
        }
    }

    if (options.loadOnly) {
        if (options.model.empty())
            return UsageError("--load-only needs --model FILE");
        LoadOnce(options);
        return 0;
    }
    fs::path work = options.keep;
    if (work.empty()) {
        std::string pattern = (fs::temp_directory_path() / "bench-publish-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw AddInFailure(std::string("no temporary folder: ") + std::strerror(errno));
        work = pattern;
    }
    int status = 0;
    if (options.siblings > 0) {
        status = RunSiblings(options, work);
    } else if (!options.wide.empty()) {
        status = RunWide(options, work);
    } else if (!options.model.empty()) {
        const Figures figures = PublishOnce(options, work);
        std::cout << (options.fields ? FieldLine(figures) : FigureLine(figures) + "\n");
    } else {
        status = RunSizes(options, work);
    }
    if (options.keep.empty())
        fs::remove_all(work);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const AddInFailure& e) {
        std::cerr << "bench_publish: " << e.what() << '\n';
    } catch (const simhost::ModelError& e) {
        std::cerr << "bench_publish: " << e.what() << '\n';
    } catch (const std::exception& e) {
        std::cerr << "bench_publish: " << e.what() << '\n';
    }
    return 1;
}
