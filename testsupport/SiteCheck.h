// A published site as a reader meets it: every page is whole, every link of every page and every
// entry of every "contents.cnt" leads to a file of the site, every contents file is well formed,
// every picture a page shows can be read, and a run wrote nothing beside its site.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct SiteCheck {
    // What a reader would stumble on, each as "where: what" (the file's path in the site first).
    std::vector<std::string> faults;
    // Links that lead outside the site by design, each as "where: link": an external document's
    // original path (absolute) and URLs of the schemes http, https, ftp, mailto and file. A link of
    // any other scheme (javascript:, or a relative link whose first segment reads as one) is a fault.
    std::vector<std::string> outside;
    // Every link of a page and every field of a contents record that leads to a file of the site,
    // as the paths in the site of the file that holds it and of the file it leads to.
    std::vector<std::pair<std::string, std::string>> reached;
};

// Whether a file that the site links and that is missing, by its path in the site, is one that the
// caller knows others write (a part of a site a test writes with some of the publishers) or that a
// run cut short could not write.
using WrittenElsewhere = std::function<bool(const std::string& pathInSite)>;

// Checks every page (.htm, .html) and every "contents.cnt" below the site's folder. Links are read
// as a browser and a web server read them ('?' and '#' end the path, "%XX" is its byte, a ':'
// before any '/' makes a URL), contents files as the viewer reads them (a field of backslashes and
// "(" or ")" loses one backslash), and no two records may lead to one page (a swim lane's same
// record, which stands again wherever the lane is reached, excepted) nor to one child contents
// file. Each contents file is also read the way viewer/contents.html's script reads it (its title
// line in any file, "(" and ")" as labels where no block can open or close, the text as UTF-8 or
// else windows-1252, each link as a browser resolves a URL) and that tree must be the one the file
// holds as written (labels in the character set the site's pages declare). Every page the add-in
// generates closes the bold text it opens and holds no NUL byte, and the character set the pages
// declare is one browsers know by that label. A missing file that `elsewhere` names is no fault.
SiteCheck CheckSite(const std::filesystem::path& site, const WrittenElsewhere& elsewhere = {});

// Checks the links of every page below the folder alone, as CheckSite does: for a part of a site
// that a test writes with some of the publishers, whose contents files are not whole.
SiteCheck CheckPageLinks(const std::filesystem::path& site, const WrittenElsewhere& elsewhere);

// The path a web server reads from a relative href: up to its '?' or '#', each "%XX" its byte.
std::string PathOfHref(const std::string& href);

// The character set the site's pages declare (the root page's, else the model page's "proj.htm");
// UTF-8 when none does. The page that declares it goes into *page when given.
std::string DeclaredCharset(const std::filesystem::path& site, std::string* page = nullptr);
// Whether browsers know a character set by this label (any case): the labels of UTF-8 and of the
// single-byte sets, as the encoding standard of the web lists them ("koi8-r", not "koi-8-r").
bool BrowsersKnowCharsetLabel(const std::string& label);
// Bytes of the character set as UTF-8, a sequence the set does not have as U+FFFD; a set that the
// system does not know is read as the viewer reads it (UTF-8 where the bytes are, else
// windows-1252).
std::string FromCharset(const std::string& bytes, const std::string& charset);
// UTF-8 text as a page in the character set shows it, read back as UTF-8: each character the set
// lacks as '?' (and a NUL as it is).
std::string AsCharsetShows(const std::string& text, const std::string& charset);
// A code point as UTF-8.
std::string Utf8(char32_t c);
// The label of every record of the site's contents files, in the character set the site's pages
// declare, as UTF-8: as the viewer shows them ("\\(" as "("); each with its contents file's path in
// the site.
std::vector<std::pair<std::string, std::string>> ContentsLabels(const std::filesystem::path& site);
// The text a browser shows of some markup: tags left out, entities ("&amp;", "&#39;") as their
// characters and "&nbsp;" as a blank; the bytes stay as they are.
std::string HtmlText(const std::string& markup);

// The regular files below a folder by their path in it, each with its size and time of change:
// taken before and after a run to see what the run wrote.
using FolderSnapshot = std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>>;
FolderSnapshot SnapshotOf(const std::filesystem::path& folder);

// The files that are new or changed in `after`, other than those below `inside` (a path in the
// snapshot's folder, such as the site's folder) and those named in `expected`.
std::vector<std::string> WrittenOutside(const FolderSnapshot& before, const FolderSnapshot& after,
                                        const std::string& inside,
                                        const std::vector<std::string>& expected = {});

} // namespace testsupport
