// Exceptions of the class library.
#include "afx/afxexcept.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

// Builds and throws the library's exceptions and turns them into messages for the user. The
// AfxThrow functions allocate the exception and throw the pointer, so the handler that catches it
// has to dispose of it with Delete. ReportError asks GetErrorMessage for the text and passes it to
// the message-box hook. The GetErrorMessage versions choose their text by exception kind and
// finish in this function, which bounds the copy and reports whether there was any text.
BOOL CException::CopyMessage(const CString& text, LPTSTR buffer, UINT maxChars) {
    if (!buffer || maxChars == 0)
        return FALSE;
    // One place is kept for the closing zero: with maxChars 4, "Out of memory." is cut to "Out".
    std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(text.GetLength()), maxChars - 1);
    std::memcpy(buffer, text.GetString(), length);
    buffer[length] = 0;
    // Tells whether there was a text, not whether all of it fitted.
    return !text.IsEmpty();
}

BOOL CException::GetErrorMessage(LPTSTR buffer, UINT maxChars, PUINT helpContext) const {
    if (helpContext)
        *helpContext = 0;
    // Copying an empty text leaves the buffer as a valid empty string; a null or zero-sized buffer
    // is not touched.
    CopyMessage(CString(), buffer, maxChars);
    return FALSE;
}

int CException::ReportError(UINT type, UINT) {
    char message[512];
    // A FALSE answer means there is no text to show, so the fixed sentence takes its place.
    if (!GetErrorMessage(message, sizeof message))
        std::strcpy(message, "No error message is available.");
    return AfxShowMessageBox(message, type);
}

void CException::Delete() {
    // The object must have come from new, as the AfxThrow functions make it, and may not be used
    // afterwards.
    delete this;
}

// ---- CMemoryException

BOOL CMemoryException::GetErrorMessage(LPTSTR buffer, UINT maxChars, PUINT helpContext) const {
    if (helpContext)
        *helpContext = 0;
    return CopyMessage("Out of memory.", buffer, maxChars);
}

// ---- CFileException

namespace {

struct CauseRow {
    int cause;
    const char* format; // %s stands for the file name
};

// Each format takes at most one %s, since the file name is the single argument supplied.
constexpr CauseRow kCauseTexts[] = {
    {CFileException::none, "No error occurred."},
    {CFileException::genericException, "An unexpected error occurred while accessing %s."},
    {CFileException::fileNotFound, "%s was not found."},
    {CFileException::badPath, "%s contains an invalid path."},
    {CFileException::tooManyOpenFiles, "%s could not be opened because there are too many open files."},
    {CFileException::accessDenied, "Access to %s was denied."},
    {CFileException::invalidFile, "An unsupported operation was attempted."},
    {CFileException::removeCurrentDir, "%s could not be removed because it is the current directory."},
    {CFileException::directoryFull, "%s could not be created because the directory is full."},
    {CFileException::badSeek, "Seek failed on %s"},
    {CFileException::hardIO, "A hardware I/O error was reported while accessing %s."},
    {CFileException::sharingViolation, "A sharing violation occurred while accessing %s."},
    {CFileException::lockViolation, "A locking violation occurred while accessing %s."},
    {CFileException::diskFull, "Disk full while accessing %s."},
    {CFileException::endOfFile, "An attempt was made to access %s past its end."},
};

struct ErrnoRow {
    int err;
    int cause;
};

// Several error numbers share a cause: ENOSPC, EDQUOT and EFBIG become diskFull. A number not
// listed becomes genericException.
constexpr ErrnoRow kErrnoCauses[] = {
    {ENOENT, CFileException::fileNotFound},      {ENOTDIR, CFileException::badPath},
    {ENAMETOOLONG, CFileException::badPath},     {ELOOP, CFileException::badPath},
    {EINVAL, CFileException::badPath},           {EMFILE, CFileException::tooManyOpenFiles},
    {ENFILE, CFileException::tooManyOpenFiles},  {EACCES, CFileException::accessDenied},
    {EPERM, CFileException::accessDenied},       {EISDIR, CFileException::accessDenied},
    {EROFS, CFileException::accessDenied},       {EEXIST, CFileException::accessDenied},
    {EBADF, CFileException::invalidFile},        {EBUSY, CFileException::sharingViolation},
    {ETXTBSY, CFileException::sharingViolation}, {ENOLCK, CFileException::lockViolation},
    {ESPIPE, CFileException::badSeek},           {EIO, CFileException::hardIO},
    {ENOSPC, CFileException::diskFull},          {EDQUOT, CFileException::diskFull},
    {EFBIG, CFileException::diskFull},
};

} // namespace

CFileException::CFileException(int cause, LONG osError, LPCTSTR fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

int CFileException::OsErrorToException(LONG osError) {
    for (const ErrnoRow& row : kErrnoCauses)
        if (row.err == osError)
            return row.cause;
    return genericException;
}

BOOL CFileException::GetErrorMessage(LPTSTR buffer, UINT maxChars, PUINT helpContext) const {
    if (helpContext)
        *helpContext = 0;
    // genericException is used as an index here, so its row must stay at that position in the
    // table. The text remains in use when no row matches m_cause.
    const char* format = kCauseTexts[genericException].format;
    for (const CauseRow& row : kCauseTexts)
        if (row.cause == m_cause)
            format = row.format;
    CString text;
    // Without a file name, fileNotFound reads "an unnamed file was not found."
    text.Format(format, m_strFileName.IsEmpty() ? "an unnamed file" : m_strFileName.GetString());
    return CopyMessage(text, buffer, maxChars);
}

// ---- Automation exceptions

BOOL COleException::GetErrorMessage(LPTSTR buffer, UINT maxChars, PUINT helpContext) const {
    if (helpContext)
        *helpContext = 0;
    return CopyMessage(CString(SystemMessageText(m_sc)), buffer, maxChars);
}

COleDispatchException::COleDispatchException(LPCTSTR description, UINT helpId, WORD wCode)
    : m_wCode(wCode), m_strDescription(description), m_dwHelpContext(helpId) {}

BOOL COleDispatchException::GetErrorMessage(LPTSTR buffer, UINT maxChars, PUINT helpContext) const {
    if (helpContext)
        *helpContext = m_dwHelpContext;
    return CopyMessage(m_strDescription, buffer, maxChars);
}

void AfxThrowMemoryException() {
    throw new CMemoryException;
}

void AfxThrowFileException(int cause, LONG osError, LPCTSTR fileName) {
    throw new CFileException(cause, osError, fileName);
}

void AfxThrowOleException(SCODE sc) {
    // This call throws, so E_OUTOFMEMORY reaches handlers as a CMemoryException and not as a
    // COleException.
    if (sc == E_OUTOFMEMORY)
        AfxThrowMemoryException();
    throw new COleException(sc);
}

void AfxThrowOleDispatchException(WORD wCode, LPCTSTR description, UINT helpId) {
    // The constructor takes the code last, unlike this function.
    throw new COleDispatchException(description, helpId, wCode);
}
