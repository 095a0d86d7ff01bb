// Contents records of the site's navigation files, and documentation text files.
#include "core/ElementPublisher.h"

#include "core/Helpers.h"
#include "core/PageFile.h"
#include "resources/ResourceIds.h"

CString ElementPublisher::FormatContentsEntry(const CString& label, const CString& icon, const CString& page,
                                              const CString& documentation, BOOL hasChildren,
                                              const CString& childFolder) {
    CString entry = label + "\n" + icon + "\n" + page + "\n" + documentation + "\n";
    if (hasChildren)
        entry += childFolder + LoadResString(IDS_CONTENTS_FILE) + "\n" + childFolder;
    else
        entry += "\n";
    return entry;
}

void ElementPublisher::WriteLine(CPageFile& file, const CString& text) {
    file.Write(static_cast<LPCTSTR>(text), static_cast<UINT>(text.GetLength()));
    file.Write("\n", 1);
}

void ElementPublisher::WriteChildrenOpen(CPageFile& file) {
    WriteLine(file, "(");
}

void ElementPublisher::WriteChildrenClose(CPageFile& file) {
    WriteLine(file, ")");
}

void ElementPublisher::WriteTextFile(const CString& text, const CString& path) const {
    if (TrimmedCopy(text).IsEmpty())
        return;
    CPageFile file;
    OpenPageFile(file, path, FALSE);
    WriteLine(file, text);
    file.Close();
}
