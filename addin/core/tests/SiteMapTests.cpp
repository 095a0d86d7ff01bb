// The site map: every folder and stem a safe name of its own, apart from every other whatever the
// case, blanks, separators or order, and from the site's own files.
#include "core/SiteMap.h"

#include "testsupport/ScopedLocale.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The names the disk sees for a path, lower case: a folder as it is, a stem with each extension.
std::set<std::string> DiskNames(const CString& path) {
    std::string text(path);
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!text.empty() && text.back() == '/')
        return {text.substr(0, text.size() - 1)};
    std::set<std::string> names;
    for (const char* extension : {".htm", ".txt", ".png", ".htm.txt", ".txt.htm", ".txt.txt", ".txt.png"})
        names.insert(text + extension);
    return names;
}

struct Named {
    char kind; // 'D' folder, 'S' stem
    const char* parent;
    const char* prefix;
    const char* name;
    const char* more = "";
};

CString Place(SiteMap& map, const Named& n) {
    return n.kind == 'D' ? map.Folder(n.parent, n.prefix, n.name) : map.Stem(n.parent, n.prefix, n.name, n.more);
}

// Pairs that would meet on disk: whichever comes first keeps its natural name, the other takes one of
// its own, in either order; asked again, each gives what it took.
TEST(SiteMap, NamesThatWouldMeetStayApartInEitherOrder) {
    const std::vector<std::pair<Named, Named>> pairs = {
        {{'D', "", "", "Logical View"}, {'D', "", "", "logical view"}},     // case
        {{'D', "", "", "Logical View"}, {'D', "", "", "Logical  View"}},    // blanks a folder drops
        {{'D', "", "", ""}, {'D', "", "", "_"}},                             // empty and its stand-in
        {{'D', "v/", "logpkg", "pkg-control"}, {'D', "v/", "logpkg", "pkg-con trol"}},
        {{'S', "f/", "uc", "ducd-main"}, {'S', "f/", "ucd", "ucd-main"}},  // joined without separator
        {{'S', "f/", "trn", "a", "bc"}, {'S', "f/", "trn", "ab", "c"}},
        {{'S', "f/", "ass", "ocendx"}, {'S', "f/", "assocend", "x"}},
        {{'S', "f/", "dgm", "x.txt"}, {'S', "f/", "dgm", "x"}},            // x.txt.htm is both's
        {{'S', "f/", "stv", "x.htm"}, {'S', "f/", "stv", "x"}},            // x.htm.txt is both's
        {{'S', "f/", "cls", "a/b"}, {'S', "f/", "cls", "a_b"}},            // separators as '_'
        {{'D', "", "", "A.htm"}, {'S', "", "", "a"}},                       // a folder where a page goes
    };
    for (const auto& [a, b] : pairs) {
        SCOPED_TRACE(std::string(a.name) + " / " + b.name);
        for (const bool aFirst : {true, false}) {
            SiteMap map;
            const CString first = aFirst ? Place(map, a) : Place(map, b);
            const CString second = aFirst ? Place(map, b) : Place(map, a);
            const Named& firstNamed = aFirst ? a : b;
            EXPECT_EQ(first, firstNamed.kind == 'D'
                                 ? SiteMap::NaturalFolder(firstNamed.parent, firstNamed.prefix, firstNamed.name)
                                 : SiteMap::NaturalStem(firstNamed.parent, firstNamed.prefix, firstNamed.name,
                                                        firstNamed.more));
            for (const std::string& name : DiskNames(first))
                EXPECT_EQ(DiskNames(second).count(name), 0u) << first << " and " << second << " meet";
            EXPECT_NE(std::string(second).find('~'), std::string::npos) << second;
            EXPECT_EQ(aFirst ? Place(map, a) : Place(map, b), first);
            EXPECT_EQ(aFirst ? Place(map, b) : Place(map, a), second);
        }
    }
}

// Letters beyond ASCII meet their other case as on a file system that ignores case, in the code page
// the run's text is in: of two folders or stems whose names differ so, the second takes a name of
// its own, whichever comes first; the names written keep their letters. Letters that are not case
// twins stay apart.
TEST(SiteMap, LettersOfEveryScriptMeetTheirOtherCase) {
    const struct {
        const char* locale;
        const char* a;
        const char* b;
        bool meet;
    } cases[] = {
        {"de_DE.UTF-8", "\xC3\x84pfel", "\xC3\xA4pfel", true}, // A and a with diaeresis
        {"el_GR.UTF-8", "\xCE\xA3", "\xCF\x83", true},         // capital and small sigma
        {"el_GR.UTF-8", "\xCF\x83", "\xCF\x82", true},         // small and final sigma
        // Cyrillic
        {"ru_RU.UTF-8", "\xD0\xA1\xD0\x92\xD0\x95\xD0\xA2", "\xD1\x81\xD0\xB2\xD0\xB5\xD1\x82", true},
        {"ru_RU.KOI8-R", "\xF3\xF7\xE5\xF4", "\xD3\xD7\xC5\xD4", true}, // the same in KOI8-R
        {"de_DE.ISO-8859-1", "\xC4pfel", "\xE4pfel", true},
        {"el_GR.ISO-8859-7", "\xD3", "\xF2", true}, // capital and final sigma
        {"de_DE.UTF-8", "\xC3\xA4pfel", "apfel", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.a + " / " + c.b);
        testsupport::ScopedLocale locale(c.locale);
        for (const char kind : {'D', 'S'}) {
            for (const bool aFirst : {true, false}) {
                SiteMap map;
                const Named first{kind, "f/", "cls", aFirst ? c.a : c.b};
                const Named second{kind, "f/", "cls", aFirst ? c.b : c.a};
                const auto natural = [kind](const char* name) {
                    return std::string("f/cls") + name + (kind == 'D' ? "/" : "");
                };
                EXPECT_EQ(std::string(Place(map, first)), natural(first.name));
                const std::string placed(Place(map, second));
                EXPECT_EQ(placed != natural(second.name), c.meet) << placed;
            }
        }
    }
}

