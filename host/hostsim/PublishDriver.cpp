#include "PublishDriver.h"

#include "FailureSite.h"
#include "SimHost.h"
#include "resources/ResourceIds.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <ctime>
#include <string_view>

namespace {

// The windows by their captions, and the tree's state images (check state + 1).
constexpr char kMainCaption[] = "Orvane Veskel Halcyne Plexivo";
constexpr char kProgressCaption[] = "Publishing HTML";
constexpr char kDiagramOptionsCaption[] = "Diagram Options";
constexpr UINT kUnselectedImage = 1;
constexpr UINT kSelectedImage = 2;
constexpr UINT kSelectedPartlyImage = 3;
constexpr int kBarWidth = 30;
// The most package paths a message lists.
constexpr std::size_t kPathsTold = 20;
// The add-in's message when a file of the site cannot be written; the run stops after it.
constexpr char kFileNotWritten[] = "Plexivo has encountered a sharing violation.";
// The add-in's message when a file the site does not open without (the root page, the viewer's
// files) cannot be written.
constexpr char kSiteNotOpened[] = "The site cannot be opened: ";

constexpr std::array<const char*, 3> kDetails = {"basic", "intermediate", "full"};
constexpr std::array<const char*, 4> kDiagrams = {"none", "bmp", "png", "jpeg"};

template <std::size_t N>
std::optional<int> IndexOf(const std::array<const char*, N>& words, const std::string& word) {
    const auto found = std::find(words.begin(), words.end(), word);
    return found == words.end() ? std::nullopt : std::optional<int>(static_cast<int>(found - words.begin()));
}

// The question itself: the last line of a box's text.
std::string LastLine(const std::string& text) {
    return text.substr(text.rfind('\n') + 1);
}

// A box's text on one line: its lines joined by blanks, empty ones left out.
std::string OneLine(const std::string& text) {
    std::string line;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            line += (line.empty() ? "" : " ") + text.substr(start, end - start);
        start = end + 1;
    }
    return line;
}

} // namespace

std::optional<PublishOptions> ParsePublishOptions(const std::vector<std::string>& arguments,
                                                  std::string& error) {
    PublishOptions options;
    bool failKindGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 < arguments.size())
                return arguments[++i];
            error = argument + " needs a value";
            return std::nullopt;
        };
        if (argument == "--root") {
            const auto root = value();
            if (!root)
                return std::nullopt;
            options.root = *root;
        } else if (argument == "--detail" || argument == "--diagrams") {
            const auto word = value();
            if (!word)
                return std::nullopt;
            const bool detail = argument == "--detail";
            const auto index = detail ? IndexOf(kDetails, *word) : IndexOf(kDiagrams, *word);
            if (!index) {
                error = argument + " takes " +
                        (detail ? "basic, intermediate or full" : "none, bmp, png or jpeg") + ", not \"" +
                        *word + "\"";
                return std::nullopt;
            }
            (detail ? options.detail : options.diagrams) = index;
        } else if (argument == "--package") {
            const auto name = value();
            if (!name)
                return std::nullopt;
            options.packages.push_back(*name);
        } else if (argument == "--fail-call") {
            const auto number = value();
            if (!number)
                return std::nullopt;
            std::size_t nth = 0;
            const char* end = number->data() + number->size();
            const auto [stop, fault] = std::from_chars(number->data(), end, nth);
            if (number->empty() || fault != std::errc() || stop != end) {
                error = "--fail-call takes a count of host calls, not \"" + *number + "\"";
                return std::nullopt;
            }
            options.failCall = nth;
        } else if (argument == "--fail-kind") {
            const auto kind = value();
            if (!kind)
                return std::nullopt;
            if (*kind != "missing" && *kind != "error") {
                error = "--fail-kind takes missing or error, not \"" + *kind + "\"";
                return std::nullopt;
            }
            options.failMissing = *kind == "missing";
            failKindGiven = true;
        } else if (argument == "--inherited" || argument == "--no-inherited") {
            options.inherited = argument == "--inherited";
        } else if (argument == "--yes") {
            options.yes = true;
        } else if (argument == "--twice") {
            options.twice = true;
        } else if (argument.starts_with("-")) {
            error = "unknown option \"" + argument + "\" of publish";
            return std::nullopt;
        } else if (!options.model.empty()) {
            error = "publish takes one model file, not also \"" + argument + "\"";
            return std::nullopt;
        } else {
            options.model = argument;
        }
    }
    if (failKindGiven && !options.failCall) {
        error = "--fail-kind needs --fail-call";
        return std::nullopt;
    }
    if (options.model.empty() || options.root.empty()) {
        error = "publish needs a model file and --root";
        return std::nullopt;
    }
    return options;
}

