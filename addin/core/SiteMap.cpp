#include "core/SiteMap.h"

#include "core/Helpers.h"
#include "core/SiteFiles.h"
#include "resources/ResourceIds.h"
#include "win/locale.h"

namespace {
// The longest name of one level (file systems take 255 bytes; the extension, and a twin's mark, are
// added to it).
constexpr int kMaxLevel = 200;
// The length of the '~' and hexadecimal digits that end a cut level.
constexpr int kCutMarkLength = 17;

// Separates the parts of what a name stands for; no name holds it as it is written.
constexpr char kPartSeparator = '\x1f';

// The names the disk sees for a folder (the path itself) and for a stem (the stem with each
// extension a run gives it: page, documentation file, pictures, and the files an analysis
// diagram's picture page and a state's documentation name after them).
const char* const kFolderForms[] = {"", nullptr};
const char* const kStemForms[] = {".htm",     ".txt",     ".bmp",     ".png",     ".jpg",     ".htm.txt",
                                  ".txt.htm", ".txt.txt", ".txt.bmp", ".txt.png", ".txt.jpg", nullptr};

// The site's own names at the top of the site: the frame pages and the viewer's files, the folders
// of icons, document copies and association pages, the top contents file and the model's own page.
// The usual names of the root page are kept free too: the run reserves the one it is given only after
// the package tree has named the roots' folders.
const char* const kTopNames[] = {"frames.html", "contents.html", "root.html",  "unsupport.html",
                                 "browser.jar", "intro.html",    "webviewer",  "documents",
                                 "looseends",   "contents.cnt",  "index.html", "index.htm"};
constexpr char kModelStem[] = "proj";

CString Lower(CString text) {
    text.MakeLower();
    return text;
}

// The form in which a file system that ignores case sees a path: every letter's case folded.
CString DiskForm(const CString& path) {
    return CString(std::string_view(FoldedCase(path.View())));
}

CString FolderLevel(const CString& prefix, const CString& name) {
    CString level = SiteMap::SafeLevel(prefix + name);
    NormalizePath(level, TRUE); // a folder's level holds no blanks
    if (level.IsEmpty())
        level = "_";
    return Lower(level);
}

CString StemLevel(const CString& prefix, const CString& name, const CString& more) {
    return Lower(SiteMap::SafeLevel(prefix + name + more));
}

CString KeyOf(char kind, const CString& folder, const CString& prefix, const CString& name, const CString& more) {
    CString key;
    key += kind;
    // A prefix names the kind of file in any case ("Decisions" and "decisions" are one kind).
    key += folder + kPartSeparator + Lower(prefix) + kPartSeparator + name + kPartSeparator + more;
    return key;
}
} // namespace

SiteMap::SiteMap() {
    for (const char* name : kTopNames)
        ReserveTopName(name);
    Take(kModelStem, kStemForms, TakenNames::Generated);
}

void SiteMap::ReserveTopName(const CString& name) {
    m_taken.Take(TakenNames::Hash(DiskForm(name)), TakenNames::Generated);
}

bool SiteMap::IsTopNameTaken(const CString& name) const {
    return m_taken.Find(TakenNames::Hash(DiskForm(name))) != nullptr;
}

CString SiteMap::PathCharsOf(const CString& text) {
    CString name = text;
    for (int i = 0; i < name.GetLength(); ++i) {
        const char c = name[i];
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            name.SetAt(i, '_');
    }
    return name;
}

CString SiteMap::SafeLevel(const CString& text) {
    CString name = PathCharsOf(text);
    CString bare = name;
    bare.Remove(' ');
    if (bare == "." || bare == "..")
        name.Replace('.', '_');
    if (bare.IsEmpty())
        return "_";
    if (name.GetLength() <= kMaxLevel)
        return name;
    int cut = kMaxLevel - kCutMarkLength;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut; // not inside a UTF-8 character
    CString shortened = name.Left(cut);
    shortened.AppendFormat("~%016llx", static_cast<unsigned long long>(WideTextHash(text)));
    return shortened;
}

