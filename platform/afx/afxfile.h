// Files of the class library: CFile over the operating system's files, CMemFile in memory and
// CFileFind to list a folder.
#pragma once

#include "afx/afxexcept.h"
#include "afx/afxstr.h"

#include <vector>

#pragma GCC visibility push(default)

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };
    static constexpr int hFileNull = -1;

    CFile() = default;
    // Opens the file; throws CFileException when it cannot.
    CFile(LPCTSTR fileName, UINT openFlags);
    // Takes over an open descriptor of the named file.
    CFile(int handle, LPCTSTR fileName);
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    // Closes an open file, ignoring errors.
    virtual ~CFile();

    // modeCreate creates the file, emptying an existing one unless modeNoTruncate is given. Share
    // and type flags are accepted and have no effect. A folder cannot be opened, nor a symbolic
    // link for writing. On failure the
    // answer is FALSE and *error (when given) tells why. Opening with modeCreate and Write are the
    // "create" and "write" operations of the file fault hook (win/files.h).
    virtual BOOL Open(LPCTSTR fileName, UINT openFlags, CFileException* error = nullptr);
    // Reads up to count bytes and returns how many were read (0 at the end).
    virtual UINT Read(void* buffer, UINT count);
    // Writes all count bytes or throws CFileException.
    virtual void Write(const void* buffer, UINT count);
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG length);
    virtual void Flush();
    // Close throws CFileException when the system reports an error; Abort never throws.
    virtual void Close();
    virtual void Abort();

    CString GetFilePath() const { return m_strFileName; }
    // The last component of the path.
    CString GetFileName() const;

    int m_hFile = hFileNull;

protected:
    [[noreturn]] void ThrowErrno(int err) const;

    CString m_strFileName;
};

// A file in memory that grows as it is written.
class CMemFile : public CFile {
public:
    explicit CMemFile(UINT growBytes = 1024);
    ~CMemFile() override;

    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override { return m_position; }
    ULONGLONG GetLength() const override { return m_length; }
    void SetLength(ULONGLONG length) override;
    void Flush() override {}
    void Close() override;
    void Abort() override { Close(); }

    // Hands over the buffer (allocated with malloc; the caller frees it with free) and leaves the
    // file empty. Take GetLength() first.
    BYTE* Detach();

private:
    void Grow(ULONGLONG length);

    BYTE* m_buffer = nullptr;
    ULONGLONG m_capacity = 0;
    ULONGLONG m_length = 0;
    ULONGLONG m_position = 0;
    UINT m_growBytes;
};

// Lists the entries of a folder whose names match a pattern:
//     CFileFind find;
//     BOOL more = find.FindFile("/some/folder/*.htm");
//     while (more) { more = find.FindNextFile(); use find.GetFilePath(); }
class CFileFind {
public:
    CFileFind() = default;
    ~CFileFind() = default;

    // The last component of the pattern may hold '*' (any run of characters) and '?' (any one
    // character); letters match in either case and "*.*" matches every name. Null means "*" in the
    // current folder. Entries "." and ".." are listed like any other (see IsDots). Answers whether
    // anything matched; entries come in name order.
    BOOL FindFile(LPCTSTR pattern = nullptr);
    // Moves to the next match; answers FALSE when the match moved to is the last one.
    BOOL FindNextFile();
    void Close();

    CString GetFileName() const;
    CString GetFilePath() const;
    // The folder part of the pattern, with a trailing '/' (empty for the current folder).
    CString GetRoot() const { return m_root; }
    // The name without its extension.
    CString GetFileTitle() const;
    ULONGLONG GetLength() const;
    BOOL IsDirectory() const;
    BOOL IsDots() const;

private:
    struct Entry {
        CString name;
        bool directory;
        ULONGLONG length;
    };
    const Entry& Current() const;

    CString m_root;
    std::vector<Entry> m_entries;
    int m_current = -1;
};

#pragma GCC visibility pop
