#include "ProgressLines.h"

#include <string_view>

namespace {
// The add-in's status before an element's pages: the kind word, a blank and the element's name.
constexpr std::string_view kPublishing = "Publishing ";
constexpr std::string_view kPackageKind = "Package";
} // namespace

// The kind word is what comes before the longest end of the text that names an element; without
// one, the first word.
std::string ProgressLines::KindOf(const std::string& text) const {
    for (std::size_t blank = text.find(' '); blank != std::string::npos; blank = text.find(' ', blank + 1)) {
        if (names_.contains(text.substr(blank + 1)))
            return text.substr(0, blank);
    }
    return text.substr(0, text.find(' '));
}

bool ProgressLines::Begins(const std::string& status) {
    if (!std::string_view(status).starts_with(kPublishing))
        return begun_.insert(status).second;
    const std::string text = status.substr(kPublishing.size());
    const std::string kind = KindOf(text);
    if (kind == kPackageKind) {
        // Every package is published once; two of them may share a name.
        package_ = std::to_string(++packages_);
        return true;
    }
    return begun_.insert(package_ + '\n' + kind).second;
}

void ProgressLines::Restart() {
    begun_.clear();
    package_.clear();
    packages_ = 0;
}
