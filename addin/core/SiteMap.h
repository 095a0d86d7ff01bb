// The names of every file and folder a publish run writes into its site, from what each one is: a
// folder of a package or root, or the stem of an element's files (its page, documentation file,
// picture and the files named after them). Every writer and every link asks the map, so a page is
// named once, and the writer and each link to it agree.
//
// A name is made of the model's texts, which are hostile input: each level is a safe file name (no
// separator, no control character, never "." or "..", at most 200 bytes). The whole site path is
// registered in the form the disk would give it (every letter's case folded, as a file system that
// ignores case compares names; a folder without its blanks) with every extension a stem takes, so
// no two elements, kinds of file or folders meet, whatever their case, blanks or order in the run,
// and none takes the name of a file of the site's own. The one
// met second takes "~" and eight hexadecimal digits of a hash of what it is (then "-2", "-3" ...),
// which the map registers too.
#pragma once

#include "afx/afx.h"
#include "core/TakenNames.h"

#include <set>
#include <string>
#include <unordered_map>

class SiteMap {
public:
    static constexpr int kMaxFolderPath = 1024;

    // The site's own files and folders at the top of the site are reserved.
    SiteMap();

    // Reserves a name at the top of the site (a file or folder of the site's own, such as the root
    // page the user named); no folder or stem takes it afterwards.
    void ReserveTopName(const CString& name);
    // Whether a name at the top of the site is the site's own or taken by a folder or file the map
    // has named.
    bool IsTopNameTaken(const CString& name) const;

    // The folder of a package below `parent` (a site folder, "" for the top): parent, the level
    // made of prefix + name and "/". A root's folder has no prefix; its name is the root's name, and
    // `identity` (its unique name) tells two roots of one name apart. A folder whose path would pass
    // kMaxFolderPath bytes lies at the top of its root's folder instead, named by its prefix, "~"
    // and a hash of what it stands for, so that no nesting of packages makes a path longer than the
    // file system takes.
    CString Folder(const CString& parent, const CString& prefix, const CString& name,
                   const CString& identity = CString());
    // The folder whose contents file holds the record of `folder`: the folder of the package
    // above it. A folder lies in it, but for one whose path grew too long for the file system at
    // its place: that one lies at the top of its root's folder, and the map remembers its parent.
    CString ParentFolderOf(const CString& folder) const;
    // The stem of an element's files in `folder`: folder and the name made of prefix + name +
    // more, lower case; the files are the stem and an extension. The parts are kept apart in
    // what the name stands for, so "uc" + "dmain" and "ucd" + "main" are two stems.
    // The element whose files they are, when given, is kept with the stem (the host keeps one
    // object per element while its model is open).
    CString Stem(const CString& folder, const CString& prefix, const CString& name,
                 const CString& more = CString(), LPDISPATCH element = nullptr);

    // The same names where no map is at hand (a writer used outside a run): the natural form,
    // without registry.
    static CString NaturalFolder(const CString& parent, const CString& prefix, const CString& name);
    static CString NaturalStem(const CString& folder, const CString& prefix, const CString& name,
                               const CString& more = CString());
    // The folder's path without its last level.
    static CString NaturalParentFolder(const CString& folder);

    // A text made a safe name of one level: separators, NUL and the other control characters
    // become '_'; a level that is "." or ".." once its blanks are gone has its dots as '_'; a level
    // with nothing left once its blanks are gone is "_"; a text beyond 200 bytes is cut at a
    // character's start to 183 and ends in '~' and 16 hexadecimal digits of a hash of the whole
    // text.
    static CString SafeLevel(const CString& text);
    // The text with separators and control characters below 0x20 made '_'.
    static CString PathCharsOf(const CString& text);

    // The elements whose pages (a stem and ".htm", or the ".txt.htm" an analysis diagram's picture
    // page takes) are among the site paths given, by page: what Stem was told a stem stands for; a
    // page of no element (a file of the site's own) is left out.
    std::unordered_map<std::string, LPDISPATCH> ElementsOfPages(const std::set<std::string>& pages) const;

private:
    // Whether every name the disk would see for the path (each with the extensions) is free or
    // this owner's already.
    bool IsFree(const CString& path, const char* const* extensions, std::uint64_t owner) const;
    void Take(const CString& path, const char* const* extensions, std::uint64_t owner);
    // The path for the key: natural (folder + level, and the tail) when free, else the level with
    // "~" and a hash of the key, then a count.
    CString Place(const CString& key, const CString& folder, const CString& level, const char* tail,
                  const char* const* extensions, LPDISPATCH element = nullptr);

    struct Placed {
        CString path;
        LPDISPATCH element; // whose files the path names, or null
    };
    TakenNames m_taken;                            // disk forms of the names taken, and by whom
    std::unordered_map<CString, Placed> m_placed;  // what a name stands for -> its path
    std::unordered_map<CString, CString> m_movedUp; // folders too deep where they were -> parent
};
