// The language and character set of every page.
#pragma once

#include "afx/afx.h"

// One row of the language table: a primary language id, its HTML language code and charset.
struct LanguageCharset {
    int id;
    LPCTSTR code;
    LPCTSTR charset;
};

// The rows in the order they are searched (the first row of an id wins), ended by the row of id -1.
// Each charset is written as pages declare it, in a label browsers read ("koi8-r").
extern const LanguageCharset LanguageCharsetTable[45];

// The code and charset of the first row of the primary language id; FALSE, leaving both as they
// are, when no row has it.
BOOL FindLanguageCharset(int primaryLanguage, CString& code, CString& charset);

// The page language and charset of the system default language, looked up once and then kept for
// the life of the library; TRUE when there is a language, else FALSE with both texts empty.
BOOL GetPageLanguage(CString& language, CString& charset);

// The charset a page declares, which is the one its bytes are in: "UTF-8" when the system's code
// page is UTF-8; else the language's charset when it names the code page, and the code page's own
// charset when it does not. Empty when there is no language and the code page is ISO-8859-1: the
// head's fixed line declares that.
CString GetPageCharset();
