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
        {"iso-8859-8", 28598},
        {"iso-8859-8-i", 28598},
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
    EXPECT_EQ(CodePageCharset(28598), "iso-8859-8-i"); // logical order, as the text is written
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

// Every byte of every single-byte set known here reads as its character, and that character writes
// back as the byte; the bytes a set leaves undefined read as U+FFFD. Sets whose converter composes
// (windows-1255 and -1258 hold back a letter that a combining mark may follow) are among them.
TEST(CodePage, EveryByteOfEverySingleByteSetReadsAndWritesBack) {
    struct Case {
        UINT codePage;
        std::string undefined; // the upper bytes the set leaves undefined
    };
    const Case cases[] = {
        {28591, ""},
        {28592, ""},
        {28593, "\xA5\xAE\xBE\xC3\xD0\xE3\xF0"},
        {28594, ""},
        {28595, ""},
        {28596, "\xA1\xA2\xA3\xA5\xA6\xA7\xA8\xA9\xAA\xAB\xAE\xAF\xB0\xB1\xB2\xB3\xB4\xB5\xB6\xB7\xB8"
                "\xB9\xBA\xBC\xBD\xBE\xC0\xDB\xDC\xDD\xDE\xDF\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD"
                "\xFE\xFF"},
        {28597, "\xAE\xD2\xFF"},
        {28598, "\xA1\xBF\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD0\xD1\xD2"
                "\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xDA\xDB\xDC\xDD\xDE\xFB\xFC\xFF"},
        {28599, ""},
        {28600, ""},
        {28601, "\xDB\xDC\xDD\xDE\xFC\xFD\xFE\xFF"},
        {28603, ""},
        {28604, ""},
        {28605, ""},
        {28606, ""},
        {kKoi8R, ""},
        {21866, ""},
        {1250, "\x81\x83\x88\x90\x98"},
        {1251, "\x98"},
        {kWindows1252, "\x81\x8D\x8F\x90\x9D"},
        {1253, "\x81\x88\x8A\x8C\x8D\x8E\x8F\x90\x98\x9A\x9C\x9D\x9E\x9F\xAA\xD2\xFF"},
        {1254, "\x81\x8D\x8E\x8F\x90\x9D\x9E"},
        {1255,
         "\x81\x8A\x8C\x8D\x8E\x8F\x90\x9A\x9C\x9D\x9E\x9F\xCA\xD9\xDA\xDB\xDC\xDD\xDE\xDF\xFB\xFC\xFF"},
        {1256, ""},
        {1257, "\x81\x83\x88\x8A\x8C\x90\x98\x9A\x9C\x9F\xA1\xA5"},
        {1258, "\x81\x8A\x8D\x8E\x8F\x90\x9A\x9D\x9E"},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(CodePageCharset(c.codePage).empty()) << c.codePage;
        std::string faults;
        for (int byte = 0; byte <= 0xFF; ++byte) {
            const std::string text(1, static_cast<char>(byte));
            const std::string wide = CodePageToWide(text, c.codePage);
            const bool undefined = byte >= 0x80 && c.undefined.find(text) != std::string::npos;
            const bool reads = undefined ? wide == "\xEF\xBF\xBD"
                                         : wide != "\xEF\xBF\xBD" && (byte >= 0x80 || wide == text) &&
                                               WideToCodePage(wide, c.codePage) == text;
            if (!reads)
                faults += std::to_string(byte) + " ";
        }
        EXPECT_EQ(faults, "") << "code page " << c.codePage << ": the bytes that do not read and write back";
    }
}

