// Contents records of the site's navigation files, and documentation text files.
#include "core/ElementPublisher.h"

#include "core/Helpers.h"
#include "core/HtmlFragments.h"
#include "core/PageFile.h"
#include "resources/ResourceIds.h"

#include <string_view>

namespace {
// A field of a record on one line: a line end inside it would forge records and block markers, and
// a NUL, which the viewer would drop unseen, shows as it does in the pages (html::WithoutNul).
// A field that is exactly "(" or ")" (an element named so) would read as a block marker: it is
// written with a backslash in front, and so is a field of that form already ("\(" becomes
// "\\("); the viewer takes one backslash off such a line. Every other field is written as it is.
CString OneLine(const CString& field) {
    CString line = html::WithoutNul(field);
    line.Replace('\r', ' ');
    line.Replace('\n', ' ');
    const std::string_view text = line.View();
    if (!text.empty() && (text.back() == '(' || text.back() == ')') &&
        text.find_first_not_of('\\') == text.size() - 1)
        line = "\\" + line;
    return line;
}
} // namespace

CString ElementPublisher::FormatContentsEntry(const CString& label, const CString& icon, const CString& page,
                                              const CString& documentation, BOOL hasChildren,
                                              const CString& childFolder) {
    CString entry = OneLine(label) + "\n" + OneLine(icon) + "\n" + OneLine(page) + "\n" +
                    OneLine(documentation) + "\n";
    if (hasChildren)
        entry += OneLine(childFolder) + LoadResString(IDS_CONTENTS_FILE) + "\n" + OneLine(childFolder);
    else
        entry += "\n";
    return entry;
}

void ElementPublisher::WriteLine(CPageFile& file, const CString& text) {
    file.Write(static_cast<LPCTSTR>(text), static_cast<UINT>(text.GetLength()));
    file.Write("\n", 1);
}

void ElementPublisher::WriteChildrenOpen(CPageFile& file) {
    file.WriteBlockMarker(TRUE);
}

void ElementPublisher::WriteChildrenClose(CPageFile& file) {
    file.WriteBlockMarker(FALSE);
}

void ElementPublisher::WriteTextFile(const CString& text, const CString& path) const {
    if (TrimmedCopy(text).IsEmpty())
        return;
    CPageFile file;
    OpenPageFile(file, path, FALSE);
    WriteLine(file, text);
    file.Close();
}