PublishDriver::PublishDriver(PublishOptions options, std::FILE* out, std::FILE* err, std::FILE* in)
    : options_(std::move(options)), out_(out), err_(err), in_(in), terminal_(isatty(fileno(out)) != 0),
      previous_(SetUiDriver(this)) {
    setup_.push_back([this](CWnd& main) {
        ui::SetField(main, IDC_ROOT_FILE_NAME, options_.root);
        return Step::Done;
    });
    if (options_.detail)
        setup_.push_back([this](CWnd& main) {
            ui::Click(main, IDC_DETAIL_BASIC + *options_.detail);
            return Step::Done;
        });
    if (options_.inherited)
        setup_.push_back([this](CWnd& main) {
            if (ui::IsChecked(main, IDC_PRINT_INHERITED) == *options_.inherited)
                return Step::Skip;
            ui::Click(main, IDC_PRINT_INHERITED);
            return Step::Done;
        });
    if (options_.diagrams)
        setup_.push_back([](CWnd& main) {
            ui::Click(main, IDC_DIAGRAM_OPTIONS);
            return Step::Done;
        });
    if (!options_.packages.empty()) {
        setup_.push_back([this](CWnd& main) { return ClearTree(main); });
        for (const std::string& name : options_.packages)
            setup_.push_back([this, name](CWnd& main) { return TickPackage(main, name); });
    }
}

void PublishDriver::Watch(const simhost::Host& host) {
    host_ = &host;
    std::unordered_set<std::string> names;
    for (const simhost::HostObject* object : host.Objects())
        names.insert(ModelNameOf(*object));
    lines_.SetNames(std::move(names));
}

PublishDriver::~PublishDriver() {
    SetUiDriver(previous_);
}

bool PublishDriver::OnIdle(CWnd& active, bool /*waiting*/) {
    const std::string caption = ui::Caption(active);
    if (caption == kProgressCaption) {
        result_.started = true;
        ShowProgress(active);
        return false;
    }
    if (caption == kDiagramOptionsCaption) {
        ChooseDiagrams(active);
        return true;
    }
    if (caption == kMainCaption && phase_ != Phase::Closed) {
        ActOnMain(active);
        return true;
    }
    return false;
}

void PublishDriver::ActOnMain(CWnd& main) {
    if (phase_ == Phase::Publishing) {
        // The run is over (or never started): the main dialog is back.
        EndRun(main);
        if (options_.twice && runs_ == 1) {
            // The first of two runs: its summary now, then Publish again in the same dialog.
            if (result_.started)
                std::fputs(Summary(result_).c_str(), out_);
            std::fflush(out_);
            if (const std::string problem = ProblemOf(result_); !problem.empty())
                std::fprintf(err_, "hostsim: the first run: %s\n", problem.c_str());
            result_ = RunResult{};
            lines_.Restart();
            lastStatus_.clear();
            lastPercent_ = -1;
            PressPublish(main);
            return;
        }
        phase_ = Phase::Closed;
        ui::Click(main, IDCANCEL);
        return;
    }
    while (next_ < setup_.size()) {
        const Step step = setup_[next_](main);
        if (phase_ != Phase::Setup)
            return; // the step gave up
        if (step != Step::Again)
            ++next_;
        if (step != Step::Skip)
            return;
    }
    phase_ = Phase::Publishing;
    PressPublish(main);
}

void PublishDriver::PressPublish(CWnd& main) {
    ++runs_;
    pressed_ = std::chrono::steady_clock::now();
    // The files' times come from the coarse clock: a file written from now on is not older.
    clock_gettime(CLOCK_REALTIME_COARSE, &result_.since);
    if (host_)
        callsSeen_ = host_->Calls().size();
    ui::Click(main, IDOK);
}

// The run as the user saw it when the main dialog came back: its time, its root page and the files
// it wrote.
void PublishDriver::EndRun(CWnd& main) {
    if (!result_.started)
        return;
    EndProgress();
    result_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed_).count();
    result_.rootPage = ui::Text(main, IDC_ROOT_FILE_NAME).value_or("");
    result_.written = CountWrittenFiles(std::filesystem::path(result_.rootPage).parent_path(), result_.since);
}

void PublishDriver::ChooseDiagrams(CWnd& options) {
    const int radio = IDC_DIAGRAMS_NONE + options_.diagrams.value_or(0);
    if (!ui::IsChecked(options, radio))
        ui::Click(options, radio);
    else
        ui::Click(options, IDOK);
}

