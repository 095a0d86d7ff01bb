/*
 * Compares the escapes, markup fragments, language table, page head and page foot with exact bytes
 * written out here. Most tests walk a table of cases, and the texts come from the resource library
 * that the shared test aids load before the tests start. The page language is kept for the life of
 * a process, so the tests of the page head and of the language lookup run their bodies in child
 * processes. Such a child sets its locale first, then does the work, and reports through its exit
 * code by way of ExitWith.
 */
#include "core/PageSkeleton.h"

#include "core/ElementPublisher.h"
#include "core/tests/PageTestAids.h"
#include "resources/ResourceIds.h"
#include "testsupport/ScopedLocale.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Transform = CString (*)(const CString&);

// The name only labels a failure. The strings are held as bare pointers, so one built at run time
// has to outlive the table that points to it.
struct EscapeCase {
    const char* name;
    Transform transform;
    const char* text;
    const char* expected;
};

const std::string kTab = "&nbsp;&nbsp;&nbsp;&nbsp;";

TEST(TextEscapes, ReplaceExactlyTheirCharacters) {
    const std::string tabThenBlank = kTab + "&nbsp;b";
    // HardNbsp turns each blank into an entity and a tab into four, so two blanks and a tab give
    // six.
    const std::string twoBlanksAndTab = "a&nbsp;&nbsp;" + kTab + "b";
    // SoftNbsp keeps the first blank of a run, so lines can still wrap there. In "a \t b" the
    // first blank stays, the tab gives four entities, and the blank after the tab continues the
    // run and becomes an entity.
    const std::string blankTabBlank = "a " + kTab + "&nbsp;b";
    // Escaping is not idempotent: the ampersand of "&amp;" is escaped again, so text must pass
    // through once only. EscapeHtml leaves quotes alone and EscapeAttribute does not.
    // EscapeWithBreaks keeps the line end and puts <BR> after it, and for SoftNbsp a line end
    // starts a new run, so the first blank of the next line stays plain.
    const EscapeCase cases[] = {
        {"EscapeHtml", ElementPublisher::EscapeHtml, "a<b>&c", "a&lt;b&gt;&amp;c"},
        {"EscapeHtml", ElementPublisher::EscapeHtml, "&amp;", "&amp;amp;"},
        {"EscapeHtml", ElementPublisher::EscapeHtml, "say \"hi\" \xC3\xA9 ", "say \"hi\" \xC3\xA9 "},
        {"EscapeHtml", ElementPublisher::EscapeHtml, "", ""},
        {"EscapeWithBreaks", ElementPublisher::EscapeWithBreaks, "a\nb", "a\n<BR>b"},
        {"EscapeWithBreaks", ElementPublisher::EscapeWithBreaks, "a\r\n<b>\n", "a\r\n<BR>&lt;b&gt;\n<BR>"},
        {"HardNbsp", ElementPublisher::HardNbsp, "a  \tb", twoBlanksAndTab.c_str()},
        {"HardNbsp", ElementPublisher::HardNbsp, "<x>", "<x>"},
        {"EscapeAndNbsp", ElementPublisher::EscapeAndNbsp, "A & B", "A&nbsp;&amp;&nbsp;B"},
        {"SoftNbsp", ElementPublisher::SoftNbsp, "a   b", "a &nbsp;&nbsp;b"},
        {"SoftNbsp", ElementPublisher::SoftNbsp, "\t b", tabThenBlank.c_str()},
        {"SoftNbsp", ElementPublisher::SoftNbsp, "a \t b", blankTabBlank.c_str()},
        {"SoftNbsp", ElementPublisher::SoftNbsp, " a b  c", " a b &nbsp;c"},
        {"SoftNbsp", ElementPublisher::SoftNbsp, "a\n  b", "a\n &nbsp;b"},
        {"EscapeAttribute", ElementPublisher::EscapeAttribute, "a\"b&c<d>e", "a&quot;b&amp;c&lt;d&gt;e"},
        {"EscapeAttribute", ElementPublisher::EscapeAttribute, "../logpkg1/class7.htm",
         "../logpkg1/class7.htm"},
    };
    for (const EscapeCase& c : cases)
        EXPECT_EQ(c.transform(c.text), c.expected) << c.name << "(\"" << c.text << "\")";
}