CString SiteMap::NaturalFolder(const CString& parent, const CString& prefix, const CString& name) {
    return parent + FolderLevel(prefix, name) + "/";
}

CString SiteMap::NaturalStem(const CString& folder, const CString& prefix, const CString& name,
                             const CString& more) {
    return folder + StemLevel(prefix, name, more);
}

CString SiteMap::Folder(const CString& parent, const CString& prefix, const CString& name,
                        const CString& identity) {
    const CString key = KeyOf('D', parent, prefix, name, identity);
    const CString level = FolderLevel(prefix, name);
    if (parent.GetLength() + level.GetLength() + 1 <= kMaxFolderPath)
        return Place(key, parent, level, "/", kFolderForms);
    const int slash = parent.Find('/');
    const CString top = slash >= 0 ? parent.Left(slash + 1) : CString();
    CString moved = FolderLevel(prefix, CString());
    moved.AppendFormat("~%016llx", static_cast<unsigned long long>(WideTextHash(key)));
    const CString path = Place(key, top, moved, "/", kFolderForms);
    m_movedUp.emplace(path, parent);
    return path;
}

CString SiteMap::ParentFolderOf(const CString& folder) const {
    if (const auto moved = m_movedUp.find(folder); moved != m_movedUp.end())
        return moved->second;
    return NaturalParentFolder(folder);
}

CString SiteMap::NaturalParentFolder(const CString& folder) {
    const CString withoutLast = folder.Left(folder.GetLength() > 0 ? folder.GetLength() - 1 : 0);
    const int slash = withoutLast.ReverseFind('/');
    return slash >= 0 ? withoutLast.Left(slash + 1) : CString();
}

CString SiteMap::Stem(const CString& folder, const CString& prefix, const CString& name, const CString& more,
                      LPDISPATCH element) {
    return Place(KeyOf('S', folder, prefix, name, more), folder, StemLevel(prefix, name, more), "",
                 kStemForms, element);
}

bool SiteMap::IsFree(const CString& path, const char* const* extensions, std::uint64_t owner) const {
    const CString form = DiskForm(path);
    for (const char* const* extension = extensions; *extension; ++extension) {
        const std::uint64_t* taken = m_taken.Find(TakenNames::Hash(form + *extension));
        if (taken && *taken != owner)
            return false;
    }
    return true;
}

void SiteMap::Take(const CString& path, const char* const* extensions, std::uint64_t owner) {
    const CString form = DiskForm(path);
    for (const char* const* extension = extensions; *extension; ++extension)
        m_taken.Take(TakenNames::Hash(form + *extension), owner);
}

CString SiteMap::Place(const CString& key, const CString& folder, const CString& level, const char* tail,
                       const char* const* extensions, LPDISPATCH element) {
    if (const auto found = m_placed.find(key); found != m_placed.end()) {
        if (found->second.element == nullptr)
            found->second.element = element;
        return found->second.path;
    }
    const std::uint64_t owner = TakenNames::Hash(key);
    CString path = folder + level;
    if (!IsFree(path, extensions, owner)) {
        CString twin = path;
        twin.AppendFormat("~%08x", static_cast<unsigned>(TextHash(key)));
        path = twin;
        for (int count = 2; !IsFree(path, extensions, owner); ++count)
            path.Format("%s-%d", static_cast<LPCTSTR>(twin), count);
    }
    Take(path, extensions, owner);
    path += tail;
    m_placed.emplace(key, Placed{path, element});
    return path;
}

std::unordered_map<std::string, LPDISPATCH>
SiteMap::ElementsOfPages(const std::set<std::string>& pages) const {
    std::unordered_map<std::string, LPDISPATCH> elements;
    if (pages.empty())
        return elements;
    for (const auto& [key, placed] : m_placed) {
        if (placed.element == nullptr)
            continue;
        // The element's page, and an analysis diagram's picture page, named after its text file.
        for (const CString& path :
             {placed.path + sitefile::kPage, placed.path + sitefile::kText + sitefile::kPage})
            if (const auto page = pages.find(std::string(path)); page != pages.end())
                elements.emplace(*page, placed.element);
    }
    return elements;
}