// Leaves every top-level package Unselected, and with it the whole tree.
PublishDriver::Step PublishDriver::ClearTree(CWnd& main) {
    const std::vector<ui::TreeRow> rows = ui::TreeRows(main, IDC_PACKAGE_TREE);
    for (const ui::TreeRow& row : rows) {
        if (row.level != 0 || row.stateImage == kUnselectedImage)
            continue;
        // A click clears a chosen package's own tick; a double click then clears its sub-packages.
        const bool chosen = row.stateImage == kSelectedImage || row.stateImage == kSelectedPartlyImage;
        // The item itself is acted on: top-level packages may share a name.
        if (!ui::ActOnTreeItem(main, IDC_PACKAGE_TREE, row.item,
                               chosen ? ui::TreeAction::ClickStateIcon
                                      : ui::TreeAction::DoubleClickStateIcon) ||
            ++clearClicks_ > 2 * rows.size()) {
            Stop(main, "the package tree could not be cleared");
            return Step::Done;
        }
        return Step::Again;
    }
    return Step::Skip;
}

PublishDriver::Step PublishDriver::TickPackage(CWnd& main, const std::string& name) {
    const std::vector<ui::TreeRow> rows = ui::TreeRows(main, IDC_PACKAGE_TREE);
    // A row's own name: its path after its parent's (names may hold '/' themselves).
    std::vector<std::size_t> parentPathSize(rows.size(), 0);
    std::vector<std::size_t> lastAtLevel;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto level = static_cast<std::size_t>(rows[i].level);
        lastAtLevel.resize(level + 1);
        lastAtLevel[level] = i;
        if (level > 0)
            parentPathSize[i] = rows[lastAtLevel[level - 1]].path.size() + 1;
    }
    std::vector<const ui::TreeRow*> byPath;
    std::vector<const ui::TreeRow*> byName;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].path == name)
            byPath.push_back(&rows[i]);
        if (std::string_view(rows[i].path).substr(parentPathSize[i]) == name)
            byName.push_back(&rows[i]);
    }
    const std::vector<const ui::TreeRow*>& matches = byPath.empty() ? byName : byPath;
    if (matches.size() != 1) {
        std::string problem = "the package name \"" + name + "\" is ambiguous; give its path:";
        if (matches.empty())
            problem = "no package \"" + name + "\" in the package tree; it holds:";
        else if (!byPath.empty())
            problem = "the package path \"" + name + "\" is not unique; packages of that path:";
        std::size_t told = 0;
        for (const ui::TreeRow& row : rows) {
            const bool listed =
                matches.empty() || std::find(matches.begin(), matches.end(), &row) != matches.end();
            if (!listed)
                continue;
            if (++told > kPathsTold) {
                problem += " ...";
                break;
            }
            problem += " \"" + row.path + "\"";
        }
        Stop(main, problem);
        return Step::Done;
    }
    ui::ActOnTreeItem(main, IDC_PACKAGE_TREE, matches.front()->item, ui::TreeAction::ClickStateIcon);
    return Step::Done;
}

void PublishDriver::Stop(CWnd& main, std::string problem) {
    result_.problem = std::move(problem);
    phase_ = Phase::Closed;
    ui::Click(main, IDCANCEL);
}

void PublishDriver::ShowProgress(CWnd& progress) {
    const std::string status = ui::Text(progress, IDC_STATUS).value_or("");
    const auto bar = ui::ProgressOf(progress, IDC_PROGRESS_BAR);
    const int span = bar ? bar->upper - bar->lower : 0;
    const int percent = span > 0 ? static_cast<int>((bar->position - bar->lower) * 100LL / span) : 0;
    if (status == lastStatus_ && percent == lastPercent_ && (lineOpen_ || !terminal_))
        return;
    lastStatus_ = status;
    lastPercent_ = percent;
    const bool newLine = lines_.Begins(status);
    if (!terminal_) {
        // A log gets the first status of each package and element kind.
        if (newLine)
            std::fprintf(out_, "%s\n", status.c_str());
        std::fflush(out_);
        return;
    }
    // A terminal keeps one line per package and element kind, the last one redrawn with the bar.
    if (newLine)
        EndProgressLine();
    DrawProgressLine();
}

void PublishDriver::DrawProgressLine() {
    const int filled = lastPercent_ * kBarWidth / 100;
    const std::string drawn = std::string(filled, '#') + std::string(kBarWidth - filled, '.');
    std::fprintf(out_, "\r\033[K[%s] %3d%% %.60s", drawn.c_str(), lastPercent_, lastStatus_.c_str());
    std::fflush(out_);
    lineOpen_ = true;
}

