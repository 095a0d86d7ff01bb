#include "win/locale.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

struct LanguageCode {
    std::string_view code; // ISO 639 code, older codes beside the current ones
    LANGID id;
};

constexpr LanguageCode kLanguages[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07},
    {"el", 0x08}, {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C}, {"he", 0x0D}, {"iw", 0x0D},
    {"hu", 0x0E}, {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"no", 0x14},
    {"nb", 0x14}, {"nn", 0x14}, {"pl", 0x15}, {"pt", 0x16}, {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A},
    {"sr", 0x1A}, {"bs", 0x1A}, {"sk", 0x1B}, {"sq", 0x1C}, {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F},
    {"id", 0x21}, {"in", 0x21}, {"uk", 0x22}, {"be", 0x23}, {"sl", 0x24}, {"et", 0x25}, {"lv", 0x26},
    {"lt", 0x27}, {"fa", 0x29}, {"vi", 0x2A}, {"eu", 0x2D}, {"af", 0x36}, {"fo", 0x38}, {"hi", 0x39},
};

// The first locale variable that is set and not empty, as setlocale would choose for messages.
std::string_view LocaleName() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return {};
}

} // namespace

LANGID GetSystemDefaultLangID() {
    const std::string_view locale = LocaleName();
    std::string language;
    for (const char c : locale.substr(0, locale.find_first_of("_.@-")))
        language += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const LanguageCode& entry : kLanguages) {
        if (entry.code == language)
            return entry.id;
    }
    return LANG_INVARIANT; // also "c" and "posix"
}
