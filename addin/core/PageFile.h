// A file assembled in memory and written to disk in one piece when it is closed.
#pragma once

#include "afx/afx.h"

class CPageFile : public CMemFile {
public:
    CPageFile();
    ~CPageFile() override;

    // Writes a file still pending, then records where the next bytes go. The disk is not touched;
    // always TRUE.
    BOOL Open(LPCTSTR path, UINT openFlags, CFileException* error = nullptr) override;
    // The bytes go to the end of an existing file.
    void SetAppend() { m_append = TRUE; }
    // Writes the memory content to the recorded file. A file that cannot be written shows the
    // sharing-violation warning and stops the run; its bytes are dropped and an existing file
    // keeps its former content.
    void Close() override;
    // The recorded path (the class library's file keeps its own name, which a memory file lacks).
    CString GetFilePath() const { return m_path; }
    // Forgets path, flags, error and append flag.
    void Reset();

private:
    BOOL WriteOut(const BYTE* bytes, UINT length);
    BOOL ReplaceFile(const BYTE* bytes, UINT length);
    BOOL AppendToFile(const BYTE* bytes, UINT length);

    CFileException* m_error = nullptr;
    CString m_path;
    UINT m_openFlags = 0;
    BOOL m_append = FALSE;
};
