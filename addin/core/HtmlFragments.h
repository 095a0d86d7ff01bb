// The HTML fragments that all visible page text is built from: escaping, text and paragraphs,
// cells, rows and tables. Every fragment gives new text and writes nothing. ElementPublisher offers
// each under the same name as a static member.
#pragma once

#include "afx/afx.h"

#include <string>
#include <string_view>

namespace html {

// The one font face of the site's text.
inline constexpr char kFontFace[] = "Verdana, Arial, Helvetica, Geneva, sans-serif";

// ---- Escaping ----
// '<', '>' and '&' as entities, and a NUL as the replacement character of the page's code page
// (U+FFFD in UTF-8, '?' in a single-byte set); everything else unchanged.
CString EscapeHtml(const CString& text);
// The text with each NUL as EscapeHtml writes it, and nothing else changed: for text that is not
// markup (a contents record's label, which the viewer shows as it reads it).
CString WithoutNul(const CString& text);
// EscapeHtml, and "<BR>" after every newline.
CString EscapeWithBreaks(const CString& text);
// Every blank as "&nbsp;", every tab as four.
CString HardNbsp(const CString& text);
CString EscapeAndNbsp(const CString& text);
// The first blank of a run stays breakable; the rest of the run and tabs become hard spaces.
CString SoftNbsp(const CString& text);
// A value fit to stand between the quotation marks of an attribute: '&', '"', '<' and '>' as
// entities, a NUL as in EscapeHtml.
CString EscapeAttribute(const CString& text);
// A text of the string table, escaped with hard blanks.
CString LoadEscapedString(UINT id);
// The escaped name with hard blanks, or "Not Named" for an empty one.
CString NameOrNotNamed(const CString& name);

// ---- Text and paragraphs ----
CString FontText(const CString& text, const CString& face, int size);
CString Paragraph(const CString& text);
CString BoldText(const CString& text);
// Size 3 and bold, in a paragraph.
CString HeadingParagraph(const CString& text);
CString SmallBoldText(const CString& text);
CString SmallText(const CString& text);
CString LabelledTextBlock(const CString& label, const CString& text);
// Empty for an empty text.
CString DocumentationBlock(const CString& text);
// The page title: the stereotype (or the kind word), the name as given (already escaped) and the
// language in braces; a language of one blank leaves the braces out, an empty one reads "Analysis".
CString TitleText(const CString& name, const CString& stereotype, const CString& language, UINT kindWordId);

// ---- Cells, rows and tables ----
// The cell builders do not escape: they take escaped text or finished markup.
CString WrapCell(const CString& text);
CString WrapRow(const CString& text);
CString ValueCell(const CString& text);
CString EmptyCell();
CString LabelCell(const CString& text);
CString FourCellRow(const CString& label1, const CString& value1, const CString& label2,
                    const CString& value2);
CString LabelValueRow(const CString& label, const CString& value);
CString TableOpen();
CString TableClose();
CString WrapTable(const CString& rows);
CString YesNoText(BOOL flag);

// Link targets. The scheme of a URL ("https", lower case) as a browser reads it (blanks and
// control characters in front and tabs and line ends inside left out), or empty when the text has
// none (a site path, a drive letter "C:").
CString UrlScheme(const CString& href);
// Whether the text may stand as a link: a site path, or a URL of the schemes http, https, ftp,
// mailto and file. Any other scheme (javascript:, data:) is shown as text, never linked.
BOOL IsLinkable(const CString& href);
// Only site-relative paths are lower-cased: URLs and absolute paths keep their case. A "%XX"
// escape keeps its digits as they are.
CString SiteCase(const CString& href);
// A relative path of the site ('/' separators, made of model names) as an href that a browser and
// a web server read back to that path: in every segment each byte other than the unreserved
// characters (letters, digits, '-', '.', '_', '~') and the harmless "!$&'()*+,=:@" is written as
// "%XX" ('%', '?', '#', ';', blanks, quotes, control characters and every non-ASCII byte among
// them), and a first segment that holds a ':' gets "./" in front, so that it never reads as a URL
// scheme ("javascript:", "c:").
CString SiteHref(const CString& relativePath);
// The path a site href names, as a web server reads it: without its query and fragment, each
// "%XX" escape decoded.
std::string HrefPath(std::string_view href);

} // namespace html
