/*
 * Hands out site paths for copied documents and remembers them by the path given and by the real
 * path. TakeFor reserves a new path without looking whether the file already has one, so FindFile
 * has to be asked first, and it leaves the path as given to RememberPath.
 */
#include "core/DocumentCopies.h"

#include "win/locale.h"

#include <cstring>

namespace {
constexpr char kDocumentsFolder[] = "documents/";

// The form in which a file system that ignores case sees a site path: every letter's case folded.
CString DiskForm(const CString& path) {
    return CString(std::string_view(FoldedCase(path.View())));
}
} // namespace

const CString* DocumentCopies::FindPath(const CString& path) const {
    const auto found = m_byPath.find(path);
    return found == m_byPath.end() ? nullptr : &found->second;
}

void DocumentCopies::RememberPath(const CString& path, const CString& target) {
    m_byPath.insert_or_assign(path, target);
}

const CString* DocumentCopies::FindFile(const CString& realPath) const {
    const auto found = m_byFile.find(realPath);
    return found == m_byFile.end() ? nullptr : &found->second;
}

// A path cannot be both a file and a folder: with a copy at "documents/a", neither "documents/A"
// nor "documents/a/b" is free.
bool DocumentCopies::IsFree(const CString& target) const {
    const CString form = DiskForm(target);
    if (m_files.contains(form) || m_folders.contains(form + "/"))
        return false;
    for (int slash = form.Find('/'); slash >= 0; slash = form.Find('/', slash + 1))
        if (m_files.contains(form.Left(slash)))
            return false;
    return true;
}

CString DocumentCopies::TakeFor(const CString& realPath, const CString& wanted) {
    CString target = wanted;
    const int prefix = static_cast<int>(std::strlen(kDocumentsFolder));
    // The wanted path must begin with "documents/": if "documents/a.txt" is taken, the next tries
    // are "documents/~2/a.txt" and "documents/~3/a.txt".
    for (int count = 2; !IsFree(target); ++count)
        target.Format("%s~%d/%s", kDocumentsFolder, count, static_cast<LPCTSTR>(wanted.Mid(prefix)));
    m_byFile.emplace(realPath, target);
    const CString form = DiskForm(target);
    m_files.insert(form);
    for (int slash = form.Find('/'); slash >= 0; slash = form.Find('/', slash + 1))
        m_folders.insert(form.Left(slash + 1));
    return target;
}