// A NUL of the model's text is written as the replacement character of the page's code page, never
// as itself; the fragments around text keep a NUL in it whole, and so does the text after it.
TEST(TextEscapes, NulBecomesTheCodePagesReplacementCharacter) {
    // The explicit length of 4 carries the NUL and what follows it; from a bare literal the view
    // would end after "a".
    const CString nul(std::string_view("a\0<b", 4));
    {
        // The block ends this locale before the Latin-1 one below begins. In UTF-8 the replacement
        // character is the three bytes EF BF BD; Latin-1 has no such character and gets a question
        // mark.
        testsupport::ScopedLocale utf8("en_US.UTF-8");
        EXPECT_EQ(ElementPublisher::EscapeHtml(nul).View(), "a\xEF\xBF\xBD&lt;b");
        EXPECT_EQ(ElementPublisher::EscapeAttribute(nul).View(), "a\xEF\xBF\xBD&lt;b");
    }
    testsupport::ScopedLocale latin1("de_DE.ISO-8859-1");
    EXPECT_EQ(ElementPublisher::EscapeAndNbsp(nul).View(), "a?&lt;b");
    // Copied with its length, so the comparisons below also cover the bytes after the NUL. The "<"
    // stays as it is, since these fragments insert their text without escaping it.
    const std::string text(nul.View());
    EXPECT_EQ(ElementPublisher::FontText(nul, "F", 5).View(), "<font FACE=\"F\" SIZE=5>" + text + "</font>");
    EXPECT_EQ(ElementPublisher::PlainLink(nul, "x.htm").View(), "<a href=\"x.htm\">" + text + "</a>");
    EXPECT_EQ(ElementPublisher::TargetedLink(nul, "x.htm", "f").View(),
              "<a href=\"x.htm\" target=\"f\">" + text + "</a>");
}

const std::string kLarge = "<font FACE=\"Verdana, Arial, Helvetica, Geneva, sans-serif\" SIZE=3>";

