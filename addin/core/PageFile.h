// A file assembled in memory and written to disk in one piece when it is closed.
#pragma once

#include "afx/afx.h"
// ReplaceFileWhole, by which every file of the site is replaced whole.
#include "win/files.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class CPageFile;

// What page files keep for one publish run (core/RunState.h); outside a run (a writer under test)
// the files share one of their own.
struct PageFilesOfRun {
    std::map<std::string, int> openBlocks; // blocks left open in each contents file, by full path
    int writeFailures = 0;                 // files of the run that could not be written
    // The files that an append could not extend: a record that the failed bytes held is not there,
    // so what later appends would add (a record's children, the ")" of a block the lost bytes
    // opened) has nothing to stand beside.
    std::set<std::string> filesWithGap;
    // The contents files appended to since the last publisher ended, by full path, each with its
    // length before the first of those appends: the records after it are the publisher's.
    std::map<std::string, ULONGLONG> addedRecords;
    std::vector<const CPageFile*> open; // the files open now, the one opened last at the end
    // The files the run extends (its contents files), by full path, each with the file its bytes go
    // to: the file itself (empty) where nothing stood when the run began it, else a pending name
    // beside the earlier run's file, which takes its place only at the run's end
    // (CPageFile::CommitExtendedFiles).
    std::map<std::string, std::string> extended;
};

// Replaces a file the run wrote itself by its text mended (links or fields taken out, nothing
// added): whole, or in place where the disk has no room for the new file beside the old
// (RewriteShorter). A file that cannot be mended is reported with its path and the system's reason:
// FALSE.
BOOL RewriteMendedFile(const CString& path, const std::string& text);

class CPageFile : public CMemFile {
public:
    CPageFile();
    ~CPageFile() override;

    // Writes a file still pending, then records where the next bytes go. The disk is not touched;
    // always TRUE.
    BOOL Open(LPCTSTR path, UINT openFlags, CFileException* error = nullptr) override;
    // The bytes go to the end of an existing file.
    void SetAppend() { m_append = TRUE; }
    // Writes the memory content to the recorded file, whole or not at all: a replaced file is
    // written beside its name and then takes it, an extended one is cut back to its former end
    // when the write fails. A symbolic link at the name is replaced, never written through. A file
    // that cannot be written (a pipe, a device or a folder at its name among the reasons: never
    // opened) shows the sharing-violation warning with the file's path and the system's reason and
    // stops the run; its bytes are dropped and an existing file keeps its former content. In a
    // run, the first bytes appended to a file begin it anew, beside the earlier run's file, which
    // stays until the run's end (CommitExtendedFiles). Once a file of the run could not be
    // written, the writers still at work are cut short by the stop: a page closed after that
    // replaces no existing file (the good page stays), and a file that an append could not extend
    // takes no further records. An append of nothing leaves the disk as it is: it makes no file.
    void Close() override;
    // The recorded path (the class library's file keeps its own name, which a memory file lacks).
    CString GetFilePath() const { return m_path; }
    // Forgets path, flags, error and append flag.
    void Reset();
    // The path of the file open last and not yet closed in the run (the one the writers write into
    // now), or null when none is.
    static const CString* InnermostOpenPath();

    // The text that ends the page: written at the close when the page's writer did not write it
    // itself (a host error stopped the writer), so that a cut page still ends well-formed. Empty:
    // nothing is owed.
    void SetPendingFoot(const CString& foot) { m_pendingFoot = foot; }
    // A line "(" that opens a block of contents records, or ")" that closes one. The blocks that a
    // contents file leaves open are counted across the page files written to it.
    void WriteBlockMarker(BOOL open);
    // Appends ")" lines to every contents file that this process left with open blocks, so that
    // each closes every "(" it opened, and forgets them; a file that cannot be extended keeps its
    // count for the next call. The run calls it after each publisher, whichever way the publisher
    // ended (a host error, Cancel, a file that could not be written), and at its end.
    static void CloseOpenBlocks();
    // After a publisher that was cut short (a host error, Cancel, a file that could not be
    // written): the records it added to contents files keep no link to a page, documentation file
    // or contents file that is not there, since the publisher stopped between writing a record and
    // writing what it names. The fields become blank; the record stays. Forgets what was added.
    static void DropLinksToUnwrittenFiles();
    // Blanks the fields of every record of the contents file that name a file not there.
    static void DropLinksToMissingFilesIn(const CString& contentsFile);
    // Forgets what the last publisher added to contents files (it ended as it should).
    static void ForgetAddedRecords();
    // The end of the files the run extended: in a run that went to its end, each that it began
    // beside an earlier run's file takes that file's place (one that cannot is reported, and the
    // earlier file stays); in a run that stopped, the earlier files stay as they were. A file of the
    // run that does not take its place is removed and no longer counts as written (NoteFileWithdrawn).
    static void CommitExtendedFiles(BOOL wentToItsEnd);

private:
    // Whether the bytes extend the file (or write into it) rather than replace it whole.
    BOOL IsWrittenInPlace() const;
    // 0, or the system's reason why the file could not be written.
    int WriteOut(const BYTE* bytes, UINT length);
    int AppendToFile(const BYTE* bytes, UINT length);
    // The run's first bytes of a file it extends: a new file in the place of the earlier run's
    // (CreateFileInPlaceOf), which keeps what it held until the run commits.
    int BeginExtendedFile(const BYTE* bytes, UINT length);

    CFileException* m_error = nullptr;
    CString m_path;
    UINT m_openFlags = 0;
    BOOL m_append = FALSE;
    CString m_pendingFoot;
    int m_blockDepth = 0; // blocks opened minus blocks closed in the memory content
    BOOL m_closesBlocks = FALSE; // the ")" lines of CloseOpenBlocks
    int m_uncaughtAtOpen = 0; // the exceptions in flight at Open
};
