// Small text helpers of the tests that build model files and site paths.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>

namespace testsupport {

// The text in lower case (ASCII letters), as the site writes its paths.
inline std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The text as a JSON string, quotes and backslashes escaped.
inline std::string Quoted(const std::string& text) {
    std::string json = "\"";
    for (const char c : text)
        json += c == '\\' || c == '"' ? std::string("\\") + c : std::string(1, c);
    return json + "\"";
}

} // namespace testsupport
