#include "core/PageFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/Helpers.h"
#include "core/HtmlFragments.h"
#include "core/RunContext.h"
#include "core/UnwrittenPages.h"
#include "resources/ResourceIds.h"
#include "win/files.h"

namespace {
constexpr UINT kGrowBytes = 51200;

// What the files keep for the run at work, or for the writers outside any run.
PageFilesOfRun& RunFiles() {
    if (RunContext* run = GetMainDialog())
        return run->PageFiles();
    static PageFilesOfRun outsideRuns;
    return outsideRuns;
}

bool IsContentsFile(const CString& path) {
    const CString name = LoadResString(IDS_CONTENTS_FILE);
    const int length = path.GetLength(), nameLength = name.GetLength();
    return length >= nameLength && path.Right(nameLength) == name &&
           (length == nameLength || path[length - nameLength - 1] == '/' ||
            path[length - nameLength - 1] == '\\');
}

// Whether an href's first segment reads as a URL scheme: a letter, then letters, digits, '+', '-'
// and '.', then a ':' before any '/'.
bool HasUrlScheme(const std::string& href) {
    if (href.empty() || !std::isalpha(static_cast<unsigned char>(href[0])))
        return false;
    for (const char c : href) {
        if (c == ':')
            return true;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return false;
}

// Whether a field of a record in the contents file names a file of the site that is not there: an
// href relative to the contents file's folder (not a URL, not an absolute path). In a run, a file is
// there when the run wrote or copied it: what an earlier run left in the folder is not.
bool NamesMissingFile(const std::string& contentsFolder, const std::string& field) {
    if (field.empty() || field[0] == '/' || field[0] == '\\' || HasUrlScheme(field))
        return false;
    if (const RunContext* run = GetMainDialog()) {
        const std::string output(run->GetOutputFolder());
        if (!output.empty() && contentsFolder.compare(0, output.size(), output) == 0) {
            const std::string path = SitePathOfHref(field, contentsFolder.substr(output.size()));
            return path.empty() || !run->Files().WasWritten(CString(path));
        }
    }
    return !PathExists((contentsFolder + html::HrefPath(field)).c_str());
}

// The whole file; false when it cannot be read.
bool ReadWholeFile(const CString& path, std::string& bytes) {
    try {
        CFile file(path, CFile::modeRead);
        bytes.resize(static_cast<std::size_t>(file.GetLength()));
        const UINT read = bytes.empty() ? 0 : file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        file.Close();
        return read == bytes.size();
    } catch (CFileException* e) {
        e->Delete();
        return false;
    }
}

// Blanks the fields of the records after the offset that name files not there: the page and the
// documentation each alone, the child contents file with its folder. The file is replaced whole
// when a field changed.
void DropLinksToMissingFiles(const std::string& path, ULONGLONG offset) {
    std::string text;
    if (!ReadWholeFile(path.c_str(), text) || offset > text.size())
        return;
    const std::size_t slash = path.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    // The whole lines after the offset, each with where it begins.
    std::vector<std::pair<std::size_t, std::size_t>> lines; // begin, length
    for (std::size_t at = static_cast<std::size_t>(offset), end;
         (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.emplace_back(at, end - at);
    const auto field = [&](std::size_t line) { return text.substr(lines[line].first, lines[line].second); };
    std::vector<std::size_t> dropped;
    // A record is six lines (label, icon, page, documentation, child contents file, its folder);
    // "(" and ")" lines open and close a block of records between them.
    constexpr std::size_t kPage = 2, kDocumentation = 3, kChildContents = 4, kChildFolder = 5,
                          kRecordLines = 6;
    // The site's own contents file begins with its title.
    const bool titled = offset == 0 && !lines.empty() &&
                        field(0) == static_cast<LPCTSTR>(LoadResString(IDS_VIEW_DOCUMENTATION));
    for (std::size_t at = titled ? 1 : 0; at < lines.size();) {
        const std::string first = field(at);
        if (first == "(" || first == ")") {
            ++at;
            continue;
        }
        if (at + kRecordLines > lines.size())
            break;
        for (const std::size_t line : {kPage, kDocumentation})
            if (NamesMissingFile(folder, field(at + line)))
                dropped.push_back(at + line);
        if (NamesMissingFile(folder, field(at + kChildContents))) {
            dropped.push_back(at + kChildContents);
            if (lines[at + kChildFolder].second > 0)
                dropped.push_back(at + kChildFolder);
        }
        at += kRecordLines;
    }
    if (dropped.empty())
        return;
    // From the last field to the first, so the places of those before stay as they are.
    for (auto line = dropped.rbegin(); line != dropped.rend(); ++line)
        text.erase(lines[*line].first, lines[*line].second);
    RewriteMendedFile(path.c_str(), text);
}

// The system's reason of a failed file operation, never 0.
int ReasonOf(const CFileException* error, int fallback) {
    if (error != nullptr && error->m_lOsError != 0)
        return static_cast<int>(error->m_lOsError);
    return fallback != 0 ? fallback : EIO;
}
} // namespace

BOOL RewriteMendedFile(const CString& path, const std::string& text) {
    int reason = ReplaceFileWhole(path, text.data(), text.size());
    // The text only lost bytes: cut in place, it needs no room of its own.
    if (IsNoRoom(reason))
        reason = RewriteShorter(path, text.data(), text.size());
    if (reason != 0)
        ReportFileNotWritten(path, reason);
    return reason == 0;
}

CPageFile::CPageFile() : CMemFile(kGrowBytes) {}

CPageFile::~CPageFile() {
    // A page that an error left before its first byte is not written: an empty file would stand
    // for the page. One the error cut later is written as far as it got, with its foot.
    if (std::uncaught_exceptions() > m_uncaughtAtOpen && GetLength() == 0 && !IsWrittenInPlace())
        Reset();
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
    m_uncaughtAtOpen = std::uncaught_exceptions();
    RunFiles().open.push_back(this);
    return TRUE;
}

void CPageFile::WriteBlockMarker(BOOL open) {
    Write(open ? "(\n" : ")\n", 2);
    m_blockDepth += open ? 1 : -1;
}

void CPageFile::Close() {
    if (m_path.IsEmpty())
        return;
    if (!m_pendingFoot.IsEmpty())
        Write(static_cast<LPCTSTR>(m_pendingFoot), static_cast<UINT>(m_pendingFoot.GetLength()));
    const UINT length = static_cast<UINT>(GetLength());
    BYTE* bytes = Detach(); // the memory file is empty from here on, whatever the outcome
    // Once a file of the run could not be written, the run is stopping and the writers still at work
    // are cut short at their next check: a page they close keeps the good page of its name in place,
    // and a file whose append failed takes no more records. The ")" lines that close its blocks go in.
    // An append of nothing makes no file and adds nothing to one: a contents file stands only where
    // records were written.
    PageFilesOfRun& files = RunFiles();
    const BOOL stopping = files.writeFailures != 0;
    const BOOL dropped =
        (IsWrittenInPlace() && length == 0) ||
        (stopping &&
         (IsWrittenInPlace() ? !m_closesBlocks && files.filesWithGap.count(std::string(m_path)) != 0
                             : FileExists(m_path)));
    const int failure = dropped ? 0 : WriteOut(bytes, length);
    std::free(bytes);
    const CString path = m_path;
    if (!dropped && failure == 0 && m_blockDepth != 0)
        files.openBlocks[std::string(path)] += m_blockDepth;
    if (!dropped && failure == 0)
        NoteFileWritten(path);
    const BOOL extending = IsWrittenInPlace();
    m_pendingFoot.Empty();
    m_blockDepth = 0;
    Reset();
    if (failure != 0) {
        ++files.writeFailures;
        if (extending)
            files.filesWithGap.insert(std::string(path));
        ShowWarningText(IDS_PUBLISHING_HTML,
                        LoadResString(IDS_SHARING_VIOLATION) + "\n\n" + FileNotWrittenText(path, failure));
        if (RunContext* run = GetMainDialog())
            run->StopPublishing();
    }
}

void CPageFile::Reset() {
    if (!m_path.IsEmpty()) {
        std::vector<const CPageFile*>& open = RunFiles().open;
        if (const auto at = std::find(open.rbegin(), open.rend(), this); at != open.rend())
            open.erase(std::next(at).base());
    }
    m_error = nullptr;
    m_path.Empty();
    m_openFlags = 0;
    m_append = FALSE;
}

const CString* CPageFile::InnermostOpenPath() {
    const std::vector<const CPageFile*>& open = RunFiles().open;
    return open.empty() ? nullptr : &open.back()->m_path;
}

void CPageFile::CloseOpenBlocks() {
    const std::map<std::string, int> open = std::move(RunFiles().openBlocks);
    RunFiles().openBlocks.clear();
    for (const auto& [path, depth] : open) {
        if (depth <= 0)
            continue;
        CPageFile file;
        file.m_closesBlocks = TRUE;
        file.SetAppend();
        file.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
        for (int block = 0; block < depth; ++block)
            file.WriteBlockMarker(FALSE);
        const int failures = RunFiles().writeFailures;
        file.Close();
        if (RunFiles().writeFailures != failures)
            RunFiles().openBlocks[path] += depth; // still open: the next call tries again
    }
}

void CPageFile::DropLinksToUnwrittenFiles() {
    const std::map<std::string, ULONGLONG> added = std::move(RunFiles().addedRecords);
    RunFiles().addedRecords.clear();
    for (const auto& [path, offset] : added)
        DropLinksToMissingFiles(path, offset);
}

void CPageFile::DropLinksToMissingFilesIn(const CString& contentsFile) {
    DropLinksToMissingFiles(std::string(contentsFile), 0);
}

void CPageFile::ForgetAddedRecords() {
    RunFiles().addedRecords.clear();
}

void CPageFile::CommitExtendedFiles(BOOL wentToItsEnd) {
    const std::map<std::string, std::string> extended = std::move(RunFiles().extended);
    RunFiles().extended.clear();
    for (const auto& [path, pending] : extended) {
        if (pending.empty())
            continue; // made where nothing stood: it is in its place already
        if (wentToItsEnd) {
            if (RenameFile(pending.c_str(), path.c_str()))
                continue;
            ReportFileNotWritten(path.c_str(), errno);
        }
        RemoveFile(pending.c_str());
        NoteFileWithdrawn(path.c_str());
    }
}

BOOL CPageFile::IsWrittenInPlace() const {
    return m_append || (m_openFlags & CFile::modeNoTruncate) != 0 || (m_openFlags & CFile::modeCreate) == 0;
}

int CPageFile::WriteOut(const BYTE* bytes, UINT length) {
    return IsWrittenInPlace() ? AppendToFile(bytes, length) : ReplaceFileWhole(m_path, bytes, length);
}

int CPageFile::AppendToFile(const BYTE* bytes, UINT length) {
    // In a run, the bytes go to the file the run began; its first bytes begin one.
    CString target = m_path;
    if (m_append && GetMainDialog() != nullptr) {
        const auto begun = RunFiles().extended.find(std::string(m_path));
        if (begun == RunFiles().extended.end())
            return BeginExtendedFile(bytes, length);
        if (!begun->second.empty())
            target = begun->second.c_str();
    }
    CFile file;
    CFileException opening;
    BOOL opened = file.Open(target, m_openFlags, &opening);
    if (!opened && opening.m_lOsError == ELOOP && RemoveFile(target)) {
        // A symbolic link at the name is replaced by the file, not followed.
        opened = file.Open(target, m_openFlags, &opening);
    }
    if (!opened) {
        if (m_error != nullptr) {
            m_error->m_cause = opening.m_cause;
            m_error->m_lOsError = opening.m_lOsError;
            m_error->m_strFileName = opening.m_strFileName;
        }
        return ReasonOf(&opening, 0);
    }
    ULONGLONG before = 0;
    int reason = 0;
    try {
        before = m_append ? file.SeekToEnd() : file.GetLength();
        file.Write(bytes, length);
        file.Close();
        if (m_append && IsContentsFile(m_path))
            RunFiles().addedRecords.try_emplace(std::string(target), before);
        return 0;
    } catch (CFileException* e) {
        reason = ReasonOf(e, 0);
        e->Delete();
    }
    try {
        file.SetLength(before); // the file ends where it ended before
    } catch (CFileException* e) {
        e->Delete();
    }
    file.Abort();
    return reason;
}

int CPageFile::BeginExtendedFile(const BYTE* bytes, UINT length) {
    std::string made;
    const int fd = CreateFileInPlaceOf(m_path, made);
    if (fd < 0)
        return ReasonOf(nullptr, errno);
    CFile file(fd, made.c_str());
    try {
        file.Write(bytes, length);
        file.Close();
    } catch (CFileException* e) {
        const int reason = ReasonOf(e, 0);
        e->Delete();
        file.Abort();
        RemoveFile(made.c_str());
        return reason;
    }
    RunFiles().extended.emplace(std::string(m_path), made == std::string(m_path) ? std::string() : made);
    if (IsContentsFile(m_path))
        RunFiles().addedRecords.try_emplace(made, 0);
    return 0;
}