TEST(TextFragments, HaveTheirMarkup) {
    struct Case {
        CString actual;
        std::string expected;
    };
    // Any text of the string table serves as the kind word here.
    const UINT kindWord = IDS_DOCUMENTATION;
    // TitleText takes a name that is already escaped ("M&amp;N" stays as it is) but escapes the
    // kind and the language itself. An empty kind falls back to the kind word. An empty language
    // reads as {Analysis}, while a single blank drops the braces altogether. In the same way
    // DocumentationBlock writes nothing for empty text but a full block for two blanks.
    const Case cases[] = {
        {ElementPublisher::FontText("t", "F", 5), "<font FACE=\"F\" SIZE=5>t</font>"},
        {ElementPublisher::Paragraph("t"), "<p>t</p>"},
        {ElementPublisher::BoldText("t"), "<b>t</b>"},
        {ElementPublisher::HeadingParagraph("T"), "<p>" + kLarge + "<b>T</b></font></p>"},
        {ElementPublisher::SmallBoldText("T"), kSmall + "<b>T</b></font>"},
        {ElementPublisher::SmallText("T"), kSmall + "T</font>"},
        {ElementPublisher::LabelledTextBlock("My <Label>", "a  b\nc&d"),
         kSmall + "<b>My&nbsp;&lt;Label&gt;</b></font><BR>" + kSmall +
             "a &nbsp;b\n<BR>c&amp;d</font><BR><BR>"},
        {ElementPublisher::DocumentationBlock(""), ""},
        {ElementPublisher::DocumentationBlock("  "),
         kSmall + "<b>Documentation</b></font><BR>" + kSmall + " &nbsp;</font><BR><BR>"},
        {ElementPublisher::DocumentationBlock("Line one\n\tLine two"),
         kSmall + "<b>Documentation</b></font><BR>" + kSmall + "Line one\n<BR>" + kTab +
             "Line two</font><BR><BR>"},
        {ElementPublisher::TitleText("Motor", "", "C++", kindWord), "Documentation&nbsp;Motor&nbsp;{C++}"},
        {ElementPublisher::TitleText("Motor", "capsule role", " ", kindWord), "capsule&nbsp;role&nbsp;Motor"},
        {ElementPublisher::TitleText("M", "", "", kindWord), "Documentation&nbsp;M&nbsp;{Analysis}"},
        {ElementPublisher::TitleText("M&amp;N", "<<x>>", "Java Script", kindWord),
         "&lt;&lt;x&gt;&gt;&nbsp;M&amp;N&nbsp;{Java&nbsp;Script}"},
        {ElementPublisher::NameOrNotNamed(""), "Not&nbsp;Named"},
        {ElementPublisher::NameOrNotNamed("a b<"), "a&nbsp;b&lt;"},
        {ElementPublisher::LoadEscapedString(IDS_NOT_ASSIGNED), "Not&nbsp;assigned"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(c.actual), c.expected);
}

// Ids are not unique in the table: 26 stands on the hr row and on a later sr row, and the lookup
// must give hr. The id -1 belongs to the terminator, which must not be found as if it were a row.
TEST(LanguageTable, FirstRowOfTheIdGivesCodeAndCharset) {
    struct Case {
        int id;
        const char* code; // null: no row
        const char* charset;
    };
    const Case cases[] = {
        {9, "en", "iso-8859-1"},  {0, "en", "iso-8859-1"},   {26, "hr", "iso-8859-2"}, {25, "ru", "koi8-r"},
        {33, "in", "UTF-8"},      {17, "ja", "shift_jis"},   {54, "af", "iso-8859-1"}, {42, "vi", "UTF-8"},
        {13, "iw", "iso-8859-8-i"}, {37, "et", "iso-8859-10"}, {57, nullptr, nullptr},   {-1, nullptr, nullptr},
        {0x7F, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Markers that show a failed lookup leaves both outputs untouched. GetPageLanguage differs
        // here, as it empties them.
        CString code = "unchanged";
        CString charset = "unchanged";
        const BOOL found = FindLanguageCharset(c.id, code, charset);
        // The two sides are compared as numbers, so success has to be exactly 1 and not just any
        // nonzero value.
        EXPECT_EQ(found, c.code != nullptr) << c.id;
        EXPECT_EQ(code, c.code ? c.code : "unchanged") << c.id;
        EXPECT_EQ(charset, c.charset ? c.charset : "unchanged") << c.id;
    }
}

// The order of rows is part of the contract, because the first row with an id wins: moving sr
// above hr would change the language found for id 26.
TEST(LanguageTable, HoldsFortyFourRowsAndTheTerminator) {
    // Id, code and charset of every row, in table order.
    const std::vector<std::string> expected = {
        "54 af iso-8859-1", "15 is iso-8859-1",  "28 sq iso-8859-1", "33 in UTF-8",       "1 ar iso-8859-6",
        "16 it iso-8859-1", "45 eu iso-8859-1",  "17 ja shift_jis",  "35 be iso-8859-1",  "18 ko iso-2022-kr",
        "2 bg iso-8859-5",  "38 lv iso-8859-10", "3 ca iso-8859-1",  "39 lt iso-8859-10", "4 zh iso-2022-cn",
        "0 en iso-8859-1",  "26 hr iso-8859-2",  "20 no iso-8859-1", "5 cs iso-8859-2",   "21 pl iso-8859-2",
        "6 da iso-8859-1",  "22 pt iso-8859-1",  "19 nl iso-8859-1", "24 ro iso-8859-2",  "9 en iso-8859-1",
        "25 ru koi8-r",     "37 et iso-8859-10", "26 sr iso-8859-5", "56 fo iso-8859-1",  "27 sk iso-8859-2",
        "41 fa UTF-8",      "36 sl iso-8859-2",  "11 fi iso-8859-1", "10 es iso-8859-1",  "12 fr iso-8859-1",
        "29 sv iso-8859-1", "7 de iso-8859-1",   "30 th UTF-8",      "8 el iso-8859-7",   "31 tr iso-8859-9",
        "13 iw iso-8859-8-i", "34 uk iso-8859-5",  "14 hu iso-8859-2", "42 vi UTF-8",
    };
    std::vector<std::string> rows;
    for (int row = 0; row < 44; ++row) {
        const LanguageCharset& entry = LanguageCharsetTable[row];
        rows.push_back(std::to_string(entry.id) + " " + entry.code + " " + entry.charset);
    }
    EXPECT_EQ(rows, expected);
    // The terminator directly follows the 44 rows, so a row appended before it fails here. Its
    // strings are empty rather than null, and EXPECT_STREQ tells the two apart.
    EXPECT_EQ(LanguageCharsetTable[44].id, -1);
    EXPECT_STREQ(LanguageCharsetTable[44].code, "");
    EXPECT_STREQ(LanguageCharsetTable[44].charset, "");
}

TEST(PageFoot, ClosesBodyAndPage) {
    CPageFile page;
    ElementPublisher::WritePageFoot(page);
    EXPECT_EQ(Written(page), "</body>\n</html>\n");
}

// The page language is looked up once per process, so each case runs in a fresh process of its own
// with its locale.
struct HeadCase {
    // Also the source of the test's name, so it has to stay distinct after punctuation is
    // replaced.
    const char* locale;
    const char* firstLine;
    std::string metaLine;
};

// GoogleTest finds this through the namespace of HeadCase, so it must stay beside that type.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const HeadCase& c, std::ostream* out) {
    *out << c.locale;
}

class PageHeadTest : public ::testing::TestWithParam<HeadCase> {
protected:
    // In this style the child runs the test program anew instead of carrying on from a copy of the
    // parent's memory, so it cannot inherit a language that an earlier test has already looked up.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Ends the child with the verdict as its exit code, because a failed expectation inside the child
// would not be counted by the parent. The detail goes to the error stream, which GoogleTest shows
// when the exit code is wrong.
[[noreturn]] void ExitWith(bool ok, const std::string& detail) {
    if (!ok)
        std::cerr << detail;
    std::exit(ok ? 0 : 1);
}

// For sr_RS the language is hr, since both rows have id 26 and hr comes first; with no charset in
// the locale the page is UTF-8. For de_DE.ISO-8859-15@euro the table says iso-8859-1, which is not
// the locale's set, so the page names iso-8859-15.
TEST_P(PageHeadTest, FollowsTheSystemLanguage) {
    const HeadCase& c = GetParam();
    const std::string expected =
        std::string(c.firstLine) +
        "\n<head>\n<meta name=\"Generated by Orvane Veskel Halcyne\" content=\"\">\n" + c.metaLine +
        "\n</head>\n<body bgcolor = \"#FFFFFF\">\n";
    // The locale must be set before the first WritePageHead, because that call settles the
    // language for the rest of the child's life.
    EXPECT_EXIT(
        {
            setenv("LC_ALL", c.locale, 1);
            CPageFile page;
            ElementPublisher::WritePageHead(page);
            const std::string head = Written(page);
            ExitWith(head == expected, head);
        },
        ::testing::ExitedWithCode(0), "");
}

// Unlike the lines Meta builds, this has no blank after the semicolon. It is expected only where
// the language has no row and the locale's set is Latin-1.
const char kFixedMeta[] = "<meta http-equiv=\"Content-Type\" content=\"text/html;charset=iso-8859-1\">";

std::string Meta(const char* charset) {
    return std::string("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=") + charset + "\">";
}

// The language comes from the table; the charset is the one the page's bytes are in: UTF-8 unless
// the locale names a single-byte set, and then the table's charset only when it names that set.
INSTANTIATE_TEST_SUITE_P(
    Locales, PageHeadTest,
    ::testing::Values(HeadCase{"en_GB.UTF-8", "<html lang=en>", Meta("UTF-8")},
                      HeadCase{"sr_RS", "<html lang=hr>", Meta("UTF-8")},
                      HeadCase{"ja_JP.SJIS", "<html lang=ja>", Meta("UTF-8")},
                      HeadCase{"ru_RU.KOI8-R", "<html lang=ru>", Meta("koi8-r")},
                      HeadCase{"he_IL.CP1255", "<html lang=iw>", Meta("windows-1255")},
                      HeadCase{"he_IL.ISO-8859-8", "<html lang=iw>", Meta("iso-8859-8-i")},
                      HeadCase{"vi_VN.CP1258", "<html lang=vi>", Meta("windows-1258")},
                      HeadCase{"de_DE.ISO-8859-1", "<html lang=de>", Meta("iso-8859-1")},
                      HeadCase{"pl_PL.ISO8859-2", "<html lang=pl>", Meta("iso-8859-2")},
                      HeadCase{"de_DE.ISO-8859-15@euro", "<html lang=de>", Meta("iso-8859-15")},
                      HeadCase{"id_ID.ISO-8859-1", "<html lang=in>", Meta("iso-8859-1")},
                      HeadCase{"hi_IN", "<html>", Meta("UTF-8")}, HeadCase{"C", "<html>", Meta("UTF-8")},
                      HeadCase{"hi_IN.ISO-8859-1", "<html>", kFixedMeta},
                      HeadCase{"hi_IN.CP1251", "<html>", Meta("windows-1251")}),
    [](const ::testing::TestParamInfo<HeadCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names and rejects
        // duplicates. "de_DE.ISO-8859-15@euro" becomes "de_DE_ISO_8859_15_euro".
        std::string name = info.param.locale;
        // The cast matters because isalnum is undefined for negative values other than EOF, which
        // a plain char can hold.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(PageLanguage, IsKeptOnceFoundAndLookedForAgainUntilThen) {
    // Set here again because this test has no fixture, and GoogleTest restores its flags after
    // each test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The second locale must not change the answer. The charset is the table's iso-8859-1 although
    // the locale says UTF-8, so this call does not tell which bytes the page is in. Inside the
    // macro a comma outside parentheses would split the argument, so each variable has its own
    // declaration.
    EXPECT_EXIT(
        {
            CString language;
            CString charset;
            setenv("LC_ALL", "de_DE.UTF-8", 1);
            const BOOL first = GetPageLanguage(language, charset);
            setenv("LC_ALL", "fr_FR.UTF-8", 1);
            const BOOL second = GetPageLanguage(language, charset);
            ExitWith(first && second && language == "de" && charset == "iso-8859-1",
                     std::string(language) + " " + std::string(charset));
        },
        ::testing::ExitedWithCode(0), "");
    // A failed lookup is not kept: POSIX finds nothing and empties both outputs, and the next call
    // still finds pl. The emptiness is noted before that call overwrites the strings.
    EXPECT_EXIT(
        {
            CString language = "x";
            CString charset = "y";
            setenv("LC_ALL", "POSIX", 1);
            const BOOL none = GetPageLanguage(language, charset);
            const bool empty = language.IsEmpty() && charset.IsEmpty();
            setenv("LC_ALL", "pl_PL", 1);
            const BOOL found = GetPageLanguage(language, charset);
            ExitWith(!none && empty && found && language == "pl" && charset == "iso-8859-2",
                     std::string(language) + " " + std::string(charset));
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