// Two roots of one name (of two kinds, or listed twice) have folders of their own; each root keeps
// its folder.
TEST(SiteMap, RootsOfOneNameHaveFoldersOfTheirOwn) {
    SiteMap map;
    const CString component = map.Folder("", "", "index.html", "cpkgA");
    const CString deployment = map.Folder("", "", "index.html", "deppkgB");
    EXPECT_NE(component, deployment);
    EXPECT_EQ(map.Folder("", "", "index.html", "cpkgA"), component);
    EXPECT_EQ(map.Folder("", "", "index.html", "deppkgB"), deployment);
}

// Names the map hands out are taken too: a model name forged to be one takes one of its own.
TEST(SiteMap, ANameForgedAsATwinsNameTakesOneOfItsOwn) {
    SiteMap map;
    map.Stem("f/", "cls", "X");
    const CString twin = map.Stem("f/", "cls", "x");
    ASSERT_NE(twin, "f/clsx");
    const CString forged = map.Stem("f/", "", twin.Mid(2));
    EXPECT_NE(forged, twin);
    EXPECT_NE(std::string(forged).find('~'), std::string::npos);
}

// The site's own files and folders at the top, and the model page's stem, are no package's.
TEST(SiteMap, TheSitesOwnNamesAreReserved) {
    for (const char* name : {"index.html", "frames.html", "contents.html", "root.html", "unsupport.html",
                             "contents.cnt", "Documents", "webviewer", "looseends", "proj.htm"}) {
        SiteMap map;
        EXPECT_TRUE(map.IsTopNameTaken(name)) << name;
        EXPECT_NE(map.Folder("", "", name), SiteMap::NaturalFolder("", "", name)) << name;
    }
    SiteMap map;
    EXPECT_NE(map.Stem("", "pro", "j"), "proj");
    map.ReserveTopName("Start.html");
    EXPECT_NE(map.Folder("", "", "start.html"), "start.html/");
    EXPECT_FALSE(map.IsTopNameTaken("other.html"));
    map.Folder("", "", "Other.html");
    EXPECT_TRUE(map.IsTopNameTaken("other.html"));
}

// Every level is one safe name: no separator, no control character, never "." or "..", never empty,
// at most 200 bytes cut at a character's start.
TEST(SiteMap, EveryLevelIsOneSafeName) {
    const struct {
        const char* name;
        const char* folder;
    } cases[] = {
        {"/../../../../canary/pwned", "_.._.._.._.._canary_pwned/"},
        {"..", "__/"},
        {" . ", "_/"},
        {"", "_/"},
        {"a\\b\nc", "a_b_c/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SiteMap().Folder("", "", c.name), c.folder) << c.name;
    SiteMap map;
    EXPECT_EQ(map.Stem("f/", "", ".."), "f/__");
    std::string text(121, 'x');
    for (int i = 0; i < 40; ++i)
        text += "\xE2\x82\xAC"; // three bytes each
    const CString level = SiteMap::SafeLevel(text.c_str());
    EXPECT_LE(level.GetLength(), 200);
    const int mark = level.ReverseFind('~');
    ASSERT_GT(mark, 121);
    // The cut ends at a whole character: what stands before the mark is the text's start.
    EXPECT_EQ(text.substr(0, mark), std::string(level.Left(mark)));
    EXPECT_EQ((mark - 121) % 3, 0);
}

// Packages nested deeper than a path the file system takes: every folder stays within the bound,
// lies apart from every other, and its records still go into its parent package's folder.
TEST(SiteMap, FoldersTooDeepForTheFileSystemMoveUpAndKeepTheirParent) {
    SiteMap map;
    const CString root = map.Folder("", "", "Logical View", "pkg-logical");
    std::set<std::string> folders;
    CString parent = root;
    for (int depth = 0; depth < 60; ++depth) {
        const CString folder = map.Folder(parent, "logpkg", CString(std::string(150, 'a' + depth % 26).c_str()));
        EXPECT_LE(folder.GetLength(), SiteMap::kMaxFolderPath);
        EXPECT_EQ(folder.Left(root.GetLength()), root);
        EXPECT_EQ(map.ParentFolderOf(folder), parent);
        EXPECT_TRUE(folders.insert(std::string(folder)).second) << folder;
        EXPECT_EQ(map.Folder(parent, "logpkg", CString(std::string(150, 'a' + depth % 26).c_str())), folder);
        parent = folder;
    }
    EXPECT_EQ(map.ParentFolderOf("logicalview/logpkga/"), "logicalview/");
}

} // namespace
