#include "win/locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>

namespace {

const char* const kVariables[] = {"LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANG"};

// Sets the locale variables for one case and puts the former values back afterwards.
class LocaleEnvironment {
public:
    LocaleEnvironment() {
        for (int i = 0; i < kCount; ++i) {
            const char* value = std::getenv(kVariables[i]);
            m_saved[i] = value ? std::optional<std::string>(value) : std::nullopt;
        }
    }
    ~LocaleEnvironment() {
        for (int i = 0; i < kCount; ++i)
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
    // LC_ALL, the category's variable and LANG (null: unset); gives the three for messages.
    static std::string SetLocale(const char* lcAll, const char* category, const char* categoryValue,
                                 const char* lang) {
        Set("LC_ALL", lcAll);
        Set(category, categoryValue);
        Set("LANG", lang);
        std::string shown;
        for (const char* value : {lcAll, categoryValue, lang})
            shown += std::string(value ? value : "-") + " ";
        return shown;
    }

private:
    static constexpr int kCount = std::size(kVariables);
    std::optional<std::string> m_saved[kCount];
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
        const std::string locale = LocaleEnvironment::SetLocale(c.lcAll, "LC_MESSAGES", c.lcMessages, c.lang);
        EXPECT_EQ(GetSystemDefaultLangID(), c.expected) << locale;
    }
}

TEST(SystemDefaultLanguage, PrimaryLanguageIsTheLowTenBits) {
    EXPECT_EQ(PRIMARYLANGID(0x0409), 0x09);
    EXPECT_EQ(PRIMARYLANGID(0x081A), 0x1A);
    EXPECT_EQ(PRIMARYLANGID(LANG_INVARIANT), 0x7F);
}

constexpr UINT kLatin1 = 28591;
constexpr UINT kLatin9 = 28605; // ISO-8859-15, with the euro sign
constexpr UINT kKoi8R = 20866;
constexpr UINT kWindows1252 = 1252;

// German, the euro sign, Chinese and an emoji, in UTF-8.
constexpr char kMixed[] = "Fu\xC3\x9Fg\xC3\xA4nger \xE2\x82\xAC"
                          "5 \xE4\xBA\xA4\xE9\x80\x9A \xF0\x9F\x9A\xA6";

TEST(CodePage, IsUtf8UnlessTheLocaleNamesASingleByteSet) {
    struct Case {
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        UINT expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, CP_UTF8},
        {nullptr, nullptr, "C", CP_UTF8},
        {nullptr, nullptr, "de_DE", CP_UTF8}, // no character set named
        {nullptr, nullptr, "de_DE.UTF-8", CP_UTF8},
        {nullptr, nullptr, "de_DE.utf8", CP_UTF8},
        {nullptr, nullptr, "de_DE.ISO-8859-1", kLatin1},
        {nullptr, nullptr, "de_DE.iso885915@euro", kLatin9},
        {nullptr, nullptr, "ru_RU.KOI8-R", kKoi8R},
        {nullptr, nullptr, "pl_PL.CP1250", 1250},
        {nullptr, nullptr, "ja_JP.SJIS", CP_UTF8},        // not a single-byte set
        {nullptr, nullptr, "xx_YY.ISO-8859-12", CP_UTF8}, // no such set
        {nullptr, "de_DE.ISO-8859-15", "de_DE.UTF-8", kLatin9},
        {"en_US.UTF-8", "de_DE.ISO-8859-15", "de_DE.ISO-8859-1", CP_UTF8},
        {"", "", "fr_FR.ISO-8859-1", kLatin1},
    };
    LocaleEnvironment environment;
    unsetenv("LC_MESSAGES");
    for (const Case& c : cases) {
        const std::string locale = LocaleEnvironment::SetLocale(c.lcAll, "LC_CTYPE", c.lcCtype, c.lang);
        EXPECT_EQ(GetACP(), c.expected) << locale;
    }
    unsetenv("LC_CTYPE");
    // The messages' locale names the language, not the characters.
    LocaleEnvironment::Set("LC_MESSAGES", "de_DE.ISO-8859-1");
    LocaleEnvironment::Set("LANG", "de_DE.UTF-8");
    EXPECT_EQ(GetACP(), CP_UTF8);
}

