// CTime and CTimeSpan.
#include "afx/afxtime.h"

#include <cstdio>

// Walks the format once, replacing each code with its field. Null counts as an empty format. A
// span of 93784 seconds (1 day, 2 h, 3 min, 4 s) under "%D %H:%M:%S" gives "1 02:03:04".
CString CTimeSpan::Format(LPCTSTR format) const {
    CString text;
    for (const char* p = format ? format : ""; *p; ++p) {
        // The test of p[1] copies a '%' that ends the format as it is; stepping on to the
        // terminating zero would let the loop run past it.
        if (*p != '%' || !p[1]) {
            text += *p;
            continue;
        }
        switch (*++p) {
        case 'D':
            text.AppendFormat("%lld", static_cast<long long>(GetDays()));
            break;
        case 'H':
            text.AppendFormat("%02d", static_cast<int>(GetHours()));
            break;
        case 'M':
            text.AppendFormat("%02d", static_cast<int>(GetMinutes()));
            break;
        case 'S':
            text.AppendFormat("%02d", static_cast<int>(GetSeconds()));
            break;
        // Only the percent sign is dropped here: "%%" gives "%" and "%x" gives "x".
        default:
            text += *p;
            break;
        }
    }
    return text;
}

CTime::CTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // A negative value makes mktime work out itself whether daylight saving time applies on that
    // date. It also carries fields out of range: month 13 becomes January of the next year.
    parts.tm_isdst = -1;
    m_time = std::mktime(&parts);
}

CTime CTime::GetCurrentTime() {
    return CTime(std::time(nullptr));
}

std::tm CTime::Local() const {
    std::tm parts{};
    localtime_r(&m_time, &parts);
    return parts;
}

int CTime::GetYear() const {
    return Local().tm_year + 1900;
}
int CTime::GetMonth() const {
    return Local().tm_mon + 1;
}
int CTime::GetDay() const {
    return Local().tm_mday;
}
int CTime::GetHour() const {
    return Local().tm_hour;
}
int CTime::GetMinute() const {
    return Local().tm_min;
}
int CTime::GetSecond() const {
    return Local().tm_sec;
}
int CTime::GetDayOfWeek() const {
    return Local().tm_wday + 1;
}

namespace {

CString FormatParts(LPCTSTR format, const std::tm& parts) {
    if (!format || !*format)
        return CString();
    // strftime gives 0 both for an empty result and for a too small buffer: grow a few times.
    for (std::size_t size = 128; size <= 65536; size *= 4) {
        CString text;
        // The sizes tried are 128, 512, 2048, 8192 and 32768. A format whose result is truly empty
        // goes through all five and ends as the empty string below.
        std::size_t n = std::strftime(text.GetBuffer(static_cast<int>(size)), size, format, &parts);
        text.ReleaseBuffer(static_cast<int>(n));
        if (n > 0)
            return text;
    }
    return CString();
}

} // namespace

CString CTime::Format(LPCTSTR format) const {
    return FormatParts(format, Local());
}

CString CTime::FormatGmt(LPCTSTR format) const {
    std::tm parts{};
    gmtime_r(&m_time, &parts);
    return FormatParts(format, parts);
}
