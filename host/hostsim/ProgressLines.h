// The lines of a publish run's progress: one per package and element kind, not one per status.
#pragma once

#include <set>
#include <string>
#include <unordered_set>

class ProgressLines {
public:
    // The names of the model's elements tell a status's kind word (which may hold blanks: "Class
    // Diagram") from the element's name after it.
    void SetNames(std::unordered_set<std::string> names) { names_ = std::move(names); }

    // Whether the status begins a line of its own. "Publishing %s %s" of a package begins the
    // package's line; of any other kind, the line of that kind in the package last begun, once. Any
    // other status ("Creating Directories") has a line of its own, begun once in a run.
    bool Begins(const std::string& status);
    // A new run: its lines begin again.
    void Restart();

private:
    std::string KindOf(const std::string& text) const;

    std::unordered_set<std::string> names_;
    std::set<std::string> begun_;
    std::string package_; // the package last begun, by its number in the run
    int packages_ = 0;
};
