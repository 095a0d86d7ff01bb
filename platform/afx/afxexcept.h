// Exceptions of the class library.
//
// They are thrown as pointers and freed by the catcher:
//     try { ... } catch (CException* e) { e->ReportError(); e->Delete(); }
#pragma once

#include "afx/afxstr.h"

#pragma GCC visibility push(default)

class CException {
public:
    virtual ~CException() = default;

    // Copies the message (truncated to maxChars - 1 bytes, zero-terminated) into buffer and answers
    // TRUE; FALSE with an empty buffer when the exception has no message. helpContext, when given,
    // receives the help context id (0 when there is none).
    virtual BOOL GetErrorMessage(LPTSTR buffer, UINT maxChars, PUINT helpContext = nullptr) const;
    // Shows the message in a message box of the given style (through AfxShowMessageBox) and returns
    // the answer; an exception without a message shows "No error message is available.".
    virtual int ReportError(UINT type = MB_OK, UINT messageId = 0);
    // Frees an exception created with new.
    void Delete();

protected:
    CException() = default;
    CException(const CException&) = default;
    // Helper for GetErrorMessage: copies text and answers whether it was non-empty.
    static BOOL CopyMessage(const CString& text, LPTSTR buffer, UINT maxChars);
};

class CMemoryException : public CException {
public:
    BOOL GetErrorMessage(LPTSTR buffer, UINT maxChars, PUINT helpContext = nullptr) const override;
};

class CFileException : public CException {
public:
    enum {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    explicit CFileException(int cause = none, LONG osError = -1, LPCTSTR fileName = nullptr);

    // The cause that an operating-system error number (errno) stands for.
    static int OsErrorToException(LONG osError);

    // "<what happened> <file name>", e.g. "/tmp/x was not found."; an unnamed file reads
    // "an unnamed file".
    BOOL GetErrorMessage(LPTSTR buffer, UINT maxChars, PUINT helpContext = nullptr) const override;

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

// A failed automation call: the message is the system text of the code.
class COleException : public CException {
public:
    explicit COleException(SCODE sc = S_OK) : m_sc(sc) {}
    BOOL GetErrorMessage(LPTSTR buffer, UINT maxChars, PUINT helpContext = nullptr) const override;

    SCODE m_sc;
};

// An error that the called object reported with its exception information: the message is the
// object's description.
class COleDispatchException : public CException {
public:
    COleDispatchException(LPCTSTR description, UINT helpId, WORD wCode);
    BOOL GetErrorMessage(LPTSTR buffer, UINT maxChars, PUINT helpContext = nullptr) const override;

    WORD m_wCode;
    CString m_strDescription;
    DWORD m_dwHelpContext;
    CString m_strHelpFile;
    CString m_strSource;
    SCODE m_scError = S_OK;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1, LPCTSTR fileName = nullptr);
// E_OUTOFMEMORY is thrown as a CMemoryException, every other code as a COleException.
[[noreturn]] void AfxThrowOleException(SCODE sc);
[[noreturn]] void AfxThrowOleDispatchException(WORD wCode, LPCTSTR description, UINT helpId = 0);

#pragma GCC visibility pop
