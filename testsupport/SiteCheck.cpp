#include "testsupport/SiteCheck.h"

#include "testsupport/ImageMaps.h"
#include "testsupport/PictureFiles.h"
#include "testsupport/Programs.h"
#include "testsupport/ScratchFolder.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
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

// ---- Text as the viewer and as the site's character set read it ----


// Whether the bytes are UTF-8 as a strict decoder takes them: no overlong form, no surrogate, nothing
// past U+10FFFF, no sequence cut short.
bool IsUtf8(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const int more = b < 0x80                 ? 0
                         : b >= 0xC2 && b <= 0xDF ? 1
                         : b >= 0xE0 && b <= 0xEF ? 2
                         : b >= 0xF0 && b <= 0xF4 ? 3
                                                  : -1;
        if (more < 0 || i + static_cast<std::size_t>(more) >= bytes.size())
            return false;
        char32_t c = more == 0 ? b : b & (0x3F >> more);
        for (int k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = c << 6 | (next & 0x3F);
        }
        if ((more == 2 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
            (more == 3 && (c < 0x10000 || c > 0x10FFFF)))
            return false;
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

// windows-1252 as browsers decode it: the bytes 0x80 to 0x9F by this table (the five the set leaves
// undefined stand for the control characters of their number), every other byte for its own code point.
std::string Windows1252(const std::string& bytes) {
    static const char32_t kHigh[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                       0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    std::string text;
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        text += b >= 0x80 && b < 0xA0 ? Utf8(kHigh[b - 0x80]) : Utf8(b);
    }
    return text;
}

// Whether a path relative to the site's folder leads out of it: its first level is "..", not a name
// that begins with two dots.
bool LeadsUp(const std::string& relative) {
    return relative == ".." || relative.starts_with("../");
}

// The text of a contents file as the viewer's script decodes it: UTF-8 where the bytes are, else
// windows-1252.
std::string ViewerDecoded(const std::string& bytes) {
    return IsUtf8(bytes) ? bytes : Windows1252(bytes);
}

// The bytes read in the character set the site's pages declare, as UTF-8; a byte sequence the set
// does not have becomes U+FFFD. Empty with ok false when the set is not known here.
// The C library converter's name of a character set label: the label itself, but for the labels of
// ISO-8859-6 and -8 that tell the order the text is in ("iso-8859-8-i"), which the converter does
// not know and which change no byte.
std::string ConverterName(const std::string& charset) {
    const std::string folded = Lower(charset);
    if ((folded.starts_with("iso-8859-6-") || folded.starts_with("iso-8859-8-")) && folded.size() == 12)
        return folded.substr(0, 10);
    return charset;
}

std::string CharsetDecoded(const std::string& bytes, const std::string& charset, bool& ok) {
    ok = true;
    const std::string folded = Lower(charset);
    if (folded == "utf-8" || folded == "utf8") {
        if (IsUtf8(bytes))
            return bytes;
    }
    iconv_t converter = iconv_open("UTF-8", ConverterName(charset).c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        ok = false;
        return {};
    }
    std::string text;
    std::string in = bytes;
    char* inAt = in.data();
    std::size_t inLeft = in.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* outAt = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
        text.append(buffer, static_cast<std::size_t>(outAt - buffer));
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            text += Utf8(0xFFFD); // a sequence the set does not have, or one cut short
            ++inAt;
            --inLeft;
        }
    }
    // A converter may hold back a last letter that a combining mark could have followed.
    char* outAt = buffer;
    std::size_t outLeft = sizeof buffer;
    iconv(converter, nullptr, nullptr, &outAt, &outLeft);
    text.append(buffer, static_cast<std::size_t>(outAt - buffer));
    iconv_close(converter);
    return text;
}

