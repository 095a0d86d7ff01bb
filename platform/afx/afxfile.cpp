// CFile, CMemFile and CFileFind.
#include "afx/afxfile.h"

#include "measure/measure.h"
#include "win/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// ---- CFile

CFile::CFile(LPCTSTR fileName, UINT openFlags) {
    // Open fills this local record instead of throwing, so the exception raised below carries the
    // same cause, errno value and file name.
    CFileException error;
    if (!Open(fileName, openFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CFile::CFile(int handle, LPCTSTR fileName) : m_hFile(handle), m_strFileName(fileName) {}

CFile::~CFile() {
    // A virtual call made from a destructor reaches this class's own Abort, which drops any close
    // error; a throw from here would end the program.
    if (m_hFile != hFileNull)
        Abort();
}

BOOL CFile::Open(LPCTSTR fileName, UINT openFlags, CFileException* error) {
    measure::Charge disk(measure::Account::kDisk);
    ASSERT(m_hFile == hFileNull);
    m_strFileName = fileName;
    int flags = 0;
    // The low two bits hold the access mode, and 2 and 3 both open for reading and writing. For
    // example, 0x1001 gives 1, so O_WRONLY, and its modeCreate bit then adds O_CREAT and O_TRUNC.
    switch (openFlags & 3) {
    case modeRead:
        flags |= O_RDONLY;
        break;
    case modeWrite:
        flags |= O_WRONLY;
        break;
    default:
        flags |= O_RDWR;
        break;
    }
    if (openFlags & modeCreate)
        flags |= (openFlags & modeNoTruncate) ? O_CREAT : O_CREAT | O_TRUNC;

    // Through the file layer: nothing is ever written through a symbolic link (ELOOP), nor is a
    // pipe or a device opened to wait on (kNotRegularFile), and below the held site no link is
    // followed at all; a folder is no file (EISDIR).
    int err = 0;
    int fd = -1;
    // The fault hook is asked only when modeCreate is set. When it answers true, OpenFile is not
    // called and fd stays -1, which leads into the failure path.
    if (!fileName || !*fileName)
        errno = ENOENT;
    else if (!(openFlags & modeCreate) || !FileOperationFails(FileOperation::Create))
        fd = OpenFile(fileName, flags);
    // errno is saved at once because the later calls and string assignments may overwrite it.
    if (fd < 0)
        err = errno;
    if (fd < 0) {
        if (error) {
            error->m_cause = CFileException::OsErrorToException(err);
            error->m_lOsError = err;
            error->m_strFileName = fileName;
        }
        return FALSE;
    }
    m_hFile = fd;
    return TRUE;
}

void CFile::ThrowErrno(int err) const {
    AfxThrowFileException(CFileException::OsErrorToException(err), err, m_strFileName);
}

UINT CFile::Read(void* buffer, UINT count) {
    measure::Charge disk(measure::Account::kDisk);
    ASSERT(m_hFile != hFileNull);
    UINT done = 0;
    while (done < count) {
        // A single read may return less than was asked, so the loop goes on until count is reached
        // or the file ends. With count 100, reads of 60 and then 0 give the answer 60.
        ssize_t n = ::read(m_hFile, static_cast<char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ThrowErrno(errno);
        if (n == 0)
            break;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CFile::Write(const void* buffer, UINT count) {
    measure::Charge disk(measure::Account::kDisk);
    ASSERT(m_hFile != hFileNull);
    // A write the fault hook fails puts down half of its bytes, as a disk that fills up.
    const bool failing = FileOperationFails(FileOperation::Write);
    // With count 10, five bytes reach the file and ENOSPC is thrown after the loop.
    if (failing)
        count /= 2;
    UINT done = 0;
    while (done < count) {
        ssize_t n = ::write(m_hFile, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 is treated as a full disk; continuing on it could loop forever without
        // progress.
        if (n <= 0)
            ThrowErrno(n < 0 ? errno : ENOSPC);
        done += static_cast<UINT>(n);
    }
    if (failing)
        ThrowErrno(ENOSPC);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
    static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    // The table is indexed by SeekPosition, so a larger value must not reach it; the comma
    // expression sets EINVAL and yields -1 instead. Every failure here is reported as badSeek,
    // with errno kept as the system error.
    off_t at = from <= end ? ::lseek(m_hFile, offset, kWhence[from]) : (errno = EINVAL, -1);
    if (at < 0)
        AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
    return static_cast<ULONGLONG>(at);
}

ULONGLONG CFile::GetPosition() const {
    off_t at = ::lseek(m_hFile, 0, SEEK_CUR);
    if (at < 0)
        ThrowErrno(errno);
    return static_cast<ULONGLONG>(at);
}

ULONGLONG CFile::GetLength() const {
    struct stat info;
    if (::fstat(m_hFile, &info) != 0)
        ThrowErrno(errno);
    return static_cast<ULONGLONG>(info.st_size);
}

void CFile::SetLength(ULONGLONG length) {
    if (::ftruncate(m_hFile, static_cast<off_t>(length)) != 0)
        ThrowErrno(errno);
}

void CFile::Flush() {
    // fsync answers EINVAL for descriptors that cannot be synchronized, which is not counted as a
    // failure. A closed file is left alone.
    if (m_hFile != hFileNull && ::fsync(m_hFile) != 0 && errno != EINVAL)
        ThrowErrno(errno);
}

void CFile::Close() {
    measure::Charge disk(measure::Account::kDisk);
    int fd = m_hFile;
    // The member is cleared before closing, so that even when this throws the object counts as
    // closed and the destructor does not close the same number again, which could by then belong
    // to another file.
    m_hFile = hFileNull;
    if (fd != hFileNull && ::close(fd) != 0)
        ThrowErrno(errno);
}

void CFile::Abort() {
    measure::Charge disk(measure::Account::kDisk);
    if (m_hFile != hFileNull)
        ::close(m_hFile);
    m_hFile = hFileNull;
}

CString CFile::GetFileName() const {
    // Without a slash ReverseFind gives -1, so Mid(0) returns the whole name. For "/tmp/a.txt" the
    // slash is at 4 and Mid(5) gives "a.txt".
    return m_strFileName.Mid(m_strFileName.ReverseFind('/') + 1);
}

// ---- CMemFile

CMemFile::CMemFile(UINT growBytes) : m_growBytes(std::max(growBytes, 1u)) {}

CMemFile::~CMemFile() {
    // The buffer must be freed here, since the base destructor can no longer reach this class's
    // Close.
    Close();
}

void CMemFile::Grow(ULONGLONG length) {
    if (length <= m_capacity)
        return;
    ULONGLONG capacity = std::max(length, m_capacity * 2);
    // Doubling keeps repeated small writes from reallocating each time; the result is then rounded
    // up to a multiple of m_growBytes, which the constructor keeps at 1 or more. From capacity
    // 1024 with steps of 1024, a length of 3000 becomes 3072.
    capacity = (capacity + m_growBytes - 1) / m_growBytes * m_growBytes;
    auto* buffer = static_cast<BYTE*>(std::realloc(m_buffer, capacity));
    // A failed realloc leaves the old block valid, and the members are still unchanged, so the
    // contents survive the exception.
    if (!buffer)
        AfxThrowMemoryException();
    // Zeroing the new part makes the gap left by a seek past the end read as zeros once a later
    // write extends the length over it.
    std::memset(buffer + m_capacity, 0, capacity - m_capacity);
    m_buffer = buffer;
    m_capacity = capacity;
}

UINT CMemFile::Read(void* buffer, UINT count) {
    // The position may lie beyond the end after a Seek; without this test the unsigned subtraction
    // below would wrap.
    if (m_position >= m_length)
        return 0;
    UINT n = static_cast<UINT>(std::min<ULONGLONG>(count, m_length - m_position));
    std::memcpy(buffer, m_buffer + m_position, n);
    m_position += n;
    return n;
}

void CMemFile::Write(const void* buffer, UINT count) {
    // An empty write beyond the end must not extend the file.
    if (count == 0)
        return;
    Grow(m_position + count);
    std::memcpy(m_buffer + m_position, buffer, count);
    m_position += count;
    m_length = std::max(m_length, m_position);
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
    LONGLONG base = from == begin ? 0 : from == current ? LONGLONG(m_position) : LONGLONG(m_length);
    // Only a negative target is refused. A position past the end is allowed and allocates nothing
    // until the next Write.
    if (from > end || base + offset < 0)
        AfxThrowFileException(CFileException::badSeek, -1, m_strFileName);
    m_position = static_cast<ULONGLONG>(base + offset);
    return m_position;
}

void CMemFile::SetLength(ULONGLONG length) {
    Grow(length);
    // Shrinking keeps the capacity, so the dropped bytes are cleared; otherwise growing the file
    // again would bring the old contents back.
    if (length < m_length)
        std::memset(m_buffer + length, 0, m_length - length);
    m_length = length;
    m_position = std::min(m_position, m_length);
}

void CMemFile::Close() {
    std::free(m_buffer);
    m_buffer = nullptr;
    m_capacity = m_length = m_position = 0;
}

BYTE* CMemFile::Detach() {
    // The block may be larger than the file's length, and it is null when nothing was ever
    // allocated.
    BYTE* buffer = m_buffer;
    m_buffer = nullptr;
    m_capacity = m_length = m_position = 0;
    return buffer;
}

// ---- CFileFind

namespace {

char Fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// '*' matches any run, '?' any one character; letters match in either case.
bool Matches(const char* pattern, const char* name) {
    // star remembers the latest '*' and resume the place in the name where its run currently ends.
    // On a mismatch the run takes one more character and matching restarts after the star. For
    // "*ab" and "aab", 'b' fails against the second 'a', the run becomes "a", and "ab" then
    // matches.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern && Fold(*pattern) == Fold(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == 0;
}

} // namespace

BOOL CFileFind::FindFile(LPCTSTR pattern) {
    measure::Charge disk(measure::Account::kDisk);
    Close();
    CString full = pattern && *pattern ? pattern : "*";
    int slash = full.ReverseFind('/');
    m_root = full.Left(slash + 1);
    CString namePattern = full.Mid(slash + 1);
    if (namePattern == "*.*")
        namePattern = "*";

    ListFolder(m_root.IsEmpty() ? "." : m_root.GetString(),
               [&](const char* name, bool isFolder, unsigned long long size) {
                   if (Matches(namePattern, name))
                       m_entries.push_back(Entry{name, isFolder, static_cast<ULONGLONG>(size)});
               });
    std::sort(m_entries.begin(), m_entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return !m_entries.empty();
}

BOOL CFileFind::FindNextFile() {
    // m_current starts at -1, so the first call moves to entry 0. With two matches the calls
    // answer TRUE and then FALSE, and the entry is valid after both.
    ASSERT(m_current + 1 < static_cast<int>(m_entries.size()));
    if (m_current + 1 < static_cast<int>(m_entries.size()))
        ++m_current;
    return m_current + 1 < static_cast<int>(m_entries.size());
}

void CFileFind::Close() {
    m_root.Empty();
    m_entries.clear();
    m_current = -1;
}

const CFileFind::Entry& CFileFind::Current() const {
    ASSERT(m_current >= 0);
    static const Entry none{CString(), false, 0};
    return m_current >= 0 ? m_entries[static_cast<std::size_t>(m_current)] : none;
}

CString CFileFind::GetFileName() const {
    return Current().name;
}
CString CFileFind::GetFilePath() const {
    return m_current >= 0 ? m_root + Current().name : CString();
}

CString CFileFind::GetFileTitle() const {
    const CString& name = Current().name;
    // A dot at index 0 does not start an extension: ".profile" stays whole, while "a.tar.gz" gives
    // "a.tar".
    int dot = name.ReverseFind('.');
    return dot > 0 ? name.Left(dot) : name;
}

ULONGLONG CFileFind::GetLength() const {
    return Current().length;
}
BOOL CFileFind::IsDirectory() const {
    return Current().directory;
}
BOOL CFileFind::IsDots() const {
    return Current().directory && (Current().name == "." || Current().name == "..");
}