// Words in the sets whose converters compose, both ways. A letter the set writes as a base letter
// and a combining mark is written so, and reads back as the two.
TEST(CodePage, HebrewAndVietnameseLettersConvert) {
    struct Case {
        UINT codePage;
        std::string wide;
        std::string text;
        std::string readBack;
    };
    const Case cases[] = {
        // "ramzor", traffic light: resh, mem, zayin, vav, resh
        {1255, "\xD7\xA8\xD7\x9E\xD7\x96\xD7\x95\xD7\xA8", "\xF8\xEE\xE6\xE5\xF8",
         "\xD7\xA8\xD7\x9E\xD7\x96\xD7\x95\xD7\xA8"},
        // "D\u0111en" with a capital D with stroke and e with grave: all three are bytes of the set
        {1258, "\xC4\x90\xC3\xA8n", "\xD0\xE8n", "\xC4\x90\xC3\xA8n"},
        // "Vi\u1EC7t": e with circumflex and dot below is e with circumflex and the combining dot
        {1258, "Vi\xE1\xBB\x87t", "Vi\xEA\xF2t", "Vi\xC3\xAA\xCC\xA3t"},
        // A letter with a mark the set has not: a question mark
        {1255, "\xC3\xA4", "?", "?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WideToCodePage(c.wide, c.codePage), c.text) << c.codePage << " " << c.wide;
        EXPECT_EQ(CodePageToWide(c.text, c.codePage), c.readBack) << c.codePage << " " << c.wide;
    }
}

TEST(CodePage, TheSystemsCodePageIsTheDefault) {
    LocaleEnvironment environment;
    LocaleEnvironment::Set("LC_ALL", "de_DE.ISO-8859-15");
    EXPECT_EQ(WideToCodePage("\xE2\x82\xAC"), "\xA4");
    EXPECT_EQ(CodePageToWide("\xA4"), "\xE2\x82\xAC");
    LocaleEnvironment::Set("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(WideToCodePage("\xE2\x82\xAC"), "\xE2\x82\xAC");
}

// Names a file system that ignores case takes for one fold alike, in UTF-8 and in the single-byte
// sets, and names it tells apart do not.
TEST(FoldedCase, LettersOfEveryScriptMeetTheirOtherCase) {
    struct Case {
        UINT codePage;
        std::string a;
        std::string b;
        bool meet;
    };
    const Case cases[] = {
        {CP_UTF8, "Motor", "mOTOR", true},
        {CP_UTF8, "\xC3\x84pfel", "\xC3\xA4pfel", true}, // A and a with diaeresis
        {CP_UTF8, "\xCE\xA3", "\xCF\x83", true},         // capital and small sigma
        {CP_UTF8, "\xCF\x83", "\xCF\x82", true},         // small and final sigma
        {CP_UTF8, "\xD0\xA1\xD0\x92\xD0\x95\xD0\xA2", "\xD1\x81\xD0\xB2\xD0\xB5\xD1\x82", true}, // Cyrillic
        {CP_UTF8, "\xC3\xA4", "a", false},
        {CP_UTF8, "\xC3\x9F", "ss", false},
        {CP_UTF8, "\xE4\xBA\xA4", "\xE4\xBA\xA4", true},
        {CP_UTF8, "bad \xC3", "BAD \xC3", true}, // malformed bytes are kept
        {CP_UTF8, "bad \xC3", "bad \xC4", false},
        {28591, "\xC4pfel", "\xE4pfel", true},                  // ISO-8859-1
        {28597, "\xD3", "\xF2", true},                          // ISO-8859-7: capital and final sigma
        {kKoi8R, "\xF3\xF7\xE5\xF4", "\xD3\xD7\xC5\xD4", true}, // KOI8-R
        {kWindows1252, "\x8A", "\x9A", true},                   // S with caron
        {1255, "\xF8", "\xE8", false},                          // two Hebrew letters, which have no case
    };
    for (const Case& c : cases) {
        const std::string a = FoldedCase(c.a, c.codePage), b = FoldedCase(c.b, c.codePage);
        EXPECT_EQ(a == b, c.meet) << c.codePage << " \"" << c.a << "\" \"" << c.b << "\"";
    }
    EXPECT_EQ(FoldedCase("Motor.HTM", CP_UTF8), "motor.htm");
    EXPECT_EQ(FoldedCase("\xC4", 28591), "\xC3\xA4"); // wide text, whatever the code page
}

TEST(FoldedCase, FoldsInTheSystemsCodePage) {
    LocaleEnvironment environment;
    LocaleEnvironment::Set("LC_ALL", "ru_RU.KOI8-R");
    EXPECT_EQ(FoldedCase("\xF3"), FoldedCase("\xD3"));
    LocaleEnvironment::Set("LC_ALL", "ru_RU.UTF-8");
    EXPECT_NE(FoldedCase("\xF3"), FoldedCase("\xD3"));
}

} // namespace
