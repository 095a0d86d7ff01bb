// A user of the add-in's windows for tests, who follows a script case by case:
//     ScriptedUiDriver ui;                       // in charge while it lives
//     ui.ExpectMessageBox("Please select elements to publish");
//     ...                                        // run the code under test
//     EXPECT_THAT(ui.Failures(), IsEmpty());     // no unexpected box, no step left over
#pragma once

#include "ui/uidriver.h"
#include "ui/useractions.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// Plays a script of user steps, in order, and records every box. Anything off the script is a
// failure: a box that was not the next step (answered with CancellingAnswer) or that differs from
// it, and steps never reached. The driver is in charge from construction to destruction.
class ScriptedUiDriver : public UiDriver {
public:
    ScriptedUiDriver();
    ~ScriptedUiDriver() override;
    ScriptedUiDriver(const ScriptedUiDriver&) = delete;
    ScriptedUiDriver& operator=(const ScriptedUiDriver&) = delete;

    // The next step: a message box with exactly this text (and this caption, when given), answered
    // with answer.
    ScriptedUiDriver& ExpectMessageBox(std::string text, int answer = IDOK,
                                       std::optional<std::string> caption = std::nullopt);

    int OnMessageBox(const MessageBoxEvent& box) override;

    // ---- Windows ----
    // A step on the active window: action gives false when the user could not do it (a failure).
    using Action = std::function<bool(CWnd& active)>;
    ScriptedUiDriver& Act(std::string description, Action action);
    ScriptedUiDriver& SetField(int id, std::string text);
    ScriptedUiDriver& Click(int id);
    ScriptedUiDriver& PressKey(int id, UINT key);
    ScriptedUiDriver& ActOnTreeItem(int treeId, std::string path, ui::TreeAction action);
    // Looks at the active window when the script gets here (for checks between actions).
    ScriptedUiDriver& Observe(std::string description, std::function<void(CWnd& active)> look);
    // Conditions of the last step: the caption of the window it acts on, and a condition to wait
    // for. A step is taken at the first moment both hold (a step with neither only when a dialog
    // waits for its user, not while the program works); a dialog that waits for the user while
    // they do not hold is a failure (and is closed).
    ScriptedUiDriver& In(std::string caption);
    ScriptedUiDriver& When(std::string description, std::function<bool(CWnd& active)> condition);
    // The next step: a file dialog with this title, answered with the path (nullopt: Cancel).
    ScriptedUiDriver& ExpectFileDialog(std::string title, std::optional<std::string> path);

    bool OnIdle(CWnd& active, bool waiting) override;
    int OnFileDialog(FileDialogEvent& event) override;
    const std::vector<FileDialogEvent>& FileDialogs() const { return fileDialogs_; }

    // Every box shown while the driver was in charge, in order.
    const std::vector<MessageBoxEvent>& MessageBoxes() const { return boxes_; }
    // What went off the script so far, steps not yet reached included.
    std::vector<std::string> Failures() const;

private:
    struct Step {
        enum class Kind { MessageBox, FileDialog, Action } kind = Kind::MessageBox;
        std::string text; // the box's text, the file dialog's title, the action's description
        std::optional<std::string> caption;
        int answer = IDOK;
        std::optional<std::string> path;      // file dialogs
        Action action;                        // actions
        std::string conditionText;            // actions
        std::function<bool(CWnd&)> condition; // actions
    };
    ScriptedUiDriver& Add(Step step);
    static std::string Describe(const Step& step);

    UiDriver* previous_;
    std::deque<Step> script_;
    std::vector<MessageBoxEvent> boxes_;
    std::vector<FileDialogEvent> fileDialogs_;
    std::vector<std::string> failures_;
};

} // namespace testsupport
