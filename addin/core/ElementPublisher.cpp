#include "core/ElementPublisher.h"

#include "core/Helpers.h"
#include "core/PageFile.h"
#include "core/RunContext.h"
#include "hostmodel/HostProxies.h"
#include "resources/ResourceIds.h"
#include "win/files.h"


namespace {
// The longest name of one folder or file level a path name gives (file systems take 255 bytes; the
// page's extension is added to it).
constexpr int kMaxPathName = 200;

// The length of the '~' and hexadecimal digits that end a cut name.
constexpr int kCutMarkLength = 17;

// A name cut to kMaxPathName bytes, at a character's start, ending in '~' and 16 hexadecimal
// digits of a hash of the whole text, so that long names that differ only after the cut stay apart.
CString ShortenedPathName(const CString& name, const CString& text) {
    int cut = kMaxPathName - kCutMarkLength;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut; // not inside a UTF-8 character
    CString shortened = name.Left(cut);
    shortened.AppendFormat("~%016llx", static_cast<unsigned long long>(WideTextHash(text)));
    return shortened;
}

// Whether a name ends as a cut name does, so that it could be one.
bool EndsAsCutName(const CString& name) {
    const int length = name.GetLength();
    if (length < kCutMarkLength || name[length - kCutMarkLength] != '~')
        return false;
    for (int i = length - kCutMarkLength + 1; i < length; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

CString OutputFolderOf(const RunContext* run) {
    return run ? run->GetOutputFolder() : CString();
}

// A folder that cannot be made shows up as a page file that cannot be written. A symbolic link in
// a folder's place is replaced by the folder: nothing is written outside the output folder.
void CreateMissingFolder(RunContext* run, const CString& folder) {
    if (run)
        run->MakeRealFolderOnce(folder);
    else
        MakeRealFolder(folder);
}
} // namespace

ElementPublisher::ElementPublisher(LPDISPATCH element) : m_element(element), m_run(GetMainDialog()) {
    m_element->AddRef();
}

ElementPublisher::~ElementPublisher() {
    m_element->Release();
}

void ElementPublisher::CreateFolders() const {
    const CString output = OutputFolderOf(m_run);
    const CString contentsFile = LoadResString(IDS_CONTENTS_FILE);
    for (int slash = m_folder.Find('/'); slash >= 0; slash = m_folder.Find('/', slash + 1)) {
        const CString level = output + m_folder.Left(slash + 1);
        CreateMissingFolder(m_run, level);
        const CString stale = level + contentsFile;
        if (FileExists(stale))
            RemoveFile(stale);
    }
}

CString ElementPublisher::FullOutputPath(const CString& path) const {
    const CString output = OutputFolderOf(m_run);
    CString site = path;
    NormalizePath(site, FALSE);
    if (site.GetLength() >= output.GetLength() && site.Left(output.GetLength()) == output)
        site = site.Mid(output.GetLength());
    site.MakeLower();
    for (int slash = site.Find('/'); slash >= 0; slash = site.Find('/', slash + 1))
        CreateMissingFolder(m_run, output + site.Left(slash + 1));
    return output + site;
}

BOOL ElementPublisher::OpenPageFile(CPageFile& file, const CString& path, BOOL append) const {
    const UINT flags = append ? CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite
                              : CFile::modeCreate | CFile::modeWrite;
    const BOOL opened = file.Open(FullOutputPath(path), flags, nullptr);
    if (append && opened)
        file.SetAppend();
    return opened;
}

void ElementPublisher::PrependFolder(const CString& text) {
    CString level = text;
    NormalizePath(level, TRUE);
    level.MakeLower();
    if (level.IsEmpty() || level[level.GetLength() - 1] != '/')
        level += "/";
    m_folder = level + m_folder;
}

CString ElementPublisher::GetParentFolder() const {
    const CString withoutLast = m_folder.Left(m_folder.GetLength() > 0 ? m_folder.GetLength() - 1 : 0);
    const int slash = withoutLast.ReverseFind('/');
    return slash >= 0 ? withoutLast.Left(slash + 1) : CString();
}

CString ElementPublisher::RelativePath(const CString& target, const CString& base) {
    CString to = target;
    CString from = base;
    to.MakeLower();
    from.MakeLower();
    NormalizePath(to, FALSE);
    if (to == from)
        return CString();
    int common = 0;
    for (int i = 0; i < to.GetLength() && i < from.GetLength() && to[i] == from[i]; ++i) {
        if (to[i] == '/')
            common = i + 1;
    }
    CString result;
    for (int i = common; i < from.GetLength(); ++i) {
        if (from[i] == '/')
            result += "../";
    }
    return result + to.Mid(common);
}

CString ElementPublisher::PathCharsOf(const CString& text) {
    CString name = text;
    for (int i = 0; i < name.GetLength(); ++i) {
        const char c = name[i];
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            name.SetAt(i, '_');
    }
    return name;
}

CString ElementPublisher::PathNameOf(const CString& text) {
    CString name = PathCharsOf(text);
    CString bare = name;
    bare.Remove(' ');
    if (bare == "." || bare == "..")
        name.Replace('.', '_');
    // A name with nothing left once its blanks are gone would make an empty level: a folder of
    // it would start with a separator.
    if (bare.IsEmpty())
        return "_";
    const bool cut = name.GetLength() > kMaxPathName;
    if (cut)
        name = ShortenedPathName(name, text);
    RunContext* run = GetMainDialog();
    return run && (cut || EndsAsCutName(name)) ? run->DistinctPathName(text, name) : name;
}

void ElementPublisher::ReadNames() {
    ModelElementProxy element;
    element.AttachDispatch(m_element, FALSE);
    m_name = element.GetName();
    m_uniqueName = UniqueNameOf(m_element);
}

void ElementPublisher::SetFileBase(LPCTSTR prefix) {
    m_fileBase = PathNameOf(CString(prefix) + m_uniqueName);
    m_fileBase.MakeLower();
}

void ElementPublisher::TakePlaceOf(const ElementPublisher& owner) {
    PrependFolder(owner.GetFolder());
    m_publishState = owner.GetPublishState();
}