// The labels by which browsers know UTF-8 and the single-byte character sets (the encoding
// standard of the web), lower case.
const std::set<std::string>& BrowserCharsetLabels() {
    static const std::set<std::string> kLabels = {"unicode-1-1-utf-8",
                                                  "unicode11utf8",
                                                  "unicode20utf8",
                                                  "utf-8",
                                                  "utf8",
                                                  "x-unicode20utf8",
                                                  "csisolatin2",
                                                  "iso-8859-2",
                                                  "iso-ir-101",
                                                  "iso8859-2",
                                                  "iso88592",
                                                  "iso_8859-2",
                                                  "iso_8859-2:1987",
                                                  "l2",
                                                  "latin2",
                                                  "csisolatin3",
                                                  "iso-8859-3",
                                                  "iso-ir-109",
                                                  "iso8859-3",
                                                  "iso88593",
                                                  "iso_8859-3",
                                                  "iso_8859-3:1988",
                                                  "l3",
                                                  "latin3",
                                                  "csisolatin4",
                                                  "iso-8859-4",
                                                  "iso-ir-110",
                                                  "iso8859-4",
                                                  "iso88594",
                                                  "iso_8859-4",
                                                  "iso_8859-4:1988",
                                                  "l4",
                                                  "latin4",
                                                  "csisolatincyrillic",
                                                  "cyrillic",
                                                  "iso-8859-5",
                                                  "iso-ir-144",
                                                  "iso8859-5",
                                                  "iso88595",
                                                  "iso_8859-5",
                                                  "iso_8859-5:1988",
                                                  "arabic",
                                                  "asmo-708",
                                                  "csiso88596e",
                                                  "csiso88596i",
                                                  "csisolatinarabic",
                                                  "ecma-114",
                                                  "iso-8859-6",
                                                  "iso-8859-6-e",
                                                  "iso-8859-6-i",
                                                  "iso-ir-127",
                                                  "iso8859-6",
                                                  "iso88596",
                                                  "iso_8859-6",
                                                  "iso_8859-6:1987",
                                                  "csisolatingreek",
                                                  "ecma-118",
                                                  "elot_928",
                                                  "greek",
                                                  "greek8",
                                                  "iso-8859-7",
                                                  "iso-ir-126",
                                                  "iso8859-7",
                                                  "iso88597",
                                                  "iso_8859-7",
                                                  "iso_8859-7:1987",
                                                  "sun_eu_greek",
                                                  "csiso88598e",
                                                  "csisolatinhebrew",
                                                  "hebrew",
                                                  "iso-8859-8",
                                                  "iso-8859-8-e",
                                                  "iso-ir-138",
                                                  "iso8859-8",
                                                  "iso88598",
                                                  "iso_8859-8",
                                                  "iso_8859-8:1988",
                                                  "visual",
                                                  "csiso88598i",
                                                  "iso-8859-8-i",
                                                  "logical",
                                                  "csisolatin6",
                                                  "iso-8859-10",
                                                  "iso-ir-157",
                                                  "iso8859-10",
                                                  "iso885910",
                                                  "l6",
                                                  "latin6",
                                                  "iso-8859-13",
                                                  "iso8859-13",
                                                  "iso885913",
                                                  "iso-8859-14",
                                                  "iso8859-14",
                                                  "iso885914",
                                                  "csisolatin9",
                                                  "iso-8859-15",
                                                  "iso8859-15",
                                                  "iso885915",
                                                  "iso_8859-15",
                                                  "l9",
                                                  "iso-8859-16",
                                                  "cskoi8r",
                                                  "koi",
                                                  "koi8",
                                                  "koi8-r",
                                                  "koi8_r",
                                                  "koi8-ru",
                                                  "koi8-u",
                                                  "dos-874",
                                                  "iso-8859-11",
                                                  "iso8859-11",
                                                  "iso885911",
                                                  "tis-620",
                                                  "windows-874",
                                                  "cp1250",
                                                  "windows-1250",
                                                  "x-cp1250",
                                                  "cp1251",
                                                  "windows-1251",
                                                  "x-cp1251",
                                                  "ansi_x3.4-1968",
                                                  "ascii",
                                                  "cp1252",
                                                  "cp819",
                                                  "csisolatin1",
                                                  "ibm819",
                                                  "iso-8859-1",
                                                  "iso-ir-100",
                                                  "iso8859-1",
                                                  "iso88591",
                                                  "iso_8859-1",
                                                  "iso_8859-1:1987",
                                                  "l1",
                                                  "latin1",
                                                  "us-ascii",
                                                  "windows-1252",
                                                  "x-cp1252",
                                                  "cp1253",
                                                  "windows-1253",
                                                  "x-cp1253",
                                                  "cp1254",
                                                  "csisolatin5",
                                                  "iso-8859-9",
                                                  "iso-ir-148",
                                                  "iso8859-9",
                                                  "iso88599",
                                                  "iso_8859-9",
                                                  "iso_8859-9:1989",
                                                  "l5",
                                                  "latin5",
                                                  "windows-1254",
                                                  "x-cp1254",
                                                  "cp1255",
                                                  "windows-1255",
                                                  "x-cp1255",
                                                  "cp1256",
                                                  "windows-1256",
                                                  "x-cp1256",
                                                  "cp1257",
                                                  "windows-1257",
                                                  "x-cp1257",
                                                  "cp1258",
                                                  "windows-1258",
                                                  "x-cp1258"};
    return kLabels;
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

// The lines of a text as the viewer's script splits it: at each line feed, a last empty line dropped.
Lines ScriptLines(const std::string& text) {
    Lines lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    lines.push_back(text.substr(start));
    if (lines.back().empty())
        lines.pop_back();
    return lines;
}

// A record of a contents file as one reader takes it: the line it begins on, how deep in the tree it
// stands, its label, and where its icon, page, documentation and child contents file lead.
struct ReadRecord {
    std::size_t line = 0;
    int depth = 0;
    std::string label;
    std::string targets[4];
};
const char* const kTargetNames[4] = {"icon", "page", "documentation", "child contents file"};

struct ContentsReading {
    bool title = false;
    std::vector<ReadRecord> records; // in the tree's order: each record, then its children
};

class Checker {
public:
    Checker(const fs::path& site, const WrittenElsewhere& elsewhere)
        : site_(fs::weakly_canonical(site)), elsewhere_(elsewhere) {
        for (const auto& entry : fs::recursive_directory_iterator(site_))
            if (entry.is_symlink())
                symbolicLinks_ = true;
    }

    // The links of the pages alone.
    SiteCheck RunPages() {
        linksOnly_ = true;
        for (const auto& entry : fs::recursive_directory_iterator(site_)) {
            const std::string extension = Lower(entry.path().extension().string());
            if (entry.is_regular_file() && !entry.is_symlink() &&
                (extension == ".htm" || extension == ".html"))
                CheckPage(entry.path());
        }
        return result_;
    }

    SiteCheck Run() {
        std::string declaredIn = "proj.htm";
        charset_ = DeclaredCharset(site_, &declaredIn);
        CharsetDecoded({}, charset_, charsetKnown_);
        // A label no reader knows leaves the browser to guess: the viewer reads the tree in one
        // charset and the browser the pages in another. One the checker cannot read would leave
        // the names unchecked.
        if (!BrowsersKnowCharsetLabel(charset_))
            Fault(declaredIn,
                  "the pages declare the charset \"" + charset_ + "\", a label browsers do not know");
        else if (!charsetKnown_)
            Fault(declaredIn, "the pages declare the charset \"" + charset_ + "\", which the checker cannot read");
        std::set<std::string> contentsFiles;
        for (const auto& entry : fs::recursive_directory_iterator(site_)) {
            // A symbolic link is no file the add-in writes: where it leads is checked where a link
            // or record leads through it.
            if (!entry.is_regular_file() || entry.is_symlink())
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
    std::string InSite(const fs::path& path) const { return path.lexically_relative(site_).generic_string(); }

    void Fault(const std::string& where, const std::string& what) {
        result_.faults.push_back(where + ": " + what);
    }

    // The file of a place that Fault names: a contents file's path without its line number.
    static std::string FileOf(const std::string& where) {
        const std::size_t colon = where.rfind(':');
        if (colon != std::string::npos && colon + 1 < where.size() &&
            where.find_first_not_of("0123456789", colon + 1) == std::string::npos &&
            EndsWith(where.substr(0, colon), "contents.cnt"))
            return where.substr(0, colon);
        return where;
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
        if (relative.empty() || LeadsUp(relative)) {
            Fault(where, "links " + link + ", outside the site");
            return {};
        }
        if (!fs::is_regular_file(target)) {
            if (!elsewhere_ || !elsewhere_(relative))
                Fault(where, "links " + link + ", which is not there");
            return {};
        }
        // A symbolic link on the way may lead out of the site's folder again.
        if (symbolicLinks_) {
            std::error_code error;
            const std::string real = fs::canonical(target, error).lexically_relative(site_).generic_string();
            if (error || real.empty() || LeadsUp(real)) {
                Fault(where, "links " + link + ", which a symbolic link leads out of the site");
                return {};
            }
        }
        result_.reached.emplace_back(FileOf(where), relative);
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
        // A page of the add-in's own (not one of the viewer's) closes every bold text it opens: a
        // name cut short in a heading leaves the rest of the page bold.
        if (!linksOnly_ && lower.find("<meta name=\"generated by ") != std::string::npos) {
            const auto count = [&](const std::string& tag) {
                std::size_t n = 0;
                for (std::size_t at = lower.find(tag); at != std::string::npos; at = lower.find(tag, at + 1))
                    ++n;
                return n;
            };
            if (const std::size_t open = count("<b>"), closed = count("</b>"); open != closed)
                Fault(where, "the page opens bold text " + std::to_string(open) + " times and closes it " +
                                 std::to_string(closed) + " times");
            if (page.find('\0') != std::string::npos)
                Fault(where, "the page holds a NUL byte");
        }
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
        CompareWithViewer(where, folder, text, top);
    }

    // A link's target as a reading of a contents file shows it: the file's path in the site, or what
    // the link leads to outside it. The site's own folder is ".".
    std::string TargetText(const fs::path& target) const {
        std::string relative = target.lexically_normal().lexically_relative(site_).generic_string();
        while (relative.size() > 1 && (relative.ends_with("/") || relative.ends_with("/.")))
            relative.erase(relative.rfind('/'));
        if (relative.empty() || LeadsUp(relative))
            return "a path outside the site (" + relative + ")";
        return relative;
    }

    // Where a field of a contents file leads, read as the format is written: an href relative to the
    // file's folder, percent-encoded, that a web server reads.
    std::string StrictTarget(const std::string& file, const fs::path& folder,
                             const std::string& field) const {
        if (field.empty())
            return {};
        const std::string path = field.substr(0, field.find_first_of("#?"));
        if (!SchemeOf(field).empty())
            return "the URL " + field;
        if (path.empty())
            return file;
        if (path.front() == '/')
            return "the path " + path;
        return TargetText(folder / PathOfHref(path));
    }

    // Where the viewer's tree leads with a field: the field (text as the viewer decoded it, here as
    // UTF-8) taken as a browser takes a URL relative to the file's own (over http): blanks and
    // control characters off both ends, tabs out, '\\' for '/', "." and ".." in any percent-encoded
    // form as dot segments (never above the site's folder, which the server serves), a link of the
    // page's own scheme "http:" as a relative one; then the path a web server reads from it.
    std::string ViewerTarget(const std::string& file, const fs::path& folder, std::string value) const {
        if (value.empty())
            return {};
        const auto blank = [](unsigned char c) { return c <= 0x20; };
        while (!value.empty() && blank(static_cast<unsigned char>(value.back())))
            value.pop_back();
        value.erase(
            0, static_cast<std::size_t>(std::find_if_not(value.begin(), value.end(), blank) - value.begin()));
        std::erase_if(value, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
        if (const std::string scheme = SchemeOf(value); !scheme.empty()) {
            if (scheme != "http")
                return "the URL " + value;
            value.erase(0, scheme.size() + 1);
        }
        std::replace(value.begin(), value.end(), '\\', '/');
        if (value.rfind("//", 0) == 0)
            return "the URL " + value;
        const std::string path = value.substr(0, value.find_first_of("#?"));
        if (path.empty())
            return file;
        if (path.front() == '/')
            return "the path " + path;
        std::vector<std::string> segments;
        // The file's own URL, by which the viewer reached it, holds its folders' names encoded.
        for (const auto& part : folder.lexically_relative(site_)) {
            if (part == ".")
                continue;
            std::string segment;
            for (const char c : part.string())
                segment += c == '%'    ? "%25"
                           : c == '\\' ? "%5C"
                           : c == '?'  ? "%3F"
                           : c == '#'  ? "%23"
                                       : std::string(1, c);
            segments.push_back(segment);
        }
        for (std::size_t start = 0, end = 0; end != std::string::npos; start = end + 1) {
            end = path.find('/', start);
            const std::string segment = path.substr(start, end == std::string::npos ? end : end - start);
            const std::string lower = Lower(segment);
            const bool last = end == std::string::npos;
            if (lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e") {
                if (!segments.empty())
                    segments.pop_back();
                if (last)
                    segments.emplace_back();
            } else if (lower == "." || lower == "%2e") {
                if (last)
                    segments.emplace_back();
            } else {
                segments.push_back(segment);
            }
        }
        std::string joined;
        for (const std::string& segment : segments)
            joined += (joined.empty() ? "" : "/") + segment;
        return TargetText(site_ / PathOfHref(joined));
    }

    // The file as the format is written: a title line only at the head of the output folder's own
    // file, "(" and ")" always a block's bounds, labels in the site's character set.
    ContentsReading StrictReading(const std::string& where, const fs::path& folder, const std::string& text,
                                  bool top) const {
        ContentsReading reading;
        const Lines lines = ScriptLines(text);
        std::size_t at = 0;
        if (top && !lines.empty() && lines[0] == "View documentation") {
            reading.title = true;
            ++at;
        }
        int depth = 0;
        while (at < lines.size()) {
            if (lines[at] == "(" || lines[at] == ")") {
                depth = std::max(0, depth + (lines[at] == "(" ? 1 : -1));
                ++at;
                continue;
            }
            if (at + 6 > lines.size())
                break;
            ReadRecord record{at + 1, depth, Decoded(ContentsField(lines[at])), {}};
            for (std::size_t i = 0; i < 4; ++i)
                record.targets[i] = StrictTarget(where, folder, ContentsField(lines[at + 1 + i]));
            reading.records.push_back(std::move(record));
            at += 6;
        }
        return reading;
    }

    // The file as viewer/contents.html reads it: its text decoded in the charset the site's pages
    // declare (by the viewer's own rule where they declare none it knows), a first line "View
    // documentation" taken as the title in the output folder's own file, "(" opening a block only after a
    // record and ")" closing one only when one is open (else each is a record's label), a later block after
    // a closed one holding more children of that block's record, a cut-off record ending the file.
    ContentsReading ViewerReading(const std::string& where, const fs::path& folder, const std::string& text,
                                  bool top) const {
        struct Node {
            ReadRecord record;
            std::vector<std::size_t> children;
        };
        std::vector<Node> nodes;
        std::vector<std::size_t> topLevel;
        ContentsReading reading;
        const Lines lines = ScriptLines(Decoded(text));
        std::size_t at = 0;
        if (top && !lines.empty() && lines[0] == "View documentation") {
            reading.title = true;
            ++at;
        }
        constexpr std::size_t kNone = static_cast<std::size_t>(-1);
        std::vector<std::size_t> open{kNone}; // the owner of each open block; kNone: the file itself
        std::size_t last = kNone;
        while (at < lines.size()) {
            if (lines[at] == "(" && last != kNone) {
                open.push_back(last);
                ++at;
            } else if (lines[at] == ")" && open.size() > 1) {
                last = open.back();
                open.pop_back();
                ++at;
            } else if (at + 6 <= lines.size()) {
                ReadRecord record{at + 1, 0, ContentsField(lines[at]), {}};
                for (std::size_t i = 0; i < 4; ++i)
                    record.targets[i] = ViewerTarget(where, folder, ContentsField(lines[at + 1 + i]));
                last = nodes.size();
                nodes.push_back({std::move(record), {}});
                (open.back() == kNone ? topLevel : nodes[open.back()].children).push_back(last);
                at += 6;
            } else {
                break;
            }
        }
        // The tree in its order, each record with its depth in it.
        std::vector<std::pair<std::size_t, int>> stack;
        for (auto it = topLevel.rbegin(); it != topLevel.rend(); ++it)
            stack.emplace_back(*it, 0);
        while (!stack.empty()) {
            const auto [node, depth] = stack.back();
            stack.pop_back();
            reading.records.push_back(nodes[node].record);
            reading.records.back().depth = depth;
            for (auto it = nodes[node].children.rbegin(); it != nodes[node].children.rend(); ++it)
                stack.emplace_back(*it, depth + 1);
        }
        return reading;
    }

    // A label in the site's character set, as UTF-8.
    std::string Decoded(const std::string& bytes) const {
        bool known = false;
        const std::string text = CharsetDecoded(bytes, charset_, known);
        return known ? text : ViewerDecoded(bytes);
    }

    // The tree as the viewer reads the file against the tree as the file is written: the first
    // place they part is a fault.
    void CompareWithViewer(const std::string& where, const fs::path& folder, const std::string& text,
                           bool top) {
        if (const std::string folded = Lower(charset_);
            (folded == "utf-8" || folded == "utf8") && !IsUtf8(text)) {
            const Lines lines = ScriptLines(text);
            const auto bad = std::find_if(lines.begin(), lines.end(),
                                          [](const std::string& line) { return !IsUtf8(line); });
            Fault(where + ":" + std::to_string(bad - lines.begin() + 1),
                  "the line is not UTF-8, in a site whose pages declare UTF-8");
            return;
        }
        const ContentsReading written = StrictReading(where, folder, text, top);
        const ContentsReading viewer = ViewerReading(where, folder, text, top);
        if (written.title != viewer.title) {
            Fault(where + ":1", viewer.title ? "the viewer reads the line \"View documentation\" as the title"
                                             : "the viewer reads no title");
            return;
        }
        const auto quoted = [](const std::string& text) { return "\"" + text + "\""; };
        for (std::size_t i = 0; i < std::max(written.records.size(), viewer.records.size()); ++i) {
            if (i >= viewer.records.size()) {
                Fault(where + ":" + std::to_string(written.records[i].line),
                      "the viewer does not read the record " + quoted(written.records[i].label));
                return;
            }
            const ReadRecord& read = viewer.records[i];
            if (i >= written.records.size()) {
                Fault(where + ":" + std::to_string(read.line),
                      "the viewer reads a record " + quoted(read.label) + " the file does not hold");
                return;
            }
            const ReadRecord& record = written.records[i];
            const std::string lineWhere = where + ":" + std::to_string(record.line);
            if ((charsetKnown_ && read.label != record.label) || read.line != record.line) {
                Fault(lineWhere, "the viewer reads the record " + quoted(record.label) + " as " +
                                     quoted(read.label) + " (line " + std::to_string(read.line) + ")");
                return;
            }
            if (read.depth != record.depth) {
                Fault(lineWhere, "the viewer reads the record " + quoted(record.label) + " at depth " +
                                     std::to_string(read.depth) + ", written at depth " +
                                     std::to_string(record.depth));
                return;
            }
            for (std::size_t t = 0; t < 4; ++t) {
                if (read.targets[t] != record.targets[t]) {
                    Fault(lineWhere, std::string("the viewer reads the ") + kTargetNames[t] +
                                         " of the record " + quoted(record.label) + " as " +
                                         quoted(read.targets[t]) + ", written as " +
                                         quoted(record.targets[t]));
                    return;
                }
            }
        }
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
        if (const fs::path target = Resolve(where, folder, childFile); !target.empty()) {
            // Two records that lead to one contents file show one folder's entries twice.
            namedContents_.insert(InSite(target));
            const auto [first, fresh] =
                recordOfContents_.try_emplace(InSite(target), where + " \"" + label + "\"");
            if (!fresh)
                Fault(where, "the record \"" + label + "\" leads to the contents file " + InSite(target) +
                                 ", that of the record " + first->second);
        }
    }

    fs::path site_;
    WrittenElsewhere elsewhere_;
    bool symbolicLinks_ = false; // whether the site's folder holds any
    bool linksOnly_ = false;
    SiteCheck result_;
    std::map<std::string, std::pair<int, int>> pictures_; // read once: width and height, 0 when unreadable
    std::set<std::string> namedContents_;
    // A child contents file by its path: where the first record that names it stands, and its label.
    std::map<std::string, std::string> recordOfContents_;
    std::string charset_ = "UTF-8";
    bool charsetKnown_ = true;
    // A page by its path: where the first record that names it stands, and that record.
    std::map<std::string, std::pair<std::string, std::string>> recordOfPage_;
};

} // namespace

std::string Utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string PathOfHref(const std::string& href) {
    return PercentDecoded(href.substr(0, href.find_first_of("#?")));
}

std::string DeclaredCharset(const fs::path& site, std::string* page) {
    const auto isNameChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == ':' || c == '-';
    };
    for (const char* candidate : {"index.html", "proj.htm"}) {
        const std::string text = ReadFile(site / candidate);
        std::size_t at = Lower(text).find("charset=");
        if (at == std::string::npos)
            continue;
        at += 8;
        if (at < text.size() && (text[at] == '"' || text[at] == '\''))
            ++at;
        std::size_t end = at;
        while (end < text.size() && isNameChar(text[end]))
            ++end;
        if (end > at) {
            if (page)
                *page = candidate;
            return text.substr(at, end - at);
        }
    }
    return "UTF-8";
}

bool BrowsersKnowCharsetLabel(const std::string& label) {
    return BrowserCharsetLabels().count(Lower(label)) != 0;
}

std::string FromCharset(const std::string& bytes, const std::string& charset) {
    bool known = false;
    const std::string text = CharsetDecoded(bytes, charset, known);
    return known ? text : ViewerDecoded(bytes);
}

std::string AsCharsetShows(const std::string& text, const std::string& charset) {
    const std::string folded = Lower(charset);
    if (folded == "utf-8" || folded == "utf8")
        return text;
    iconv_t converter = iconv_open(ConverterName(charset).c_str(), "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return text;
    std::string bytes;
    for (std::size_t i = 0; i < text.size();) {
        // One character at a time: its bytes, or '?' where the set lacks it.
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        length = std::min(length, text.size() - i);
        std::string character = text.substr(i, length);
        char* inAt = character.data();
        std::size_t inLeft = character.size();
        char buffer[16];
        char* outAt = buffer;
        std::size_t outLeft = sizeof buffer;
        const bool converted =
            lead == 0 ||
            (iconv(converter, &inAt, &inLeft, &outAt, &outLeft) != static_cast<std::size_t>(-1) &&
             iconv(converter, nullptr, nullptr, &outAt, &outLeft) != static_cast<std::size_t>(-1));
        if (lead == 0)
            bytes += '\0';
        else
            bytes += converted ? std::string(buffer, static_cast<std::size_t>(outAt - buffer)) : "?";
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        i += length;
    }
    iconv_close(converter);
    return FromCharset(bytes, charset);
}

std::vector<std::pair<std::string, std::string>> ContentsLabels(const fs::path& site) {
    const std::string charset = DeclaredCharset(site);
    std::vector<std::pair<std::string, std::string>> labels;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(site, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->path().filename() != "contents.cnt" || !it->is_regular_file())
            continue;
        const Lines lines = ScriptLines(ReadFile(it->path()));
        // The output folder's own file begins with its title line.
        std::size_t at =
            it->path() == site / "contents.cnt" && !lines.empty() && lines[0] == "View documentation";
        while (at < lines.size()) {
            if (lines[at] == "(" || lines[at] == ")") {
                ++at;
                continue;
            }
            if (at + 6 > lines.size())
                break;
            labels.emplace_back(it->path().lexically_relative(site).generic_string(),
                                FromCharset(ContentsField(lines[at]), charset));
            at += 6;
        }
    }
    return labels;
}

std::string HtmlText(const std::string& markup) {
    std::string text;
    for (std::size_t i = 0; i < markup.size(); ++i) {
        if (markup[i] == '<') {
            const std::size_t end = markup.find('>', i);
            if (end == std::string::npos)
                break;
            i = end;
        } else if (markup.compare(i, 6, "&nbsp;") == 0) {
            text += ' ';
            i += 5;
        } else {
            text += markup[i];
        }
    }
    return AttributeText(text);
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