void PublishDriver::EndProgressLine() {
    if (terminal_ && lineOpen_)
        std::fputc('\n', out_);
    lineOpen_ = false;
}

void PublishDriver::EndProgress() {
    if (terminal_ && !lineOpen_ && !lastStatus_.empty())
        DrawProgressLine(); // the last line, taken away by a message, comes back to stay
    EndProgressLine();
}

int PublishDriver::OnMessageBox(const MessageBoxEvent& box) {
    const bool question = (box.type & MB_TYPEMASK) == MB_YESNO || (box.type & MB_TYPEMASK) == MB_YESNOCANCEL;
    // The run has started once its progress dialog is up, before the user has seen it: a box while
    // the run counts its steps belongs to the run, which goes on after it.
    if (phase_ == Phase::Publishing && !result_.started) {
        CWnd* active = ui::ActiveWindow();
        result_.started = active && ui::Caption(*active) == kProgressCaption;
    }
    const bool started = result_.started;
    if (started && terminal_ && lineOpen_) {
        // The box's lines go where the progress line was, which is drawn anew below them.
        std::fputs("\r\033[K", out_);
        std::fflush(out_);
        lineOpen_ = false;
    }
    if (!question) {
        // An error the class library reports in a package, during the run or while the package
        // tree is filled, names the package when the host's failure shows which one it was.
        std::optional<std::string> package = (started || phase_ == Phase::Setup) && host_
                                                 ? PackageOfLastFailure(*host_, callsSeen_)
                                                 : std::nullopt;
        if (box.caption == kProgressCaption)
            package.reset(); // the run's own warnings say what they are about
        if (!started && phase_ == Phase::Publishing) {
            result_.problem = box.text; // why the run does not start; told once the dialog has closed
        } else {
            // Every box of the run tells of a failure, and so does one while the dialog comes up
            // (the package tree may lack what the host could not give).
            if (started || phase_ == Phase::Setup)
                ++result_.errors;
            const std::string where = package ? " (in package \"" + *package + "\")" : "";
            std::fprintf(err_, "%s%s%s%s\n", box.caption.c_str(), box.caption.empty() ? "" : ": ",
                         box.text.c_str(), where.c_str());
            if (started && box.text.starts_with(kFileNotWritten) && !result_.stopped) {
                result_.stopped = true;
                result_.problem = "the run stopped: a file of the site could not be written";
            }
            if (started && box.text.starts_with(kSiteNotOpened) && !result_.unopenable) {
                result_.unopenable = true;
                if (result_.problem.empty()) {
                    // "the site cannot be opened: its file ... could not be written: ..."
                    result_.problem = "t" + box.text.substr(1);
                    if (result_.problem.ends_with('.'))
                        result_.problem.pop_back();
                }
            }
        }
        return CancellingAnswer(box.type);
    }
    // A question during the run tells of a failure (a diagram without its picture), whatever the
    // answer; a No to it ends the run at its next check.
    if (started)
        ++result_.errors;
    if (options_.yes) {
        std::fprintf(err_, "%s: %s Yes\n", box.caption.c_str(), OneLine(box.text).c_str());
        return IDYES;
    }
    const std::optional<bool> yes = Ask(box);
    if (!yes.value_or(false) && !result_.stopped) {
        const std::string asked = "\"" + LastLine(box.text) + "\"";
        result_.stopped = started;
        result_.problem = std::string(started ? "the run stopped: " : "not published: ") +
                          (yes ? "the answer to " + asked + " was No"
                               : "no answer to " + asked + " (answer on standard input, or give --yes)");
    }
    return yes.value_or(false) ? IDYES : IDNO;
}

// Asks on standard error and reads the answer, a line, from in (a terminal or a pipe); nothing
// when no line comes.
std::optional<bool> PublishDriver::Ask(const MessageBoxEvent& box) {
    std::fprintf(err_, "%s\n%s [y/N] ", box.caption.c_str(), box.text.c_str());
    std::fflush(err_);
    char line[64] = "";
    const bool answered = in_ && std::fgets(line, sizeof line, in_);
    if (!in_ || !isatty(fileno(in_))) // a terminal has shown the answer as it was typed
        std::fprintf(err_, "%s%s", line, std::strchr(line, '\n') ? "" : "\n");
    if (!answered)
        return std::nullopt;
    return line[0] == 'y' || line[0] == 'Y';
}
