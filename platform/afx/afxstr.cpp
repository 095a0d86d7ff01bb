// CString.
#include "afx/afxstr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace {

// Only the ASCII letters change, whatever the locale; other bytes, such as those of UTF-8
// sequences, are returned as they are.
char ToLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char ToUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
bool IsSpace(char c) {
    // The range from '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage
    // return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool InSet(const char* set, char c) {
    // strchr also finds the terminating zero, so without the first test a zero byte would count as
    // a member of every set.
    return c != 0 && std::strchr(set, c) != nullptr;
}

} // namespace

CString::CString(const char* text) : m_str(text ? text : "") {}

CString::CString(const char* text, int length) {
    // Exactly length bytes are copied, including zero bytes, so the text must be at least that
    // long. Null text or a length of 0 or less gives an empty string.
    if (text && length > 0)
        m_str.assign(text, static_cast<std::size_t>(length));
}

CString::CString(char ch, int repeat) {
    if (repeat > 0)
        m_str.assign(static_cast<std::size_t>(repeat), ch);
}

CString& CString::operator=(const char* text) {
    m_str = text ? text : "";
    return *this;
}

CString& CString::operator=(char ch) {
    m_str.assign(1, ch);
    return *this;
}

void CString::SetAt(int index, char ch) {
    ASSERT(index >= 0 && index < GetLength());
    if (index >= 0 && index < GetLength())
        m_str[static_cast<std::size_t>(index)] = ch;
}

LPTSTR CString::GetBuffer(int minLength) {
    // Growing pads the text with zero bytes, and GetLength reports the padded length until
    // ReleaseBuffer cuts it. A smaller minLength never shortens the text.
    if (minLength > GetLength())
        m_str.resize(static_cast<std::size_t>(minLength));
    return m_str.data();
}

LPTSTR CString::GetBufferSetLength(int length) {
    m_str.resize(static_cast<std::size_t>(std::max(length, 0)));
    return m_str.data();
}

void CString::ReleaseBuffer(int newLength) {
    // A negative length means measuring up to the first zero byte. After GetBuffer(260) and
    // writing "abc" with its terminator, the length becomes 3.
    if (newLength < 0)
        newLength = static_cast<int>(std::strlen(m_str.c_str()));
    // The minimum means that this call can only shorten the string.
    m_str.resize(static_cast<std::size_t>(std::min(newLength, GetLength())));
}

CString& CString::operator+=(const CString& text) {
    m_str += text.m_str;
    return *this;
}

CString& CString::operator+=(const char* text) {
    if (text)
        m_str += text;
    return *this;
}

CString& CString::operator+=(char ch) {
    m_str += ch;
    return *this;
}

CString operator+(const CString& a, const CString& b) {
    return CString(a) += b;
}
CString operator+(const CString& a, const char* b) {
    return CString(a) += b;
}
CString operator+(const char* a, const CString& b) {
    return CString(a) += b;
}
CString operator+(const CString& a, char b) {
    return CString(a) += b;
}
CString operator+(char a, const CString& b) {
    return CString(a) += b;
}

int CString::Compare(const char* text) const {
    // The comparison ends at the first zero byte, and null compares as an empty text.
    return std::strcmp(m_str.c_str(), text ? text : "");
}

