#include "core/Helpers.h"

#include "resources/ResourceIds.h"

#include "ui/messagebox.h"
#include "win/files.h"
#include "win/resource.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

CString LoadResString(UINT id) {
    const auto text = LoadStringResource(AfxGetResourceHandle(), id);
    return text ? CString(*text) : CString();
}

CString IntToString(int value) {
    CString text;
    text.Format("%d", value);
    return text;
}

int StringToInt(LPCTSTR text) {
    if (!text) {
        return 0;
    }
    const long value = std::strtol(text, nullptr, 10);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

void ShowWarning(UINT captionId, UINT textId) {
    ShowWarningText(captionId, LoadResString(textId));
}

void ShowWarningText(UINT captionId, const CString& text) {
    MessageBox(nullptr, text, LoadResString(captionId), MB_OK | MB_ICONWARNING);
}

CString FileNotWrittenText(const CString& path, int reason) {
    CString text;
    text.Format(LoadResString(IDS_FILE_NOT_WRITTEN), static_cast<LPCTSTR>(path),
                static_cast<LPCTSTR>(ReasonText(reason)));
    return text;
}

CString ReasonText(int reason) {
    return reason == kNotRegularFile ? LoadResString(IDS_NOT_REGULAR_FILE) : CString(std::strerror(reason));
}

void ReportFileNotWritten(const CString& path, int reason) {
    ShowWarningText(IDS_PUBLISHING_HTML, FileNotWrittenText(path, reason));
}

BOOL AttachIfNotNull(LPDISPATCH object, COleDispatchDriver& proxy, BOOL autoRelease) {
    if (!object) {
        return FALSE;
    }
    proxy.AttachDispatch(object, autoRelease);
    return TRUE;
}

// Text is UTF-8 here: no byte of a multibyte character is below 0x80, so a '\' byte always stands
// for itself.
void NormalizePath(CString& path, BOOL dropBlanks) {
    std::string normal;
    normal.reserve(path.GetLength());
    for (const char* c = path; *c; ++c) {
        if (*c == '\\') {
            normal += '/';
        } else if (!(dropBlanks && *c == ' ')) {
            normal += *c;
        }
    }
    path = CString(std::string_view(normal));
}

CString TrimmedCopy(LPCTSTR text) {
    CString copy(text);
    copy.Trim();
    return copy;
}

std::uint64_t WideTextHash(const CString& text) {
    // FNV-1a, 64 bits, from an offset of its own, so that it does not follow the run's name table's
    // hash (a pair of texts that one of them takes for one is told apart by the other).
    std::uint64_t hash = 0x6c62272e07bb0142ull;
    for (int i = 0; i < text.GetLength(); ++i)
        hash = (hash ^ static_cast<unsigned char>(text[i])) * 1099511628211ull;
    return hash;
}

std::uint32_t TextHash(const CString& text) {
    std::uint32_t hash = 2166136261u;
    for (int i = 0; i < text.GetLength(); ++i)
        hash = (hash ^ static_cast<unsigned char>(text[i])) * 16777619u;
    return hash;
}
