#include "core/FrameFiles.h"

#include "core/Helpers.h"
#include "core/HtmlFragments.h"
#include "core/PageFile.h"
#include "core/PageSkeleton.h"
#include "core/RunContext.h"
#include "core/VHYXOInterface.h"
#include "resources/ResourceIds.h"
#include "win/files.h"

#include <cerrno>

namespace {

constexpr char kViewerFolder[] = "webviewer/";
constexpr char kIntroPage[] = "intro.html";
// Copied into the output folder itself.
constexpr const char* kFramePages[] = {"contents.html", "frames.html", "root.html", "unsupport.html",
                                       "browser.jar"};
// The root page's lines; they end with a carriage return and a line feed. It declares the charset
// of the site's pages, and a browser without script follows its plain link.
CString RootPageText() {
    CString charset = GetPageCharset();
    if (charset.IsEmpty())
        charset = "iso-8859-1";
    CString meta;
    meta.Format("<META http-equiv=\"Content-Type\" content=\"text/html; charset=%s\">",
                static_cast<LPCTSTR>(charset));
    const CString lines[] = {
        "<!DOCTYPE html>",
        "<HTML>",
        "<HEAD>",
        meta,
        "</HEAD>",
        "<BODY>",
        "<SCRIPT LANGUAGE=\"JavaScript\">",
        "window.location = \"root.html\"",
        "</SCRIPT>",
        "<P><A HREF=\"root.html\">" + html::EscapeHtml(LoadResString(IDS_ROOT_PAGE_LINK)) + "</A></P>",
        "</BODY>",
        "</HTML>",
    };
    CString text;
    for (const CString& line : lines)
        text += line + "\r\n";
    return text;
}

// A frame file that could not be written: without it the site does not open.
void ReportSiteFileNotWritten(const CString& path, int reason) {
    CString text;
    text.Format(LoadResString(IDS_SITE_FILE_NOT_WRITTEN), static_cast<LPCTSTR>(path),
                static_cast<LPCTSTR>(ReasonText(reason)));
    ShowWarningText(IDS_PUBLISHING_HTML, text);
}

// A file that cannot be copied is reported and skipped; one copied is the run's.
BOOL CopyReporting(const CString& from, const CString& to) {
    if (CopyFileTo(from, to)) {
        NoteFileCopied(to);
        return TRUE;
    }
    ReportSiteFileNotWritten(to, errno);
    return FALSE;
}

} // namespace

BOOL WriteRootPage(LPCTSTR path) {
    const CString text = RootPageText();
    const int failure = ReplaceFileWhole(path, static_cast<LPCTSTR>(text), static_cast<UINT>(text.GetLength()));
    if (failure != 0)
        ReportFileNotWritten(path, failure); // no root page: the run wrote nothing a reader opens
    else
        NoteFileCopied(path);
    return failure == 0;
}

BOOL MakeViewerFolder(const CString& outputFolder) {
    const CString viewer = outputFolder + kViewerFolder;
    if (MakeRealFolder(viewer))
        return TRUE;
    ReportSiteFileNotWritten(viewer, errno);
    return FALSE;
}

BOOL CopyViewerIcons(const CString& sourceFolder, const CString& outputFolder) {
    const CString viewer = outputFolder + kViewerFolder;
    BOOL copied = TRUE;
    CFileFind find;
    for (BOOL more = find.FindFile(sourceFolder + "*.gif"); more;) {
        more = find.FindNextFile();
        if (find.IsDirectory())
            continue;
        CString name = find.GetFileName();
        name.MakeLower();
        copied = CopyReporting(find.GetFilePath(), viewer + name) && copied;
    }
    return CopyReporting(sourceFolder + kIntroPage, viewer + kIntroPage) && copied;
}

void CopyFramePages(const CString& sourceFolder, const CString& outputFolder) {
    for (const char* page : kFramePages)
        CopyReporting(sourceFolder + page, outputFolder + page);
}

CString ViewerFilesFolder() {
    VHYXOInterface* addIn = GetAddInInterface();
    if (addIn == nullptr || addIn->GetAddIn()->m_lpDispatch == nullptr)
        return CString();
    const CString install = addIn->GetAddIn()->GetInstallDirectory();
    if (install.IsEmpty())
        return CString(); // the host names no install folder to copy the viewer from
    CString folder = install + "/files/";
    NormalizePath(folder, FALSE);
    return folder;
}