int CString::CompareNoCase(const char* text) const {
    const char* a = m_str.c_str();
    const char* b = text ? text : "";
    for (;; ++a, ++b) {
        // Comparing as unsigned places bytes above 127 after ASCII. "Abc" against "abD" differs
        // first at 'c' and 'd', giving 99 - 100 = -1.
        auto ca = static_cast<unsigned char>(ToLower(*a));
        auto cb = static_cast<unsigned char>(ToLower(*b));
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    AppendFormatV(format, args);
    va_end(args);
}

void CString::FormatV(const char* format, va_list args) {
    // Formats aside first: an argument may be this string's own text.
    CString text;
    text.AppendFormatV(format, args);
    m_str.swap(text.m_str);
}

void CString::AppendFormatV(const char* format, va_list args) {
    // Most texts fit the buffer and are formatted once; a longer one is formatted again at its length.
    char buffer[512];
    va_list again;
    // The first vsnprintf uses up args, so the second pass needs a copy taken beforehand.
    va_copy(again, args);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    // vsnprintf returns the length needed without the terminator: 511 still fits the buffer, while
    // 512 takes the second pass. An error or an empty result appends nothing.
    if (length > 0 && static_cast<std::size_t>(length) < sizeof buffer) {
        m_str.append(buffer, static_cast<std::size_t>(length));
    } else if (length > 0) {
        const std::size_t old = m_str.size();
        m_str.resize(old + static_cast<std::size_t>(length));
        std::vsnprintf(m_str.data() + old, static_cast<std::size_t>(length) + 1, format, again);
    }
    va_end(again);
}

CString& CString::MakeLower() {
    std::transform(m_str.begin(), m_str.end(), m_str.begin(), ToLower);
    return *this;
}

CString& CString::MakeUpper() {
    std::transform(m_str.begin(), m_str.end(), m_str.begin(), ToUpper);
    return *this;
}

CString& CString::MakeReverse() {
    std::reverse(m_str.begin(), m_str.end());
    return *this;
}

int CString::Find(char ch, int start) const {
    if (start < 0 || start >= GetLength())
        return -1;
    std::size_t at = m_str.find(ch, static_cast<std::size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const char* sub, int start) const {
    // Unlike the character search, this accepts a start equal to the length, where an empty text
    // can still be found: Find("", 3) on "abc" gives 3.
    if (!sub || start < 0 || start > GetLength())
        return -1;
    std::size_t at = m_str.find(sub, static_cast<std::size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char ch) const {
    std::size_t at = m_str.rfind(ch);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::FindOneOf(const char* charSet) const {
    std::size_t at = m_str.find_first_of(charSet ? charSet : "");
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

CString CString::Mid(int first) const {
    // A negative first counts as 0, so the whole string is returned. A first beyond the end makes
    // the count negative, which the other overload turns into 0.
    return Mid(first, GetLength() - std::max(first, 0));
}

CString CString::Mid(int first, int count) const {
    int length = GetLength();
    // first is clamped before count because the room left depends on it. On "hello", Mid(3, 10)
    // reduces count to 2 and gives "lo".
    first = std::clamp(first, 0, length);
    count = std::clamp(count, 0, length - first);
    return CString(m_str.data() + first, count);
}

CString CString::Left(int count) const {
    return CString(m_str.data(), std::clamp(count, 0, GetLength()));
}

CString CString::Right(int count) const {
    count = std::clamp(count, 0, GetLength());
    return CString(m_str.data() + GetLength() - count, count);
}

CString CString::SpanIncluding(const char* charSet) const {
    // A null set yields an empty string here, whereas SpanExcluding then returns the text up to
    // its first zero byte.
    return Left(static_cast<int>(std::strspn(m_str.c_str(), charSet ? charSet : "")));
}

CString CString::SpanExcluding(const char* charSet) const {
    return Left(static_cast<int>(std::strcspn(m_str.c_str(), charSet ? charSet : "")));
}

int CString::Replace(char oldCh, char newCh) {
    if (oldCh == newCh)
        return 0;
    int count = 0;
    for (char& c : m_str)
        if (c == oldCh) {
            c = newCh;
            ++count;
        }
    return count;
}

int CString::Replace(const char* oldText, const char* newText) {
    std::size_t oldLength = oldText ? std::strlen(oldText) : 0;
    // An empty search text would match everywhere without moving forward, and the loop below would
    // never end.
    if (oldLength == 0)
        return 0;
    std::string_view replacement = newText ? newText : "";
    std::string result;
    int count = 0;
    std::size_t from = 0;
    for (std::size_t at; (at = m_str.find(oldText, from, oldLength)) != std::string::npos;
         from = at + oldLength) {
        // The result is built aside, so inserted text is not searched again and both arguments may
        // point into this string. Replacing "aa" by "a" in "aaa" matches once at 0, then the
        // remaining "a" is appended, giving "aa".
        result.append(m_str, from, at - from).append(replacement);
        ++count;
    }
    if (count > 0) {
        result.append(m_str, from);
        m_str.swap(result);
    }
    return count;
}

int CString::Remove(char ch) {
    // std::remove moves the kept characters to the front and returns their end; the length of the
    // leftover tail is the number removed.
    auto end = std::remove(m_str.begin(), m_str.end(), ch);
    int count = static_cast<int>(m_str.end() - end);
    m_str.erase(end, m_str.end());
    return count;
}

int CString::Insert(int index, char ch) {
    return Insert(index, CString(ch).GetString());
}

int CString::Insert(int index, const char* text) {
    // A negative index inserts at the front and one beyond the end appends. Null text changes
    // nothing.
    m_str.insert(static_cast<std::size_t>(std::clamp(index, 0, GetLength())), text ? text : "");
    return GetLength();
}

int CString::Delete(int index, int count) {
    index = std::max(index, 0);
    // An index beyond the end makes the room negative, so nothing is erased. On "hello", Delete(3,
    // 10) is cut to 2 characters and leaves "hel".
    count = std::min(std::max(count, 0), GetLength() - index);
    if (count > 0)
        m_str.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
    return GetLength();
}

template <class Pred>
CString& CString::TrimLeftIf(Pred pred) {
    m_str.erase(m_str.begin(), std::find_if_not(m_str.begin(), m_str.end(), pred));
    return *this;
}

template <class Pred>
CString& CString::TrimRightIf(Pred pred) {
    // The search runs from the back, and base() turns its result into the position just after the
    // last kept character. When every character matches, that is the beginning and the string
    // becomes empty.
    m_str.erase(std::find_if_not(m_str.rbegin(), m_str.rend(), pred).base(), m_str.end());
    return *this;
}

CString& CString::TrimLeft() {
    return TrimLeftIf(IsSpace);
}
CString& CString::TrimLeft(char target) {
    return TrimLeftIf([target](char c) { return c == target; });
}
CString& CString::TrimLeft(const char* targets) {
    // Null is tested before InSet because strchr must not be given a null set; a null set trims
    // nothing.
    return TrimLeftIf([targets](char c) { return targets && InSet(targets, c); });
}
CString& CString::TrimRight() {
    return TrimRightIf(IsSpace);
}
CString& CString::TrimRight(char target) {
    return TrimRightIf([target](char c) { return c == target; });
}
CString& CString::TrimRight(const char* targets) {
    return TrimRightIf([targets](char c) { return targets && InSet(targets, c); });
}

std::ostream& operator<<(std::ostream& out, const CString& text) {
    return out << text.View();
}
