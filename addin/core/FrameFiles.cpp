#include "core/FrameFiles.h"

#include "win/files.h"

namespace {

constexpr char kViewerFolder[] = "webviewer/";
constexpr char kIntroPage[] = "intro.html";
// Copied into the output folder itself.
constexpr const char* kFramePages[] = {"contents.html", "frames.html", "root.html", "unsupport.html",
                                       "browser.jar"};
// The root page's lines; they end with a carriage return and a line feed.
constexpr const char* kRootPageLines[] = {
    "<HTML>",
    "<HEAD>",
    "</HEAD>",
    "<BODY>",
    "<SCRIPT LANGUAGE=\"JavaScript\">",
    "window.location = \"root.html\"",
    "</SCRIPT>",
    "</BODY>",
    "</HTML>",
};

// A file that cannot be copied is skipped.
void CopyQuietly(const CString& from, const CString& to) {
    CopyFileTo(from, to);
}

} // namespace

BOOL WriteRootPage(LPCTSTR path) {
    CString text;
    for (const char* line : kRootPageLines)
        text += CString(line) + "\r\n";
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite))
        return FALSE;
    try {
        file.Write(static_cast<LPCTSTR>(text), static_cast<UINT>(text.GetLength()));
        file.Close();
    } catch (CFileException* e) {
        e->Delete();
        file.Abort();
        return FALSE;
    }
    return TRUE;
}

void CopyViewerFiles(const CString& sourceFolder, const CString& outputFolder) {
    const CString viewer = outputFolder + kViewerFolder;
    if (!FolderExists(viewer))
        CreateFolder(viewer);

    CFileFind find;
    for (BOOL more = find.FindFile(sourceFolder + "*.gif"); more;) {
        more = find.FindNextFile();
        if (find.IsDirectory())
            continue;
        CString name = find.GetFileName();
        name.MakeLower();
        CopyQuietly(find.GetFilePath(), viewer + name);
    }
    CopyQuietly(sourceFolder + kIntroPage, viewer + kIntroPage);
    for (const char* page : kFramePages)
        CopyQuietly(sourceFolder + page, outputFolder + page);
}
