#include "core/FrameFiles.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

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

void CopyQuietly(const CString& from, const CString& to) {
    std::error_code ignored;
    fs::copy_file(static_cast<LPCTSTR>(from), static_cast<LPCTSTR>(to), fs::copy_options::overwrite_existing,
                  ignored);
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
    std::error_code ignored;
    fs::create_directory(static_cast<LPCTSTR>(viewer), ignored);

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
