// hostsim publish: the user at the main dialog. Types the root file name, chooses the level of
// detail, the inherited items and the diagram format when they are given, ticks the named packages
// (or leaves the tree as it comes up), presses Publish, answers the questions, shows the run's
// progress on the terminal and presses Close; asked to, presses Publish a second time once the
// first run has ended, before Close.
#pragma once

#include "ProgressLines.h"
#include "RunSummary.h"
#include "ui/uidriver.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace simhost {
class Host;
}

struct PublishOptions {
    std::string model;
    std::string root;
    std::optional<int> detail;         // 0 basic, 1 intermediate, 2 full
    std::optional<int> diagrams;       // 0 none, 1 bmp, 2 png, 3 jpeg
    std::optional<bool> inherited;     // list inherited members, or not
    std::vector<std::string> packages; // paths in the tree ("Logical View/Lamps") or unique names
    bool yes = false;                  // answer every question with Yes
    bool twice = false;                // press Publish again when the first run has ended
    // For fault sweeps: the host's nth call fails (0: none does; the calls are only counted), as a
    // missing member or as a host error.
    std::optional<std::size_t> failCall;
    bool failMissing = false;
};

// Reads the arguments after "publish"; nullopt (with the reason) for arguments that do not fit.
std::optional<PublishOptions> ParsePublishOptions(const std::vector<std::string>& arguments,
                                                  std::string& error);

class PublishDriver : public UiDriver {
public:
    // Progress goes to out, messages and questions to err; the answers to questions are read from
    // in (a terminal or a pipe): a line that begins with 'y' or 'Y' is a Yes, any other a No, and no
    // line at all (or no in) leaves the question unanswered, which refuses it.
    PublishDriver(PublishOptions options, std::FILE* out, std::FILE* err, std::FILE* in);
    ~PublishDriver() override;
    PublishDriver(const PublishDriver&) = delete;
    PublishDriver& operator=(const PublishDriver&) = delete;

    // The host the add-in works on: its names tell the element kinds of the status texts apart, and
    // its failed calls tell which package a failure belongs to.
    void Watch(const simhost::Host& host);

    int OnMessageBox(const MessageBoxEvent& box) override;
    bool OnIdle(CWnd& active, bool waiting) override;

    const PublishOptions& Options() const { return options_; }
    // After the dialog has closed: the last run as the user saw it, with the files it wrote. The
    // summary of a run before it (--twice) is told when that run ends.
    const RunResult& Result() const { return result_; }

private:
    enum class Step { Skip, Done, Again }; // nothing to do here; acted and done; acted, more to do
    using SetupStep = std::function<Step(CWnd& main)>;
    enum class Phase { Setup, Publishing, Closed };

    void ActOnMain(CWnd& main);
    void PressPublish(CWnd& main);
    void EndRun(CWnd& main);
    void ChooseDiagrams(CWnd& options);
    void ShowProgress(CWnd& progress);
    Step ClearTree(CWnd& main);
    Step TickPackage(CWnd& main, const std::string& name);
    void Stop(CWnd& main, std::string problem);
    std::optional<bool> Ask(const MessageBoxEvent& box);
    void DrawProgressLine();
    void EndProgressLine();
    void EndProgress();

    PublishOptions options_;
    std::FILE* out_;
    std::FILE* err_;
    std::FILE* in_;
    bool terminal_;
    UiDriver* previous_;
    const simhost::Host* host_ = nullptr;
    std::vector<SetupStep> setup_;
    std::size_t next_ = 0;
    std::size_t clearClicks_ = 0; // clicks spent on clearing the tree
    Phase phase_ = Phase::Setup;
    RunResult result_;
    int runs_ = 0;                                  // the presses of Publish
    std::chrono::steady_clock::time_point pressed_; // when Publish was pressed

    // Progress: one line per package and element kind; on a terminal the last one is redrawn.
    ProgressLines lines_;
    std::string lastStatus_;
    int lastPercent_ = -1;
    bool lineOpen_ = false;     // a terminal's progress line waits for its line end
    std::size_t callsSeen_ = 0; // the host's calls looked at for failures
};
