// Basic types, diagnostics and message-box codes of the class library.
#pragma once

#include "com/oleauto.h"

#include <cassert>
#include <cstdint>

#pragma GCC visibility push(default)

using BYTE = std::uint8_t;
using LONG = std::int32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using LPTSTR = char*;
using LPSTR = char*;
using LPCSTR = const char*;
using PUINT = UINT*;

// An opaque place in a collection; null before the first and after the last element.
struct AfxPositionTag;
using POSITION = AfxPositionTag*;

// Diagnostics. ASSERT checks only in debug builds; VERIFY always evaluates its argument.
#define ASSERT(f) assert(f)
#ifdef NDEBUG
#define VERIFY(f) ((void)(f))
#else
#define VERIFY(f) assert(f)
#endif
// Writes to stderr when the environment variable VHY_TRACE is set; otherwise does nothing.
void AfxTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
#define TRACE(...) AfxTrace(__VA_ARGS__)

// Message-box styles and answers.
constexpr UINT MB_OK = 0x00;
constexpr UINT MB_OKCANCEL = 0x01;
constexpr UINT MB_YESNOCANCEL = 0x03;
constexpr UINT MB_YESNO = 0x04;
constexpr UINT MB_TYPEMASK = 0x0F;
constexpr UINT MB_ICONSTOP = 0x10;
constexpr UINT MB_ICONERROR = MB_ICONSTOP;
constexpr UINT MB_ICONHAND = MB_ICONSTOP;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_ICONMASK = 0xF0;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Every message box of the class library goes through one replaceable function: it shows `text`
// with the style `type` (MB_ flags) and returns the answer (IDOK, IDYES ...). The default prints
// the text to stderr and answers IDOK. AfxSetMessageBoxHook installs a hook (null restores the
// default) and returns the previous one.
using AfxMessageBoxHook = int (*)(LPCTSTR text, UINT type);
AfxMessageBoxHook AfxSetMessageBoxHook(AfxMessageBoxHook hook);
int AfxShowMessageBox(LPCTSTR text, UINT type);

#pragma GCC visibility pop
