/*
 * Checks the string class mainly through tables: a row holds an input, an operation and the
 * expected text, count or index, and a loop reports a failing row by its name, input or number.
 * Further tests cover formatting, ordering, construction, raw buffer access and hashing, where
 * several steps act on one string and their order matters. Out-of-range arguments are part of the
 * contract here, and the expected values show how they are clamped or refused.
 */
#include "afx/afxstr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>

namespace {

using Op = std::function<CString(CString)>;

// op takes its string by value, so a member that edits in place works on a private copy. Members
// that return a count are written as "s.Insert(1, 'b'), s": the comma operator drops the count and
// hands back the edited string. name serves only to identify the row in a failure message.
struct Case {
    const char* name;
    const char* input;
    Op op;
    const char* expected;
};

// Each case applies one member to the input and compares the resulting text.
const Case kCases[] = {
    {"Mid from", "abcdef", [](CString s) { return s.Mid(2); }, "cdef"},
    {"Mid count", "abcdef", [](CString s) { return s.Mid(1, 3); }, "bcd"},
    {"Mid negative first", "abcdef", [](CString s) { return s.Mid(-2, 3); }, "abc"},
    {"Mid count past end", "abcdef", [](CString s) { return s.Mid(4, 10); }, "ef"},
    {"Mid first past end", "abcdef", [](CString s) { return s.Mid(9); }, ""},
    {"Mid negative count", "abcdef", [](CString s) { return s.Mid(1, -1); }, ""},
    {"Mid huge count", "abcdef", [](CString s) { return s.Mid(1, 0x7fffffff); }, "bcdef"},
    {"Left", "abcdef", [](CString s) { return s.Left(2); }, "ab"},
    {"Left past end", "abcdef", [](CString s) { return s.Left(99); }, "abcdef"},
    {"Left negative", "abcdef", [](CString s) { return s.Left(-1); }, ""},
    {"Right", "abcdef", [](CString s) { return s.Right(2); }, "ef"},
    {"Right past end", "abcdef", [](CString s) { return s.Right(99); }, "abcdef"},
    {"Right negative", "abcdef", [](CString s) { return s.Right(-3); }, ""},
    {"Trim white", " \t a b \r\n", [](CString s) { return s.Trim(); }, "a b"},
    {"TrimLeft white", "  a ", [](CString s) { return s.TrimLeft(); }, "a "},
    {"TrimRight white", "  a ", [](CString s) { return s.TrimRight(); }, "  a"},
    {"TrimRight char", "path///", [](CString s) { return s.TrimRight('/'); }, "path"},
    {"TrimLeft set", "xyxhixy", [](CString s) { return s.TrimLeft("xy"); }, "hixy"},
    {"Trim set", "xyxhixy", [](CString s) { return s.Trim("xy"); }, "hi"},
    {"Trim all away", "   ", [](CString s) { return s.Trim(); }, ""},
    {"MakeLower ascii only", "AbC\xC3\x84Z", [](CString s) { return s.MakeLower(); }, "abc\xC3\x84z"},
    {"MakeUpper", "a.b-c", [](CString s) { return s.MakeUpper(); }, "A.B-C"},
    {"MakeReverse", "abc", [](CString s) { return s.MakeReverse(); }, "cba"},
    {"SpanIncluding", "123abc", [](CString s) { return s.SpanIncluding("0123456789"); }, "123"},
    {"SpanExcluding", "key=value", [](CString s) { return s.SpanExcluding("=:"); }, "key"},
    {"Insert char", "ac", [](CString s) { return s.Insert(1, 'b'), s; }, "abc"},
    {"Insert past end", "ab", [](CString s) { return s.Insert(9, "cd"), s; }, "abcd"},
    {"Insert negative", "cd", [](CString s) { return s.Insert(-4, "ab"), s; }, "abcd"},
    {"Delete", "abcdef", [](CString s) { return s.Delete(1, 2), s; }, "adef"},
    {"Delete past end", "abcdef", [](CString s) { return s.Delete(4, 9), s; }, "abcd"},
    {"Delete from past end", "abc", [](CString s) { return s.Delete(5), s; }, "abc"},
    {"Delete negative index", "abc", [](CString s) { return s.Delete(-1, 2), s; }, "c"},
    {"Remove", "a-b-c", [](CString s) { return s.Remove('-'), s; }, "abc"},
    {"Replace char", "a\\b\\c", [](CString s) { return s.Replace('\\', '/'), s; }, "a/b/c"},
    {"Replace text", "a<b<<c", [](CString s) { return s.Replace("<", "&lt;"), s; }, "a&lt;b&lt;&lt;c"},
    {"Replace non-overlapping", "aaaa", [](CString s) { return s.Replace("aa", "b"), s; }, "bb"},
    {"Replace with nothing", "a b c", [](CString s) { return s.Replace(" ", ""), s; }, "abc"},
    {"Replace longer", "x", [](CString s) { return s.Replace("x", "xx"), s; }, "xx"},
};

// Negative positions are clamped to 0 without shortening the count: Mid(-2, 3) on "abcdef" gives
// "abc", and Delete(-1, 2) on "abc" leaves "c". A count past the end is cut to what remains, and
// the 0x7fffffff row requires this to hold even where first + count would overflow an int.
TEST(CString, MembersGiveTheExpectedText) {
    for (const Case& c : kCases)
        EXPECT_STREQ(c.op(CString(c.input)), c.expected) << c.name;
}

// The operations take a reference and only their return value is checked. Replace and Remove
// report how many places changed, so replacing '.' with '.' gives 0, as does an empty search text.
// Insert and Delete report the new length instead: "abc" plus two characters is 5, and "abcdef"
// less three is 3.
TEST(CString, ReplaceAndRemoveCountWhatTheyChanged) {
    const struct {
        const char* input;
        std::function<int(CString&)> op;
        int count;
    } cases[] = {
        {"a.b.c", [](CString& s) { return s.Replace('.', '/'); }, 2},
        {"a.b.c", [](CString& s) { return s.Replace('.', '.'); }, 0},
        {"aaaa", [](CString& s) { return s.Replace("aa", "b"); }, 2},
        {"abc", [](CString& s) { return s.Replace("", "x"); }, 0},
        {"abc", [](CString& s) { return s.Replace("z", "x"); }, 0},
        {"banana", [](CString& s) { return s.Remove('a'); }, 3},
        {"abc", [](CString& s) { return s.Insert(1, "xy"); }, 5},
        {"abcdef", [](CString& s) { return s.Delete(2, 3); }, 3},
    };
    for (const auto& c : cases) {
        CString s(c.input);
        EXPECT_EQ(c.op(s), c.count) << c.input;
    }
}

TEST(CString, FindsCharactersAndSubstrings) {
    // The indices are a=0, .=1, b=2, .=3, c=4, /=5, d=6, and the length is 7. A start of -1 finds
    // nothing, while an empty search text matches at the start position even when that is the
    // length, 7. FindOneOf("/c") gives 4 because the earliest match in the string wins, not the
    // first character of the set.
    const CString s("a.b.c/d");
    const struct {
        int got;
        int expected;
    } cases[] = {
        {s.Find('.'), 1},       {s.Find('.', 2), 3},      {s.Find('.', 4), -1},    {s.Find('z'), -1},
        {s.Find('a', -1), -1},  {s.Find('d', 7), -1},     {s.Find("b.c"), 2},      {s.Find("b.c", 3), -1},
        {s.Find("", 7), 7},     {s.Find("a", 8), -1},     {s.ReverseFind('.'), 3}, {s.ReverseFind('x'), -1},
        {s.FindOneOf("/c"), 4}, {s.FindOneOf("xyz"), -1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].got, cases[i].expected) << "case " << i;
}

TEST(CString, FormatsAnyLength) {
    CString s;
    s.Format("%s has %d %s", "Motor", 3, "ports");
    EXPECT_STREQ(s, "Motor has 3 ports");

    std::string big(5000, 'x');
    s.Format("[%s]", big.c_str());
    EXPECT_EQ(s.GetLength(), 5002);
    EXPECT_EQ(s.Right(3), CString("xx]"));

    s.AppendFormat("%03d", 7);
    EXPECT_EQ(s.Right(4), CString("]007"));

    // Lengths either side of where formatting changes from one pass to two.
    for (const std::size_t length : {510u, 511u, 512u, 513u}) {
        // The "<" is already in place, so the formatter produces only the y's and the ">", which
        // is length - 1 characters: 509 to 512 over the four rounds. The finished string has
        // exactly length characters.
        const std::string text(length - 2, 'y');
        CString around("<");
        around.AppendFormat("%s%c", text.c_str(), '>');
        EXPECT_EQ(around, CString(("<" + text + ">").c_str())) << length;
    }

    // The string's own text as an argument.
    CString self("abc");
    // Both arguments point into the buffer being replaced. The result must be complete before the
    // old text is overwritten, or the second %s would read changed characters.
    self.Format("%s-%s", (LPCTSTR)self, (LPCTSTR)self);
    EXPECT_STREQ(self, "abc-abc");
}

// Comparison goes by byte value and is case-sensitive, so "apple" is greater than "Zebra".
// CompareNoCase folds case first; when one text is a prefix of the other, the longer one is
// greater, as "apple" is against "APP".
TEST(CString, ComparesAsTheClassLibrary) {
    CString a("apple"), b("Banana");
    EXPECT_TRUE(a == "apple");
    EXPECT_TRUE("apple" == a);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(b < a); // 'B' sorts before 'a'
    EXPECT_TRUE(a > "Zebra");
    EXPECT_TRUE(a <= CString("apple"));
    EXPECT_TRUE("apples" >= a);
    EXPECT_LT(a.Compare("apricot"), 0);
    EXPECT_EQ(a.CompareNoCase("APPLE"), 0);
    EXPECT_GT(a.CompareNoCase("APP"), 0);
    EXPECT_LT(b.CompareNoCase("banana split"), 0);
    // Bytes above 0x7F sort after ASCII.
    EXPECT_GT(CString("\xC3\xA9").Compare("z"), 0);
}

TEST(CString, ConstructsAndConcatenates) {
    // The cast picks the character pointer constructor; a null pointer there gives an empty
    // string.
    EXPECT_STREQ(CString(static_cast<const char*>(nullptr)), "");
    EXPECT_STREQ(CString("abcdef", 3), "abc");
    EXPECT_STREQ(CString('-', 3), "---");
    CString s = CString("a") + "b" + 'c' + CString("d");
    s += 'e';
    s += "f";
    EXPECT_STREQ(s, "abcdef");
    EXPECT_STREQ('>' + s, ">abcdef");
    EXPECT_STREQ("<" + s, "<abcdef");
    s = 'z';
    EXPECT_STREQ(s, "z");
    EXPECT_FALSE(s.IsEmpty());
    s.Empty();
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.GetLength(), 0);
}

