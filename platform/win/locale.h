// The system default language, taken from the environment's locale.
#pragma once

#include "com/oleauto.h"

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
