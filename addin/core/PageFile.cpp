#include "core/PageFile.h"

#include <cstdlib>

#include "core/Helpers.h"
#include "core/RunContext.h"
#include "resources/ResourceIds.h"
#include "win/files.h"

namespace {
constexpr UINT kGrowBytes = 51200;

// A replaced file is written beside its final name first, so that a failed write leaves the
// former file as it was.
CString PendingPathOf(const CString& path) {
    return path + ".writing";
}
} // namespace

CPageFile::CPageFile() : CMemFile(kGrowBytes) {}

CPageFile::~CPageFile() {
    try {
        Close();
    } catch (CException* e) {
        e->Delete();
    }
}

BOOL CPageFile::Open(LPCTSTR path, UINT openFlags, CFileException* error) {
    Close();
    m_path = path;
    m_openFlags = openFlags;
    m_error = error;
    return TRUE;
}

void CPageFile::Close() {
    if (m_path.IsEmpty())
        return;
    const UINT length = static_cast<UINT>(GetLength());
    BYTE* bytes = Detach(); // the memory file is empty from here on, whatever the outcome
    const BOOL written = WriteOut(bytes, length);
    std::free(bytes);
    Reset();
    if (!written) {
        ShowWarning(IDS_PUBLISHING_HTML, IDS_SHARING_VIOLATION);
        if (RunContext* run = GetMainDialog())
            run->StopPublishing();
    }
}

void CPageFile::Reset() {
    m_error = nullptr;
    m_path.Empty();
    m_openFlags = 0;
    m_append = FALSE;
}

BOOL CPageFile::WriteOut(const BYTE* bytes, UINT length) {
    const BOOL inPlace =
        m_append || (m_openFlags & CFile::modeNoTruncate) != 0 || (m_openFlags & CFile::modeCreate) == 0;
    return inPlace ? AppendToFile(bytes, length) : ReplaceFile(bytes, length);
}

BOOL CPageFile::ReplaceFile(const BYTE* bytes, UINT length) {
    const CString pending = PendingPathOf(m_path);
    CFile file;
    if (!file.Open(pending, m_openFlags, m_error))
        return FALSE;
    try {
        file.Write(bytes, length);
        file.Close();
    } catch (CFileException* e) {
        e->Delete();
        file.Abort();
        RemoveFile(pending);
        return FALSE;
    }
    if (!RenameFile(pending, m_path)) {
        RemoveFile(pending);
        return FALSE;
    }
    return TRUE;
}

BOOL CPageFile::AppendToFile(const BYTE* bytes, UINT length) {
    CFile file;
    if (!file.Open(m_path, m_openFlags, m_error))
        return FALSE;
    ULONGLONG before = 0;
    try {
        before = file.GetLength();
        if (m_append)
            file.SeekToEnd();
        file.Write(bytes, length);
        file.Close();
        return TRUE;
    } catch (CFileException* e) {
        e->Delete();
    }
    try {
        file.SetLength(before); // the file ends where it ended before
    } catch (CFileException* e) {
        e->Delete();
    }
    file.Abort();
    return FALSE;
}