TEST(CString, GivesDirectAccessToItsBuffer) {
    CString s("abc");
    EXPECT_EQ(s.GetAt(1), 'b');
    EXPECT_EQ(s[2], 'c');
    s.SetAt(0, 'x');
    EXPECT_STREQ(s, "xbc");

    char* buffer = s.GetBuffer(10);
    // GetBuffer(10) leaves room for ten characters and a terminator, hence the size of 11.
    // ReleaseBuffer without an argument then takes the length from the terminator that snprintf
    // wrote.
    std::snprintf(buffer, 11, "%s", "0123456789");
    s.ReleaseBuffer();
    EXPECT_STREQ(s, "0123456789");
    EXPECT_EQ(s.GetLength(), 10);

    // Asking for 0 characters keeps the existing text, so ReleaseBuffer(4) cuts "0123456789" to
    // its first four.
    s.GetBuffer(0);
    s.ReleaseBuffer(4);
    EXPECT_STREQ(s, "0123");

    // The length is fixed at 2 beforehand, so no ReleaseBuffer follows. memcpy writes no
    // terminator; the string must already have one after the second character.
    std::memcpy(s.GetBufferSetLength(2), "ok", 2);
    EXPECT_STREQ(s, "ok");
}

TEST(CString, KeysHashedContainers) {
    // Two separate objects with the same text must hash alike and compare equal, otherwise the
    // first two increments would land in different entries.
    std::unordered_map<CString, int> counts;
    counts[CString("a")] += 1;
    counts[CString("a")] += 1;
    counts[CString("b")] += 1;
    EXPECT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[CString("a")], 2);
    EXPECT_EQ(CString("view").View(), std::string_view("view"));
}

} // namespace
