// The system's locale: its default language, taken from the environment's locale, and its code
// page, the character set of the "ANSI" text that the class library and the add-in hold.
//
// Automation's wide text is UTF-8 here. In the code page UTF-8 it passes through untouched; in a
// single-byte code page it is converted as the system converts it, a character the code page lacks
// becoming '?'.
#pragma once

#include "com/oleauto.h"

#include <string>
#include <string_view>

using LANGID = WORD;

// The primary language part of a language id (its low ten bits).
constexpr WORD PRIMARYLANGID(LANGID id) {
    return static_cast<WORD>(id & 0x3FF);
}

// A language id that names no language: what the "C" and "POSIX" locales, an unset locale and
// a language without an id here give.
constexpr LANGID LANG_INVARIANT = 0x7F;

// The language of the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty, as a
// primary language id (sublanguage 0). The locale's language is the part before any '_', '.',
// '@' or '-', in any case.
LANGID GetSystemDefaultLangID();

// Code pages: CP_ACP names the system's own in the conversions below.
constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;

// The system's code page: UTF-8, unless the first of LC_ALL, LC_CTYPE and LANG that is set and not
// empty names a single-byte character set known here as its codeset (the part after '.' and before
// any '@': "de_DE.ISO-8859-15", "ru_RU.KOI8-R", "pl_PL.CP1250"); then that set's code page. The
// known sets: ISO-8859-1 to -16, KOI8-R, KOI8-U and windows-1250 to -1258.
UINT GetACP();

// The name under which a page declares the code page's text ("UTF-8", "iso-8859-15", "koi8-r",
// "windows-1250"); empty for a code page not known here.
std::string CodePageCharset(UINT codePage);
// The code page of a character set's name, however it is spelled ("ISO_8859-2", "koi-8-r",
// "cp1251", "utf8"); 0 for a name not known here.
UINT CharsetCodePage(std::string_view charset);

// Wide (UTF-8) text in the code page: a letter that the code page writes as a base letter and
// combining marks (windows-1258, windows-1255) is written so; each character the code page lacks,
// and each byte of a malformed sequence, becomes '?'. In UTF-8 the text is copied as it is.
std::string WideToCodePage(std::string_view wide, UINT codePage = CP_ACP);
// Text of the code page as wide (UTF-8) text; a byte the code page leaves undefined becomes
// U+FFFD. In UTF-8 the text is copied as it is.
std::string CodePageToWide(std::string_view text, UINT codePage = CP_ACP);

// The text with the case of every letter folded, as a file system that ignores case compares
// names: two names it takes for one fold to the same text (A and a with diaeresis; capital, medial
// and final sigma; Cyrillic capitals and small letters). Text of a single-byte code page is read
// in it, and the folded text is wide (UTF-8): it serves to compare names, not to write them. ASCII
// text stays ASCII with its capitals made small; a byte of malformed UTF-8 is kept as it is.
std::string FoldedCase(std::string_view text, UINT codePage = CP_ACP);
