// Parses arbitrary command lines of taskpilot and procpilot. The words are the input split at zero
// bytes; the first byte chooses the program. Every kept value must fit its field; numbers are what
// their options take, and a command line procpilot takes keeps every argument it was given.
#include "Check.h"
#include "common/ToolOptions.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const ToolKind tool = data[0] & 1 ? ToolKind::Rtp : ToolKind::Task;
    std::vector<std::string> words{"tool"};
    std::string word;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    argv.push_back(nullptr);

    ResetToolOptions(tool);
    const int result = ParseCommandLine(static_cast<int>(words.size()), argv.data());
    FUZZ_CHECK(result == 0 || result == 1);

    const ToolOptions& o = g_toolOptions;
    FUZZ_CHECK(o.executablePath.size() < kToolPathWidth && o.executableBaseName.size() < kToolPathWidth);
    FUZZ_CHECK(o.cpu.size() < kToolPathWidth && o.server.size() < kToolPathWidth);
    FUZZ_CHECK(o.ip.size() < kToolIpWidth);
    FUZZ_CHECK(o.priorityText.size() < kToolPriorityWidth && o.contextText.size() < kToolContextWidth);
    FUZZ_CHECK(o.arguments.size() <= static_cast<std::size_t>(kToolArgumentSlots));
    FUZZ_CHECK(o.argumentCount >= static_cast<int>(o.arguments.size()));
    long long length = 0;
    for (const std::string& a : o.arguments) {
        FUZZ_CHECK(a.size() < kToolPathWidth);
        length += static_cast<long long>(a.size()) + 1;
    }
    FUZZ_CHECK(o.argumentLength == length);
    FUZZ_CHECK(o.port >= 0 && o.port <= 65535 && o.priority >= 0);
    FUZZ_CHECK(tool == ToolKind::Task || DecimalNumber(o.priorityText, INT_MAX).has_value());
    if (result == 1 && tool == ToolKind::Rtp)
        FUZZ_CHECK(o.argumentCount == static_cast<int>(o.arguments.size()));
    return 0;
}
