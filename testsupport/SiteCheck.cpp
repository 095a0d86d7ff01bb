#include "testsupport/SiteCheck.h"

#include "testsupport/ImageMaps.h"
#include "testsupport/PictureFiles.h"
#include "testsupport/Programs.h"
#include "testsupport/ScratchFolder.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {
namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// "%20" and the like turned back into their bytes, as a web server reads a path.
std::string PercentDecoded(const std::string& text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// The scheme of a link as a browser reads it ("file", "http", "c", "javascript"): a letter, then
// letters, digits, '+', '-' and '.', up to a ':' before any '/', '?' or '#'; lower case. Empty for a
// relative link.
std::string SchemeOf(const std::string& link) {
    const std::size_t colon = link.find(':');
    if (colon == std::string::npos || colon == 0 || link.find_first_of("/?#") < colon ||
        !std::isalpha(static_cast<unsigned char>(link[0])))
        return {};
    const bool scheme =
        std::all_of(link.begin(), link.begin() + static_cast<long>(colon),
                    [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
    return scheme ? Lower(link.substr(0, colon)) : std::string();
}

// The schemes an external link may have; any other (javascript:, data:, a root named "c:") is a fault.
bool IsAllowedScheme(const std::string& scheme) {
    for (const char* allowed : {"http", "https", "ftp", "mailto", "file"})
        if (scheme == allowed)
            return true;
    return false;
}

// An attribute's value as a browser reads it: the entities the pages write ("&amp;", "&quot;",
// "&lt;", "&gt;", "&#39;" and the like) turned back into their characters.
std::string AttributeText(const std::string& value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::size_t end = value[i] == '&' ? value.find(';', i) : std::string::npos;
        const std::string entity =
            end == std::string::npos ? std::string() : value.substr(i + 1, end - i - 1);
        char c = 0;
        if (entity == "amp")
            c = '&';
        else if (entity == "quot")
            c = '"';
        else if (entity == "lt")
            c = '<';
        else if (entity == "gt")
            c = '>';
        else if (entity == "apos")
            c = '\'';
        else if (entity.size() > 1 && entity[0] == '#' &&
                 std::all_of(entity.begin() + 1, entity.end(),
                             [](unsigned char d) { return std::isdigit(d); }))
            c = static_cast<char>(std::stoi(entity.substr(1)));
        if (c != 0) {
            text += c;
            i = end;
        } else {
            text += value[i];
        }
    }
    return text;
}

// A contents field as the viewer reads it: a line of backslashes and one "(" or ")" loses one
// backslash (the form of a field that is "(" or ")" itself).
std::string ContentsField(const std::string& line) {
    const bool escaped = line.size() >= 2 && (line.back() == '(' || line.back() == ')') &&
                         line.find_first_not_of('\\') == line.size() - 1;
    return escaped ? line.substr(1) : line;
}

bool IsPicturePath(const fs::path& path) {
    const std::string extension = Lower(path.extension().string());
    return extension == ".bmp" || extension == ".png" || extension == ".jpg" || extension == ".jpeg" ||
           extension == ".gif";
}

// A GIF is read as far as a browser needs to size it: its signature, a size, and its trailer.
bool GifReads(const std::string& bytes) {
    if (bytes.size() < 14 || (bytes.compare(0, 6, "GIF87a") != 0 && bytes.compare(0, 6, "GIF89a") != 0))
        return false;
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const int width = byteAt(6) | byteAt(7) << 8, height = byteAt(8) | byteAt(9) << 8;
    return width > 0 && height > 0 && byteAt(bytes.size() - 1) == 0x3B;
}

// The value of every attribute of the names, in the page's markup outside its scripts; a script's
// own redirection (window.location = "...") counts as a link too.
struct Reference {
    std::string attribute; // lower case; "location" for a script's redirection
    std::string value;
};

std::vector<Reference> ReferencesOf(const std::string& page) {
    const std::string lower = Lower(page);
    std::vector<Reference> references;
    // The scripts' redirections, then the markup with the scripts blanked out.
    std::string markup = page;
    for (std::size_t at = lower.find("<script"); at != std::string::npos; at = lower.find("<script", at)) {
        const std::size_t end = std::min(lower.find("</script>", at), lower.size());
        const std::string script = page.substr(at, end - at);
        const std::string marker = "window.location = \"";
        for (std::size_t r = script.find(marker); r != std::string::npos; r = script.find(marker, r)) {
            r += marker.size();
            references.push_back({"location", script.substr(r, script.find('"', r) - r)});
        }
        std::fill(markup.begin() + static_cast<long>(at), markup.begin() + static_cast<long>(end), ' ');
        at = end;
    }
    const std::string lowerMarkup = Lower(markup);
    for (const std::string name : {"href", "src", "archive"}) {
        for (std::size_t at = lowerMarkup.find(name); at != std::string::npos;
             at = lowerMarkup.find(name, at + 1)) {
            if (at == 0 || !std::isspace(static_cast<unsigned char>(lowerMarkup[at - 1])))
                continue;
            std::size_t value = at + name.size();
            while (value < markup.size() && markup[value] == ' ')
                ++value;
            if (value >= markup.size() || markup[value] != '=')
                continue;
            ++value;
            while (value < markup.size() && markup[value] == ' ')
                ++value;
            if (value >= markup.size() || markup[value] != '"')
                continue;
            const std::size_t end = markup.find('"', value + 1);
            references.push_back({name, AttributeText(markup.substr(value + 1, end - value - 1))});
        }
    }
    // The picture of a picture applet.
    const std::string param = "<param name=\"href\" value=\"";
    for (std::size_t at = lower.find(param); at != std::string::npos; at = lower.find(param, at + 1)) {
        const std::size_t value = at + param.size();
        references.push_back({"picture", AttributeText(page.substr(value, page.find('"', value) - value))});
    }
    return references;
}

// A number attribute of the page's applet, -1 when there is none.
int AppletNumber(const std::string& lowerPage, const std::string& name) {
    const std::size_t applet = lowerPage.find("<applet");
    const std::size_t at = applet == std::string::npos ? applet : lowerPage.find(name + "=", applet);
    return at == std::string::npos ? -1 : std::atoi(lowerPage.c_str() + at + name.size() + 1);
}

class Checker {
public:
    Checker(const fs::path& site, const WrittenElsewhere& elsewhere)
        : site_(fs::weakly_canonical(site)), elsewhere_(elsewhere) {}

    // The links of the pages alone.
    SiteCheck RunPages() {
        linksOnly_ = true;
        for (const auto& entry : fs::recursive_directory_iterator(site_)) {
            const std::string extension = Lower(entry.path().extension().string());
            if (entry.is_regular_file() && (extension == ".htm" || extension == ".html"))
                CheckPage(entry.path());
        }
        return result_;
    }

    SiteCheck Run() {
        std::set<std::string> contentsFiles;
        for (const auto& entry : fs::recursive_directory_iterator(site_)) {
            if (!entry.is_regular_file())
                continue;
            const std::string extension = Lower(entry.path().extension().string());
            if (extension == ".htm" || extension == ".html")
                CheckPage(entry.path());
            else if (entry.path().filename() == "contents.cnt")
                contentsFiles.insert(InSite(entry.path()));
        }
        for (const std::string& file : contentsFiles)
            CheckContents(site_ / file);
        // A contents file no record names is never shown.
        for (const std::string& file : contentsFiles)
            if (file != "contents.cnt" && !namedContents_.count(file))
                Fault(file, "no record names this contents file");
        return result_;
    }

private:
    std::string InSite(const fs::path& path) const { return fs::relative(path, site_).generic_string(); }

    void Fault(const std::string& where, const std::string& what) {
        result_.faults.push_back(where + ": " + what);
    }

    // The file a link of a file in `folder` leads to; empty (and listed or a fault) when it leads to
    // none of the site's files.
    // The link is read as a browser reads an href and a web server the path it asks for: a scheme
    // before any '/' makes it a URL, '#' and '?' end the path, and "%XX" stands for its byte.
    fs::path Resolve(const std::string& where, const fs::path& folder, const std::string& link) {
        std::string path = link.substr(0, link.find_first_of("#?"));
        if (path.empty() && !link.empty())
            return {}; // a place in the same page
        if (path.empty()) {
            Fault(where, "an empty link");
            return {};
        }
        if (const std::string scheme = SchemeOf(link); !scheme.empty()) {
            if (IsAllowedScheme(scheme))
                result_.outside.push_back(where + ": " + link);
            else
                Fault(where, "links " + link + ", a URL of the scheme \"" + scheme + ":\"");
            return {};
        }
        if (path.front() == '/') {
            result_.outside.push_back(where + ": " + link);
            return {};
        }
        const fs::path target = (folder / PathOfHref(path)).lexically_normal();
        const std::string relative = target.lexically_relative(site_).generic_string();
        if (relative.empty() || relative.rfind("..", 0) == 0) {
            Fault(where, "links " + link + ", outside the site");
            return {};
        }
        if (!fs::is_regular_file(target)) {
            if (!elsewhere_ || !elsewhere_(relative))
                Fault(where, "links " + link + ", which is not there");
            return {};
        }
        return target;
    }

    void CheckPicture(const std::string& where, const fs::path& picture, int width = -1, int height = -1) {
        const auto [it, fresh] = pictures_.try_emplace(picture.string());
        if (fresh) {
            if (Lower(picture.extension().string()) == ".gif") {
                it->second = {GifReads(ReadFile(picture)) ? 1 : 0, 0};
            } else {
                try {
                    const PictureFile read = ReadPicture(picture);
                    if (!read.pixels.empty())
                        it->second = {read.width, read.height};
                } catch (const std::exception&) {
                    // a picture cut short: left unread
                }
            }
        }
        const auto [readWidth, readHeight] = it->second;
        if (readWidth == 0)
            Fault(where, "the picture " + InSite(picture) + " cannot be read");
        else if (width >= 0 && (width != readWidth || height != readHeight))
            Fault(where, "shows " + InSite(picture) + " as " + std::to_string(width) + "x" +
                             std::to_string(height) + ", but it is " + std::to_string(readWidth) + "x" +
                             std::to_string(readHeight));
    }

    void CheckPage(const fs::path& file) {
        const std::string where = InSite(file);
        const std::string page = ReadFile(file);
        const std::string lower = Lower(page);
        const fs::path folder = file.parent_path();
        // A page is written whole: its markup is closed at its end.
        const std::size_t end = lower.find_last_not_of(" \t\r\n");
        if (!linksOnly_ && (end == std::string::npos || !lower.substr(0, end + 1).ends_with("</html>")))
            Fault(where, "the page is not whole: it does not end with </html>");
        for (const Reference& reference : ReferencesOf(page)) {
            const fs::path target = Resolve(where, folder, reference.value);
            if (target.empty())
                continue;
            if (reference.attribute == "picture")
                CheckPicture(where, target, AppletNumber(lower, "width"), AppletNumber(lower, "height"));
            else if (reference.attribute == "src" && IsPicturePath(target))
                CheckPicture(where, target);
        }
        // The regions of a picture applet, after those of the image maps.
        std::size_t mapAreas = 0;
        for (std::size_t at = lower.find("<area "); at != std::string::npos;
             at = lower.find("<area ", at + 1))
            ++mapAreas;
        const std::vector<MapArea> areas = MapAreasOf(page);
        for (std::size_t i = mapAreas; i < areas.size(); ++i)
            Resolve(where, folder, AttributeText(areas[i].href));
    }

    void CheckContents(const fs::path& file) {
        const std::string where = InSite(file);
        const fs::path folder = file.parent_path();
        const std::string text = ReadFile(file);
        if (!text.empty() && text.back() != '\n')
            Fault(where, "the last line has no line end");
        if (text.find('\r') != std::string::npos)
            Fault(where, "a line ends with a carriage return");
        const Lines lines = SplitLines(text);
        std::size_t at = 0;
        const bool top = where == "contents.cnt";
        if (top) {
            if (lines.empty() || lines[0] != "View documentation")
                Fault(where, "does not begin with \"View documentation\"");
            else
                ++at;
        }
        int depth = 0;
        bool blockMayOpen = false; // right after a record, or after a block of one
        std::vector<std::size_t> openedAt;
        while (at < lines.size()) {
            const std::string& line = lines[at];
            const std::string lineWhere = where + ":" + std::to_string(at + 1);
            if (line == "(") {
                if (!blockMayOpen)
                    Fault(lineWhere, "\"(\" follows no record");
                ++depth;
                openedAt.push_back(at + 1);
                blockMayOpen = false;
                ++at;
            } else if (line == ")") {
                if (depth == 0) {
                    Fault(lineWhere, "\")\" closes no block");
                } else {
                    --depth;
                    openedAt.pop_back();
                }
                blockMayOpen = true;
                ++at;
            } else if (at + 6 > lines.size()) {
                Fault(lineWhere, "a record cut off after " + std::to_string(lines.size() - at) + " lines");
                break;
            } else {
                CheckRecord(lineWhere, folder, lines, at);
                blockMayOpen = true;
                at += 6;
            }
        }
        for (const std::size_t line : openedAt)
            Fault(where + ":" + std::to_string(line), "\"(\" is never closed");
    }

    // A record of six lines: label, icon, page, documentation, child contents file, child folder.
    // Two records that lead to one page stand for one element, or one element's page was
    // written over by another's.
    void CheckRecord(const std::string& where, const fs::path& folder, const Lines& lines, std::size_t at) {
        const std::string label = ContentsField(lines[at]);
        const std::string icon = ContentsField(lines[at + 1]);
        const std::string page = ContentsField(lines[at + 2]);
        const std::string documentation = ContentsField(lines[at + 3]);
        const std::string childFile = ContentsField(lines[at + 4]);
        const std::string childFolder = ContentsField(lines[at + 5]);
        if (icon.empty()) {
            Fault(where, "the record \"" + label + "\" has no icon");
        } else if (const fs::path target = Resolve(where, folder, icon); !target.empty()) {
            CheckPicture(where, target);
        }
        if (!page.empty()) {
            // Pages only: one external document may stand under several elements.
            if (const fs::path target = Resolve(where, folder, page);
                !target.empty() && (target.extension() == ".htm" || target.extension() == ".html")) {
                // A swim lane's record stands again wherever the lane is reached (in each decision
                // and synchronization that lies in it), the same record each time.
                const std::string record =
                    label + "\n" + fs::path(icon).filename().string() + "\n" + documentation;
                const auto [first, fresh] = recordOfPage_.try_emplace(
                    InSite(target), std::make_pair(where + " \"" + label + "\"", record));
                const bool sameLane =
                    first->second.second == record && fs::path(icon).filename() == "swimlane.gif";
                if (!fresh && !sameLane)
                    Fault(where, "the record \"" + label + "\" leads to " + InSite(target) +
                                     ", the page of the record " + first->second.first);
            }
        }
        if (!documentation.empty())
            Resolve(where, folder, documentation);
        if (childFile.empty() && childFolder.empty())
            return;
        if (childFolder.empty() || childFolder.back() != '/' || childFile != childFolder + "contents.cnt") {
            Fault(where, "the record \"" + label + "\" names the contents file \"" + childFile +
                             "\" and the folder \"" + childFolder + "\"");
            return;
        }
        if (const fs::path target = Resolve(where, folder, childFile); !target.empty())
            namedContents_.insert(InSite(target));
    }

    fs::path site_;
    WrittenElsewhere elsewhere_;
    bool linksOnly_ = false;
    SiteCheck result_;
    std::map<std::string, std::pair<int, int>> pictures_; // read once: width and height, 0 when unreadable
    std::set<std::string> namedContents_;
    // A page by its path: where the first record that names it stands, and that record.
    std::map<std::string, std::pair<std::string, std::string>> recordOfPage_;
};

} // namespace

std::string PathOfHref(const std::string& href) {
    return PercentDecoded(href.substr(0, href.find_first_of("#?")));
}

SiteCheck CheckSite(const fs::path& site, const WrittenElsewhere& elsewhere) {
    return Checker(site, elsewhere).Run();
}

SiteCheck CheckPageLinks(const fs::path& site, const WrittenElsewhere& elsewhere) {
    return Checker(site, elsewhere).RunPages();
}

FolderSnapshot SnapshotOf(const fs::path& folder) {
    FolderSnapshot snapshot;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            snapshot[fs::relative(entry.path(), folder).generic_string()] = {entry.file_size(),
                                                                             entry.last_write_time()};
    return snapshot;
}

std::vector<std::string> WrittenOutside(const FolderSnapshot& before, const FolderSnapshot& after,
                                        const std::string& inside, const std::vector<std::string>& expected) {
    const std::string prefix = EndsWith(inside, "/") ? inside : inside + "/";
    std::vector<std::string> written;
    for (const auto& [path, state] : after) {
        if (path.rfind(prefix, 0) == 0 || std::find(expected.begin(), expected.end(), path) != expected.end())
            continue;
        const auto earlier = before.find(path);
        if (earlier == before.end() || earlier->second != state)
            written.push_back(path);
    }
    return written;
}

} // namespace testsupport