TEST(CodePage, CharsetNamesAndCodePages) {
    struct Case {
        const char* name;
        UINT codePage;
    };
    const Case cases[] = {
        {"UTF-8", CP_UTF8},
        {"utf8", CP_UTF8},
        {"iso-8859-1", kLatin1},
        {"ISO_8859-15", kLatin9},
        {"koi-8-r", kKoi8R},
        {"KOI8-R", kKoi8R},
        {"windows-1252", kWindows1252},
        {"cp1252", kWindows1252},
        {"shift_jis", 0},
        {"iso-2022-kr", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharsetCodePage(c.name), c.codePage) << c.name;
    EXPECT_EQ(CodePageCharset(CP_UTF8), "UTF-8");
    EXPECT_EQ(CodePageCharset(kLatin9), "iso-8859-15");
    EXPECT_EQ(CodePageCharset(kKoi8R), "koi8-r");
    EXPECT_EQ(CodePageCharset(1250), "windows-1250");
    EXPECT_EQ(CodePageCharset(932), "");
}

TEST(CodePage, WideTextTakesWhatTheCodePageHasAndQuestionMarksForTheRest) {
    struct Case {
        UINT codePage;
        std::string wide;
        std::string text;
    };
    const Case cases[] = {
        {CP_UTF8, kMixed, kMixed},
        {CP_UTF8, "bad \xC3(", "bad \xC3("}, // UTF-8 passes through untouched
        {kLatin1, kMixed, "Fu\xDFg\xE4nger ?5 ?? ?"},
        {kLatin9, kMixed,
         "Fu\xDFg\xE4nger \xA4"
         "5 ?? ?"},
        {kWindows1252, kMixed,
         "Fu\xDFg\xE4nger \x80"
         "5 ?? ?"},
        {kKoi8R, "\xD0\x9F\xD1\x80\xD0\xB8 \xC3\xA4", "\xF0\xD2\xC9 ?"},           // "При ä"
        {kLatin1, "bad \xC3( \xE2\x82 \xED\xA0\x80 \xC0\xAF", "bad ?( ?? ??? ??"}, // malformed: a '?' a byte
        {kLatin1, "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WideToCodePage(c.wide, c.codePage), c.text) << c.codePage << " " << c.wide;
}

TEST(CodePage, TextOfTheCodePageBecomesWideText) {
    EXPECT_EQ(CodePageToWide("Fu\xDFg\xE4nger \xA4"
                             "5",
                             kLatin9),
              "Fu\xC3\x9Fg\xC3\xA4nger \xE2\x82\xAC"
              "5");
    EXPECT_EQ(CodePageToWide("\xA4", kLatin1), "\xC2\xA4");
    EXPECT_EQ(CodePageToWide("\xF0\xD2\xC9", kKoi8R), "\xD0\x9F\xD1\x80\xD0\xB8");
    EXPECT_EQ(CodePageToWide("\x81", kWindows1252), "\xEF\xBF\xBD"); // undefined in the code page
    EXPECT_EQ(CodePageToWide(kMixed, CP_UTF8), kMixed);
}

TEST(CodePage, TheSystemsCodePageIsTheDefault) {
    LocaleEnvironment environment;
    LocaleEnvironment::Set("LC_ALL", "de_DE.ISO-8859-15");
    EXPECT_EQ(WideToCodePage("\xE2\x82\xAC"), "\xA4");
    EXPECT_EQ(CodePageToWide("\xA4"), "\xE2\x82\xAC");
    LocaleEnvironment::Set("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(WideToCodePage("\xE2\x82\xAC"), "\xE2\x82\xAC");
}

} // namespace
