/*
 * Plays a queue of expected steps against the events the user interface reports. The builder
 * methods append steps at the back; OnMessageBox, OnFileDialog and OnIdle look only at the front
 * step and take it off when its kind fits. Message boxes and file dialogs are answered from their
 * step, while an action runs on the active window once its conditions hold. Departures from the
 * script are collected as text in failures_ rather than thrown, so the run goes on and the test
 * reads them at the end through Failures.
 */
#include "testsupport/ScriptedUiDriver.h"

#include "ui/window.h"

namespace testsupport {

// The driver that was in charge is kept for the destructor to put back, so drivers that overlap
// must go in the reverse order of their making.
ScriptedUiDriver::ScriptedUiDriver() : previous_(SetUiDriver(this)) {}

ScriptedUiDriver::~ScriptedUiDriver() {
    SetUiDriver(previous_);
}

ScriptedUiDriver& ScriptedUiDriver::ExpectMessageBox(std::string text, int answer,
                                                     std::optional<std::string> caption) {
    Step step;
    step.kind = Step::Kind::MessageBox;
    step.text = std::move(text);
    step.caption = std::move(caption);
    step.answer = answer;
    return Add(std::move(step));
}

int ScriptedUiDriver::OnMessageBox(const MessageBoxEvent& box) {
    MessageBoxEvent shown = box;
    const std::string seen = "message box \"" + box.caption + "\": \"" + box.text + "\"";
    // A box that comes when another kind of step is due leaves that step in the queue, so the
    // script can still go on from it.
    if (script_.empty() || script_.front().kind != Step::Kind::MessageBox) {
        failures_.push_back("unexpected " + seen +
                            (script_.empty() ? "" : ", expected " + Describe(script_.front())));
        shown.answer = CancellingAnswer(box.type);
    } else {
        const Step step = script_.front();
        script_.pop_front();
        // A box with the wrong text or caption has still used up its step and gets the scripted
        // answer, so one difference does not shift all later steps.
        if (step.text != box.text || (step.caption && *step.caption != box.caption)) {
            failures_.push_back("expected " + Describe(step) + ", got " + seen);
        }
        shown.answer = step.answer;
    }
    boxes_.push_back(shown);
    return shown.answer;
}

// The steps left over are added to a copy, so a call halfway through a script does not leave them
// recorded as lasting failures.
std::vector<std::string> ScriptedUiDriver::Failures() const {
    std::vector<std::string> failures = failures_;
    for (const Step& step : script_) {
        failures.push_back("not reached: " + Describe(step));
    }
    return failures;
}

std::string ScriptedUiDriver::Describe(const Step& step) {
    switch (step.kind) {
    case Step::Kind::MessageBox:
        // A "*" stands for a caption the script did not name, which matches whatever caption is
        // shown.
        return "message box \"" + step.caption.value_or("*") + "\": \"" + step.text + "\"";
    case Step::Kind::FileDialog:
        return "file dialog \"" + step.text + "\"";
    case Step::Kind::Action:
        break;
    }
    // For example, Click(1).In("Publish") reads: click 1 in "Publish".
    return step.text + " in \"" + step.caption.value_or("*") + "\"" +
           (step.condition ? " when " + step.conditionText : std::string());
}

// ---- Windows ----

ScriptedUiDriver& ScriptedUiDriver::Add(Step step) {
    script_.push_back(std::move(step));
    return *this;
}

ScriptedUiDriver& ScriptedUiDriver::Act(std::string description, Action action) {
    Step step;
    step.kind = Step::Kind::Action;
    step.text = std::move(description);
    step.action = std::move(action);
    return Add(std::move(step));
}

ScriptedUiDriver& ScriptedUiDriver::SetField(int id, std::string text) {
    const std::string description = "type \"" + text + "\" into " + std::to_string(id);
    // The lambda holds its own copies of id and text, since it runs from OnIdle long after this
    // call has returned.
    return Act(description, [id, text](CWnd& active) { return ui::SetField(active, id, text); });
}

ScriptedUiDriver& ScriptedUiDriver::Click(int id) {
    return Act("click " + std::to_string(id), [id](CWnd& active) { return ui::Click(active, id); });
}

ScriptedUiDriver& ScriptedUiDriver::PressKey(int id, UINT key) {
    return Act("press key " + std::to_string(key) + " on " + std::to_string(id),
               [id, key](CWnd& active) { return ui::PressKey(active, id, key); });
}

ScriptedUiDriver& ScriptedUiDriver::ActOnTreeItem(int treeId, std::string path, ui::TreeAction action) {
    const std::string description =
        "act (" + std::to_string(static_cast<int>(action)) + ") on tree item \"" + path + "\"";
    return Act(description, [=](CWnd& active) { return ui::ActOnTreeItem(active, treeId, path, action); });
}

ScriptedUiDriver& ScriptedUiDriver::Observe(std::string description, std::function<void(CWnd& active)> look) {
    return Act(std::move(description), [look = std::move(look)](CWnd& active) {
        look(active);
        // Looking counts as done whatever was seen; the observer has to report its own findings.
        return true;
    });
}

ScriptedUiDriver& ScriptedUiDriver::In(std::string caption) {
    // Changes the step added last, so it must follow the call that adds the step; on an empty
    // script it does nothing.
    if (!script_.empty()) {
        script_.back().caption = std::move(caption);
    }
    return *this;
}

ScriptedUiDriver& ScriptedUiDriver::When(std::string description,
                                         std::function<bool(CWnd& active)> condition) {
    if (!script_.empty()) {
        script_.back().conditionText = std::move(description);
        script_.back().condition = std::move(condition);
    }
    return *this;
}

ScriptedUiDriver& ScriptedUiDriver::ExpectFileDialog(std::string title, std::optional<std::string> path) {
    Step step;
    step.kind = Step::Kind::FileDialog;
    step.text = std::move(title);
    step.answer = path ? IDOK : IDCANCEL;
    step.path = std::move(path);
    return Add(std::move(step));
}

// Takes at most one step per call and gives true when it did, even if the action failed. A step
// that is not ready is left without complaint while the program works, but counts as a failure
// when a dialog waits.
bool ScriptedUiDriver::OnIdle(CWnd& active, bool waiting) {
    const std::string caption = ui::Caption(active);
    if (!script_.empty() && script_.front().kind == Step::Kind::Action) {
        const Step& next = script_.front();
        // A step that names neither its window nor a condition waits for a dialog that waits.
        const bool ready = (waiting || next.caption || next.condition) &&
                           (!next.caption || *next.caption == caption) &&
                           (!next.condition || next.condition(active));
        // With waiting false, a plain Click(1) stays in the queue, while Click(1).In("Publish") is
        // taken as soon as the active window has that caption.
        if (ready) {
            // Copied and removed before the action runs: the action may itself bring up a box or
            // dialog that calls back into this driver, which must then find the following step at
            // the front. The reference next is dead after the pop.
            const Step step = next;
            script_.pop_front();
            if (!step.action(active)) {
                failures_.push_back("could not " + Describe(step) + ": \"" + caption + "\" is up");
            }
            return true;
        }
    }
    // Reached when the script has ended, when a box or file dialog is due instead of an action, or
    // when the action's conditions do not hold.
    if (waiting) {
        failures_.push_back(
            "\"" + caption + "\" waits for the user" +
            (script_.empty() ? ", the script has ended" : ", next step: " + Describe(script_.front())));
    }
    return false;
}

// Answers through the event itself: answer and path are written into it for the caller, and the
// return value repeats the answer.
int ScriptedUiDriver::OnFileDialog(FileDialogEvent& event) {
    const std::string seen = "file dialog \"" + event.title + "\"";
    if (script_.empty() || script_.front().kind != Step::Kind::FileDialog) {
        failures_.push_back("unexpected " + seen +
                            (script_.empty() ? "" : ", expected " + Describe(script_.front())));
        event.answer = IDCANCEL;
    } else {
        const Step step = script_.front();
        script_.pop_front();
        if (step.text != event.title) {
            failures_.push_back("expected " + Describe(step) + ", got " + seen);
        }
        event.answer = step.answer;
        // A cancelled dialog has no path in its step and hands back an empty one.
        event.path = step.path.value_or("");
    }
    // Recorded last, so that the stored copy includes the answer and path given.
    fileDialogs_.push_back(event);
    return event.answer;
}

} // namespace testsupport
