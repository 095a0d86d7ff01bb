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

// A link with a scheme ("file:", "http:", "c:"): the letters before a ':' that comes before any '/'.
bool HasScheme(const std::string& link) {
    const std::size_t colon = link.find(':');
    return colon != std::string::npos && colon > 0 && link.find('/') > colon &&
           std::all_of(link.begin(), link.begin() + static_cast<long>(colon),
                       [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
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
            references.push_back({name, markup.substr(value + 1, end - value - 1)});
        }
    }
    // The picture of a picture applet.
    const std::string param = "<param name=\"href\" value=\"";
    for (std::size_t at = lower.find(param); at != std::string::npos; at = lower.find(param, at + 1)) {
        const std::size_t value = at + param.size();
        references.push_back({"picture", page.substr(value, page.find('"', value) - value)});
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
    Checker(const fs::path& site, const PendingPage& pending)
        : site_(fs::weakly_canonical(site)), pending_(pending) {}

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
    fs::path Resolve(const std::string& where, const fs::path& folder, const std::string& link) {
        std::string path = link.substr(0, link.find_first_of("#?"));
        if (path.empty() && !link.empty())
            return {}; // a place in the same page
        if (path.empty()) {
            Fault(where, "an empty link");
            return {};
        }
        if (HasScheme(path) || path.front() == '/') {
            result_.outside.push_back(where + ": " + link);
            return {};
        }
        const fs::path target = (folder / PercentDecoded(path)).lexically_normal();
        const std::string relative = target.lexically_relative(site_).generic_string();
        if (relative.empty() || relative.rfind("..", 0) == 0) {
            Fault(where, "links " + link + ", outside the site");
            return {};
        }
        if (!fs::is_regular_file(target)) {
            if (pending_ && pending_(relative, where))
                result_.pending.push_back(where + ": " + link);
            else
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
        if (end == std::string::npos || !lower.substr(0, end + 1).ends_with("</html>"))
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
            Resolve(where, folder, areas[i].href);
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
    void CheckRecord(const std::string& where, const fs::path& folder, const Lines& lines, std::size_t at) {
        const std::string& icon = lines[at + 1];
        const std::string& page = lines[at + 2];
        const std::string& documentation = lines[at + 3];
        const std::string& childFile = lines[at + 4];
        const std::string& childFolder = lines[at + 5];
        if (icon.empty()) {
            Fault(where, "the record \"" + lines[at] + "\" has no icon");
        } else if (const fs::path target = Resolve(where, folder, icon); !target.empty()) {
            CheckPicture(where, target);
        }
        for (const std::string* link : {&page, &documentation})
            if (!link->empty())
                Resolve(where, folder, *link);
        if (childFile.empty() && childFolder.empty())
            return;
        if (childFolder.empty() || childFolder.back() != '/' || childFile != childFolder + "contents.cnt") {
            Fault(where, "the record \"" + lines[at] + "\" names the contents file \"" + childFile +
                             "\" and the folder \"" + childFolder + "\"");
            return;
        }
        if (const fs::path target = Resolve(where, folder, childFile); !target.empty())
            namedContents_.insert(InSite(target));
    }

    fs::path site_;
    PendingPage pending_;
    SiteCheck result_;
    std::map<std::string, std::pair<int, int>> pictures_; // read once: width and height, 0 when unreadable
    std::set<std::string> namedContents_;
};

} // namespace

SiteCheck CheckSite(const fs::path& site, const PendingPage& pending) {
    return Checker(site, pending).Run();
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
