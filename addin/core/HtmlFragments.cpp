/*
 * Turns model text and finished markup into larger pieces of HTML by replacing single bytes and
 * joining strings. The escaping functions pass their text through ReplaceBytes with a small
 * byte-to-text rule; the paragraph, cell and table builders then wrap the result. Escaping has to
 * come first, and once only, because the later steps add '&' and '<' of their own that must
 * survive. The link functions at the end work on hrefs instead: they judge a scheme, settle the
 * case of letters, and write a site path as an href or read it back.
 */
#include "core/HtmlFragments.h"

#include "core/Helpers.h"
#include "resources/ResourceIds.h"
#include "win/locale.h"

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

namespace {
// The text with each byte that the table names replaced by its text.
template <class Replacement>
CString ReplaceBytes(const CString& text, Replacement replacement) {
    // The reserved length is only a start, since replacements are longer than the byte they stand
    // for. Inserted text is not looked at again, so the '&' of a new "&amp;" is not escaped a
    // second time within one pass.
    std::string result;
    result.reserve(text.GetLength());
    for (const char c : text.View()) {
        // A null answer keeps the byte. A returned text is appended before the next byte is asked
        // about, which NulStandIn relies on.
        if (const char* with = replacement(c))
            result += with;
        else
            result += c;
    }
    return CString(std::string_view(result));
}

// A NUL of the model's text as the page's code page writes the replacement character: U+FFFD in
// UTF-8, '?' in a single-byte set (as any character the set lacks). A NUL itself would end the
// text wherever it is read as a C string, and a browser drops it from the page unseen.
const char* NulStandIn() {
    // The string is static so that the pointer outlives the call. It is assigned anew at each
    // call, so use or copy one result before asking for the next.
    static std::string standIn;
    standIn = WideToCodePage("\xEF\xBF\xBD");
    return standIn.c_str();
}

// Markup characters as entities, and a NUL as its stand-in.
const char* MarkupEntity(char c) {
    // The double quote is left alone here, as it is harmless between tags; EscapeAttribute adds
    // it.
    switch (c) {
    case '\0':
        return NulStandIn();
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '&':
        return "&amp;";
    default:
        return nullptr;
    }
}

constexpr char kTabSpaces[] = "&nbsp;&nbsp;&nbsp;&nbsp;";
} // namespace

