#include "testsupport/Reachability.h"
#include "testsupport/SiteCheck.h"

#include "testsupport/ImageMaps.h"
#include "testsupport/Programs.h"
#include "testsupport/ScratchFolder.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <set>
#include <string_view>

namespace fs = std::filesystem;

namespace testsupport {
namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}


// Every quoted value of an href, src or window.location in the page (after '='), every address a
// script makes of a quoted text (new URL("contents.cnt", ...), as the viewer reads the contents
// tree), and the links of its map areas and applet regions.
std::vector<std::string> LinksOf(const std::string& page) {
    const std::string lower = Lower(page);
    std::vector<std::string> links;
    static constexpr struct {
        const char* marker;
        char opener; // between the marker and the quoted value
    } kMarkers[] = {{"href", '='}, {"src", '='}, {"window.location", '='}, {"new url", '('}};
    for (const auto& [marker, opener] : kMarkers) {
        const std::string_view name(marker);
        for (std::size_t at = lower.find(name); at != std::string::npos; at = lower.find(name, at + 1)) {
            std::size_t value = at + name.size();
            while (value < page.size() && page[value] == ' ')
                ++value;
            if (value >= page.size() || page[value] != opener)
                continue;
            ++value;
            while (value < page.size() && page[value] == ' ')
                ++value;
            if (value >= page.size() || page[value] != '"')
                continue;
            links.push_back(page.substr(value + 1, page.find('"', value + 1) - value - 1));
        }
    }
    // <param name="href" value="..."> of a picture applet: the picture, not a page; its regions are
    // among the map areas.
    for (const MapArea& area : MapAreasOf(page))
        links.push_back(area.href);
    return links;
}

class Walk {
public:
    explicit Walk(const fs::path& rootPage)
        : root_(fs::weakly_canonical(rootPage)), site_(root_.parent_path()) {}

    std::vector<std::string> Unreached() {
        Reach(root_);
        while (!queue_.empty()) {
            const fs::path file = queue_.front();
            queue_.pop_front();
            if (file.filename() == "contents.cnt")
                FollowContents(file);
            else
                FollowPage(file);
        }
        std::vector<std::string> unreached;
        for (const auto& entry : fs::recursive_directory_iterator(site_)) {
            if (entry.is_regular_file() && Lower(entry.path().extension().string()) == ".htm" &&
                !reached_.count(entry.path().lexically_normal().string()))
                unreached.push_back(fs::relative(entry.path(), site_).generic_string());
        }
        std::sort(unreached.begin(), unreached.end());
        return unreached;
    }

private:
    void Reach(const fs::path& file) {
        const fs::path normal = file.lexically_normal();
        if (fs::is_regular_file(normal) && reached_.insert(normal.string()).second)
            queue_.push_back(normal);
    }

    // A link of a file in `folder`; links with a scheme or an absolute path lead outside the site.
    void Follow(const fs::path& folder, const std::string& link) {
        const std::string path = link.substr(0, link.find_first_of("#?"));
        if (path.empty() || path.front() == '/')
            return;
        const std::size_t colon = path.find(':');
        if (colon != std::string::npos && path.find('/') > colon)
            return;
        Reach(folder / PathOfHref(path));
    }

    void FollowPage(const fs::path& file) {
        const std::string extension = Lower(file.extension().string());
        if (extension != ".htm" && extension != ".html")
            return;
        for (const std::string& link : LinksOf(ReadFile(file)))
            Follow(file.parent_path(), link);
    }

    // Records of six lines (label, icon, page, documentation, child contents file, child folder)
    // between "(" and ")" lines; the top file begins with its title line.
    void FollowContents(const fs::path& file) {
        const Lines lines = SplitLines(ReadFile(file));
        std::size_t at = file.lexically_normal() == (site_ / "contents.cnt").lexically_normal() ? 1 : 0;
        while (at < lines.size()) {
            if (lines[at] == "(" || lines[at] == ")") {
                ++at;
                continue;
            }
            if (at + 6 > lines.size())
                break;
            for (std::size_t field : {2, 3, 4})
                if (!lines[at + field].empty())
                    Follow(file.parent_path(), lines[at + field]);
            at += 6;
        }
    }

    fs::path root_;
    fs::path site_;
    std::set<std::string> reached_;
    std::deque<fs::path> queue_;
};

} // namespace

std::vector<std::string> UnreachedPages(const fs::path& rootPage) {
    return Walk(rootPage).Unreached();
}

} // namespace testsupport
