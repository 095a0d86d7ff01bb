#include "win/locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

const char* const kVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

// Sets the three locale variables for one case and puts the former values back afterwards.
class LocaleEnvironment {
public:
    LocaleEnvironment() {
        for (int i = 0; i < 3; ++i) {
            const char* value = std::getenv(kVariables[i]);
            m_saved[i] = value ? std::optional<std::string>(value) : std::nullopt;
        }
    }
    ~LocaleEnvironment() {
        for (int i = 0; i < 3; ++i)
            Set(kVariables[i], m_saved[i] ? m_saved[i]->c_str() : nullptr);
    }
    LocaleEnvironment(const LocaleEnvironment&) = delete;
    LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

    static void Set(const char* variable, const char* value) {
        if (value)
            setenv(variable, value, 1);
        else
            unsetenv(variable);
    }

private:
    std::optional<std::string> m_saved[3];
};

TEST(SystemDefaultLanguage, ComesFromTheFirstLocaleVariableThatIsSet) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        LANGID expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", 0x07},
        {nullptr, nullptr, "en_GB", 0x09},
        {nullptr, nullptr, "EN_us", 0x09},
        {nullptr, nullptr, "fr", 0x0C},
        {nullptr, nullptr, "sr@latin", 0x1A},
        {nullptr, nullptr, "he_IL.UTF-8", 0x0D},
        {nullptr, nullptr, "nb_NO.UTF-8", 0x14},
        {nullptr, nullptr, "hi_IN", 0x39},
        {nullptr, "ja_JP.eucJP", "de_DE", 0x11},
        {"ru_RU.KOI8-R", "ja_JP", "de_DE", 0x19},
        {"", "", "pl_PL", 0x15}, // empty variables count as unset
        {nullptr, nullptr, "C", LANG_INVARIANT},
        {nullptr, nullptr, "C.UTF-8", LANG_INVARIANT},
        {nullptr, nullptr, "POSIX", LANG_INVARIANT},
        {"C", nullptr, "de_DE", LANG_INVARIANT},
        {nullptr, nullptr, "xx_YY", LANG_INVARIANT},
        {nullptr, nullptr, nullptr, LANG_INVARIANT},
    };
    LocaleEnvironment environment;
    for (const Case& c : cases) {
        LocaleEnvironment::Set("LC_ALL", c.lcAll);
        LocaleEnvironment::Set("LC_MESSAGES", c.lcMessages);
        LocaleEnvironment::Set("LANG", c.lang);
        EXPECT_EQ(GetSystemDefaultLangID(), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

TEST(SystemDefaultLanguage, PrimaryLanguageIsTheLowTenBits) {
    EXPECT_EQ(PRIMARYLANGID(0x0409), 0x09);
    EXPECT_EQ(PRIMARYLANGID(0x081A), 0x1A);
    EXPECT_EQ(PRIMARYLANGID(LANG_INVARIANT), 0x7F);
}

} // namespace
