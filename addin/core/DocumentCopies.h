// The file documents a publish run has copied into its site, so that every link to a document leads
// to its own copy: each path a model gives is looked at once in the run (a document that cannot be
// read is told once), one file read under two paths has one copy, and the copies of two different
// files never share a site path, even where their paths differ only in the case of any letter.
#pragma once

#include "afx/afx.h"

#include <unordered_map>
#include <unordered_set>

class DocumentCopies {
public:
    // The site path of the copy for a document path as the model gave it ('/' separators), or
    // nullptr when the run has not met the path yet; an empty site path: the document has no copy.
    const CString* FindPath(const CString& path) const;
    void RememberPath(const CString& path, const CString& target);

    // The site path given to a file by its real path (absolute, nothing resolved left), or nullptr.
    const CString* FindFile(const CString& realPath) const;
    // Gives a file a site path: `wanted` (lower case, below "documents/") when no other file's copy
    // is there, in a folder of that path, or in place of one of its folders; otherwise the same path
    // below a folder "~2/", "~3/" ... of "documents/", the first that is free.
    CString TakeFor(const CString& realPath, const CString& wanted);

    // The folder of the model file, real path and ending in '/', looked up once a run: empty when
    // the model names no absolute file.
    bool modelFolderKnown = false;
    CString modelFolder;

private:
    bool IsFree(const CString& target) const;

    std::unordered_map<CString, CString> m_byPath; // path as given -> site path or empty
    std::unordered_map<CString, CString> m_byFile; // real path -> site path
    std::unordered_set<CString> m_files;           // site paths of copies, case folded
    std::unordered_set<CString> m_folders;         // their folders, each ending in '/', case folded
};