namespace html {

// ---- Escaping ----

CString EscapeHtml(const CString& text) {
    return ReplaceBytes(text, MarkupEntity);
}

CString WithoutNul(const CString& text) {
    // Text without a NUL, the usual case, is returned without being rebuilt.
    if (text.View().find('\0') == std::string_view::npos)
        return text;
    return ReplaceBytes(text, [](char c) { return c == '\0' ? NulStandIn() : nullptr; });
}

CString EscapeWithBreaks(const CString& text) {
    // The breaks go in after the escaping, or "<BR>" would itself become "&lt;BR&gt;". The newline
    // stays: "a<b\nc" gives "a&lt;b\n<BR>c".
    return ReplaceBytes(EscapeHtml(text), [](char c) { return c == '\n' ? "\n<BR>" : nullptr; });
}

// Meant for text, not for markup with attributes: the blank inside a tag such as "<font SIZE=2>"
// would be replaced too.
CString HardNbsp(const CString& text) {
    return ReplaceBytes(text, [](char c) { return c == ' ' ? "&nbsp;" : c == '\t' ? kTabSpaces : nullptr; });
}

CString EscapeAndNbsp(const CString& text) {
    // In the reverse order the '&' of each "&nbsp;" would be escaped. "A & B" gives
    // "A&nbsp;&amp;&nbsp;B".
    return HardNbsp(EscapeHtml(text));
}

CString SoftNbsp(const CString& text) {
    bool inRun = false;
    return ReplaceBytes(text, [&inRun](char c) -> const char* {
        // The previous state has to be read before this byte overwrites it. With two blanks, "a
        // b" gives "a &nbsp;b". A tab also counts as part of the run, so a blank right after a tab
        // is hard.
        const bool wasInRun = inRun;
        inRun = c == ' ' || c == '\t';
        if (c == '\t')
            return kTabSpaces;
        return c == ' ' && wasInRun ? "&nbsp;" : nullptr;
    });
}

CString EscapeAttribute(const CString& text) {
    return ReplaceBytes(text, [](char c) { return c == '"' ? "&quot;" : MarkupEntity(c); });
}

CString LoadEscapedString(UINT id) {
    return EscapeAndNbsp(LoadResString(id));
}

// Both branches give escaped text, so the result must not be escaped again.
CString NameOrNotNamed(const CString& name) {
    return name.IsEmpty() ? LoadEscapedString(IDS_NOT_NAMED) : EscapeAndNbsp(name);
}

// ---- Text and paragraphs ----

// Built by appending: pages hold this around nearly every cell, and formatting it cost more.
CString FontText(const CString& text, const CString& face, int size) {
    // Text and face are inserted as they are, so the text must already be escaped or be finished
    // markup.
    CString result = "<font FACE=\"";
    result += face;
    result += "\" SIZE=";
    result += std::to_string(size).c_str();
    result += ">";
    result += text;
    result += "</font>";
    return result;
}

CString Paragraph(const CString& text) {
    return "<p>" + text + "</p>";
}

CString BoldText(const CString& text) {
    return "<b>" + text + "</b>";
}

CString HeadingParagraph(const CString& text) {
    return Paragraph(FontText(BoldText(text), kFontFace, 3));
}

CString SmallBoldText(const CString& text) {
    return FontText(BoldText(text), kFontFace, 2);
}

CString SmallText(const CString& text) {
    return FontText(text, kFontFace, 2);
}

CString LabelledTextBlock(const CString& label, const CString& text) {
    // Label and text are escaped here, so callers pass them raw. SoftNbsp can run over the
    // inserted "<BR>" because that tag holds no blank.
    return SmallBoldText(EscapeAndNbsp(label)) + "<BR>" + SmallText(SoftNbsp(EscapeWithBreaks(text))) +
           "<BR><BR>";
}

CString DocumentationBlock(const CString& text) {
    return text.IsEmpty() ? CString() : LabelledTextBlock(LoadResString(IDS_DOCUMENTATION), text);
}

CString TitleText(const CString& name, const CString& stereotype, const CString& language, UINT kindWordId) {
    // With no stereotype, a kind word "Class", the name "Order" and an empty language, the title
    // is "Class&nbsp;Order&nbsp;{Analysis}". Only the name is taken as already escaped.
    const CString word = stereotype.IsEmpty() ? LoadResString(kindWordId) : stereotype;
    CString title = EscapeAndNbsp(word + " ") + name;
    if (language != " ")
        title += EscapeAndNbsp(" {" + (language.IsEmpty() ? LoadResString(IDS_ANALYSIS) : language) + "}");
    return title;
}

// ---- Cells, rows and tables ----

CString WrapCell(const CString& text) {
    return "<TD>" + text + "</TD>";
}

CString WrapRow(const CString& text) {
    return "<TR>" + text + "</TR>";
}

CString ValueCell(const CString& text) {
    // EmptyCell calls back into this function with "&nbsp;", which is not empty, so the mutual
    // call ends after one turn.
    return text.IsEmpty() ? EmptyCell() : WrapCell(SmallText(text));
}

CString EmptyCell() {
    return ValueCell("&nbsp;");
}

CString LabelCell(const CString& text) {
    return WrapCell(SmallText(BoldText(text)));
}

CString FourCellRow(const CString& label1, const CString& value1, const CString& label2,
                    const CString& value2) {
    return WrapRow(LabelCell(label1) + ValueCell(value1) + LabelCell(label2) + ValueCell(value2));
}

CString LabelValueRow(const CString& label, const CString& value) {
    // The two empty cells keep the row at four columns, in line with the rows of FourCellRow.
    return WrapRow(LabelCell(label) + ValueCell(value) + EmptyCell() + EmptyCell());
}

CString TableOpen() {
    return "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=3>";
}

CString TableClose() {
    return "</TABLE><BR>";
}

CString WrapTable(const CString& rows) {
    return TableOpen() + rows + TableClose();
}

CString YesNoText(BOOL flag) {
    return LoadResString(flag ? IDS_YES : IDS_NO);
}

CString UrlScheme(const CString& href) {
    std::string text;
    for (const char c : href.View()) {
        // Bytes from 0x80 up would be negative as a signed char and pass the test for leading
        // blanks, hence the unsigned value.
        const unsigned char byte = static_cast<unsigned char>(c);
        // Blanks are dropped only in front. One further on stays in the text and fails the
        // character test below, so "my page:1" has no scheme.
        if ((text.empty() && byte <= ' ') || c == '\t' || c == '\n' || c == '\r')
            continue;
        text += c;
    }
    const std::size_t colon = text.find(':');
    // A scheme is a letter, then letters, digits, '+', '-' and '.'; one letter is a drive.
    if (colon == std::string::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return CString();
    // A slash before the colon ends up here: "a/b:c" is a path and gives an empty scheme.
    for (std::size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return CString();
    }
    CString scheme(text.substr(0, colon).c_str());
    scheme.MakeLower();
    return scheme;
}

BOOL IsLinkable(const CString& href) {
    const CString scheme = UrlScheme(href);
    // The empty entry lets through whatever UrlScheme finds no scheme in, drive paths included.
    // The rest can be compared exactly because the scheme comes back in lower case.
    for (const char* allowed : {"", "http", "https", "ftp", "mailto", "file"}) {
        if (scheme == allowed)
            return TRUE;
    }
    return FALSE;
}

CString SiteCase(const CString& href) {
    const std::string_view text = href.View();
    const bool absolute = !text.empty() && (text[0] == '/' || text[0] == '\\');
    // Drives need their own test, as UrlScheme answers empty for a single letter.
    const bool drive = text.size() >= 2 && text[1] == ':';
    if (absolute || drive || !UrlScheme(href).IsEmpty())
        return href;
    std::string lower(text);
    // Stepping over a whole escape keeps its digits: "Docs/My%2FPage.HTM" becomes
    // "docs/my%2Fpage.htm". Only A to Z change, so bytes of other characters stay intact.
    for (std::size_t i = 0; i < lower.size(); ++i) {
        if (lower[i] == '%' && i + 2 < lower.size() &&
            std::isxdigit(static_cast<unsigned char>(lower[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(lower[i + 2])))
            i += 2;
        else if (lower[i] >= 'A' && lower[i] <= 'Z')
            lower[i] = static_cast<char>(lower[i] - 'A' + 'a');
    }
    return CString(std::string_view(lower));
}

CString SiteHref(const CString& relativePath) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::string_view path = relativePath.View();
    std::string href;
    href.reserve(path.size() + 8);
    bool firstSegment = true, colonInFirst = false;
    for (const char c : path) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '/') {
            firstSegment = false;
            href += c;
        } else if (std::isalnum(byte) && byte < 0x80) {
            // The limit of 0x80 keeps out bytes that a locale may count as letters.
            href += c;
        } else if (std::strchr("-._~!$&'()*+,=:@", c) != nullptr && c != '\0') {
            // The test for NUL above is needed because strchr also finds the terminator of its
            // list. A colon matters only before the first slash.
            colonInFirst = colonInFirst || (firstSegment && c == ':');
            href += c;
        } else {
            // The high half of the byte comes first: a blank, 0x20, becomes "%20", so "A
            // b/c#1.htm" becomes "A%20b/c%231.htm".
            href += '%';
            href += kHex[byte >> 4];
            href += kHex[byte & 0x0F];
        }
    }
    if (colonInFirst)
        href.insert(0, "./");
    return CString(std::string_view(href));
}

std::string HrefPath(std::string_view href) {
    std::string path;
    // Only a literal '?' or '#' ends the path; an escaped one is decoded into it, so "a%3Fb.htm?x"
    // names "a?b.htm". An incomplete escape such as the end of "50%" is copied as it stands.
    for (std::size_t i = 0; i < href.size() && href[i] != '?' && href[i] != '#'; ++i) {
        if (href[i] == '%' && i + 2 < href.size() && std::isxdigit(static_cast<unsigned char>(href[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(href[i + 2]))) {
            // Both digits were checked, so stoi cannot throw. Decoded text is not decoded again:
            // "%2541" gives "%41".
            path += static_cast<char>(std::stoi(std::string(href.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            path += href[i];
        }
    }
    return path;
}

} // namespace html
