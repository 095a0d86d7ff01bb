// CString: a byte string with the class library's members.
//
// Indexes and lengths are ints counted in bytes; text passes through untouched (UTF-8 included).
// Out-of-range arguments are clamped as the class library clamps them (see each member).
#pragma once

#include "afx/afxdefs.h"

#include <cstdarg>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#pragma GCC visibility push(default)

class CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(const char* text); // null gives an empty string
    CString(const char* text, int length);
    explicit CString(char ch, int repeat = 1);
    explicit CString(std::string_view text) : m_str(text) {}
    ~CString() = default;

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const char* text);
    CString& operator=(char ch);

    // Length and access.
    int GetLength() const { return static_cast<int>(m_str.size()); }
    // The characters the buffer has room for without growing.
    int GetAllocLength() const { return static_cast<int>(m_str.capacity()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    // index == GetLength() gives the terminating zero. Inline: loops over the characters of a
    // text call it once a character.
    char GetAt(int index) const {
        ASSERT(index >= 0 && index <= GetLength());
        return index >= 0 && index <= GetLength() ? m_str.c_str()[index] : 0;
    }
    void SetAt(int index, char ch);
    char operator[](int index) const { return GetAt(index); }
    operator LPCTSTR() const { return m_str.c_str(); }
    LPCTSTR GetString() const { return m_str.c_str(); }
    std::string_view View() const { return m_str; }

    // Direct access: GetBuffer gives room for at least minLength bytes plus a zero; ReleaseBuffer
    // ends the string at newLength, or at the first zero when newLength is -1.
    LPTSTR GetBuffer(int minLength = 0);
    LPTSTR GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

    // Concatenation.
    CString& operator+=(const CString& text);
    CString& operator+=(const char* text);
    CString& operator+=(char ch);
    CString& Append(const char* text) { return *this += text; }
    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, const char* b);
    friend CString operator+(const char* a, const CString& b);
    friend CString operator+(const CString& a, char b);
    friend CString operator+(char a, const CString& b);

    // Comparison: Compare is byte-wise, CompareNoCase ignores ASCII case; both answer <0, 0 or >0.
    int Compare(const char* text) const;
    int CompareNoCase(const char* text) const;
    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
    friend auto operator<=>(const CString& a, const CString& b) { return a.m_str <=> b.m_str; }
    friend auto operator<=>(const CString& a, const char* b) { return a.Compare(b) <=> 0; }

    // printf-style formatting of any length. Pass a CString argument as (LPCTSTR)s.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    void AppendFormatV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

    // Case (ASCII letters only) and order.
    CString& MakeLower();
    CString& MakeUpper();
    CString& MakeReverse();

    // Searching: -1 when not found, or when start is negative or past the end.
    int Find(char ch, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(const char* charSet) const;

    // Extraction. Mid clamps first to [0, length] and count to what is left; Left and Right give
    // the whole string for counts at or above the length and an empty one for negative counts.
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString SpanIncluding(const char* charSet) const;
    CString SpanExcluding(const char* charSet) const;

    // Editing. Replace and Remove return how many were replaced or removed; Insert and Delete
    // return the new length (the index is clamped to the string).
    int Replace(char oldCh, char newCh);
    int Replace(const char* oldText, const char* newText);
    int Remove(char ch);
    int Insert(int index, char ch);
    int Insert(int index, const char* text);
    int Delete(int index, int count = 1);

    // Trimming: white space, one character, or any character of a set.
    CString& TrimLeft();
    CString& TrimLeft(char target);
    CString& TrimLeft(const char* targets);
    CString& TrimRight();
    CString& TrimRight(char target);
    CString& TrimRight(const char* targets);
    CString& Trim() { return TrimRight().TrimLeft(); }
    CString& Trim(char target) { return TrimRight(target).TrimLeft(target); }
    CString& Trim(const char* targets) { return TrimRight(targets).TrimLeft(targets); }

private:
    template <class Pred>
    CString& TrimLeftIf(Pred pred);
    template <class Pred>
    CString& TrimRightIf(Pred pred);

    std::string m_str;
};

std::ostream& operator<<(std::ostream& out, const CString& text);

template <>
struct std::hash<CString> {
    std::size_t operator()(const CString& text) const noexcept {
        return std::hash<std::string_view>()(text.View());
    }
};

#pragma GCC visibility pop
