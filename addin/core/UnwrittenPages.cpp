/*
 * Takes out of the files a run has written the links that lead to pages it never wrote or has
 * withdrawn. TakeOutLinksToUnwrittenPages gathers those pages' site paths into one set, has the
 * never-written ones told as errors if asked, then walks the written files. WithoutLinksTo
 * rebuilds a page's text tag by tag, and SitePathOfHref turns each href into a site path that is
 * looked up in the set. That path is in lower case with '/' between its levels, so a path in the
 * set matches only in the same form.
 */
#include "core/UnwrittenPages.h"

#include "core/Helpers.h"
#include "core/HostObjects.h"
#include "core/HtmlFragments.h"
#include "core/PageFile.h"
#include "core/RunContext.h"
#include "core/SiteFiles.h"
#include "core/SiteMap.h"
#include "hostmodel/HostProxies.h"
#include "resources/ResourceIds.h"

#include <map>
#include <vector>

namespace {

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the text at `at` begins with the word, in any case of its ASCII letters.
bool BeginsWith(std::string_view text, std::size_t at, std::string_view word) {
    // Without this test the loop below would read past the end of the text.
    if (at + word.size() > text.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (LowerAscii(text[at + i]) != LowerAscii(word[i]))
            return false;
    return true;
}

// Where the case-insensitive word is first found in [from, to), or npos.
std::size_t FindWord(std::string_view text, std::size_t from, std::size_t to, std::string_view word) {
    // The whole word must end at or before `to`, so a match never reaches over the end of a tag.
    for (std::size_t at = from; at + word.size() <= to; ++at)
        if (BeginsWith(text, at, word))
            return at;
    return std::string_view::npos;
}

// An attribute's value as the page wrote it, markup entities read back.
std::string AttributeText(std::string_view value) {
    // One pass from left to right, so text that an entity yields is not read again: "&amp;lt;"
    // becomes "&lt;", not "<".
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        bool entity = false;
        for (const auto& [name, c] : {std::pair{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}}) {
            if (value.substr(i, std::char_traits<char>::length(name)) == name) {
                text += c;
                // The loop's own ++i steps over the entity's last character.
                i += std::char_traits<char>::length(name) - 1;
                entity = true;
                break;
            }
        }
        if (!entity)
            text += value[i];
    }
    return text;
}

// The site path that an href attribute written in a page of the folder leads to.
std::string SitePathOf(std::string_view attribute, const std::string& folder) {
    return SitePathOfHref(AttributeText(attribute), folder);
}

// The value of the tag's attribute (`name=`, then a quoted value) between begin and end: where its
// text begins and ends, or npos.
std::pair<std::size_t, std::size_t> AttributeValue(std::string_view text, std::size_t begin, std::size_t end,
                                                   std::string_view name) {
    for (std::size_t at = FindWord(text, begin, end, name); at != std::string_view::npos;
         at = FindWord(text, at + 1, end, name)) {
        // The name must follow white space, or it is the tail of a longer one: for "href=", the
        // match inside data-href="x" comes after '-' and is passed over.
        const bool alone = at > begin && (text[at - 1] == ' ' || text[at - 1] == '\n' || text[at - 1] == '\t');
        const std::size_t quote = at + name.size();
        if (!alone || quote >= end || text[quote] != '"')
            continue;
        const std::size_t close = text.find('"', quote + 1);
        // A value whose closing quote is missing or lies beyond the tag ends the search as if the
        // attribute were absent.
        if (close == std::string_view::npos || close >= end)
            return {std::string_view::npos, std::string_view::npos};
        return {quote + 1, close};
    }
    return {std::string_view::npos, std::string_view::npos};
}

// An applet's region list without the regions that lead to the pages: each region is "count," its
// 2 * count coordinates each with a ',', the href and ';'.
std::string RegionsWithout(std::string_view regions, const std::string& folder,
                           const std::set<std::string>& pages) {
    std::string kept;
    for (std::size_t begin = 0; begin < regions.size();) {
        std::size_t end = regions.find(';', begin);
        // `end` takes in the ';', so a region that stays is copied with it; a last region without
        // one runs to the end of the list.
        end = end == std::string_view::npos ? regions.size() : end + 1;
        const std::string_view region = regions.substr(begin, end - begin);
        begin = end;
        const long count = std::strtol(std::string(region).c_str(), nullptr, 10);
        std::size_t href = 0;
        // There are 2 * count + 1 commas before the href, one after the count and one after each
        // coordinate. In "2,10,10,50,40,a.htm;" the count is 2, so five commas are passed and
        // `href` stands at "a.htm;".
        for (long comma = 0; comma <= 2 * count && href != std::string_view::npos; ++comma) {
            href = region.find(',', href);
            if (href != std::string_view::npos)
                ++href;
        }
        // A region with too few commas has no href to judge and is kept as it is.
        if (href != std::string_view::npos) {
            std::string_view link = region.substr(href);
            if (!link.empty() && link.back() == ';')
                link.remove_suffix(1);
            if (pages.count(SitePathOf(link, folder)) != 0)
                continue;
        }
        kept += region;
    }
    return kept;
}

} // namespace

// Gives the page's text without its links to the pages: a link loses its tags but keeps its text,
// so <a href="x.htm">Foo</a> becomes Foo, while an area or an applet's region goes altogether.
// `changed` is only ever set, never cleared, so the caller must start it as false.
std::string WithoutLinksTo(const std::string& page, const std::string& folder,
                           const std::set<std::string>& pages, bool& changed) {
    std::string text;
    text.reserve(page.size());
    std::size_t closesToDrop = 0; // the "</a>" of links taken out, still to come
    for (std::size_t at = 0; at < page.size();) {
        const std::size_t open = page.find('<', at);
        if (open == std::string::npos) {
            text.append(page, at, std::string::npos);
            break;
        }
        text.append(page, at, open - at);
        const std::size_t close = page.find('>', open);
        // A '<' that no '>' follows starts no tag, so the rest of the page is copied as it stands.
        if (close == std::string::npos) {
            text.append(page, open, std::string::npos);
            break;
        }
        const std::size_t next = close + 1;
        const std::string_view tag(page.data() + open, next - open);
        // Moved on before the tag is judged, so each `continue` below drops the tag just by not
        // appending it.
        at = next;
        const auto leadsToUnwritten = [&](std::pair<std::size_t, std::size_t> value) {
            return value.first != std::string::npos &&
                   pages.count(SitePathOf(std::string_view(page).substr(value.first, value.second - value.first),
                                          folder)) != 0;
        };
        // An opening tag taken out leaves its closing tag further on; the count carries that over
        // the text and tags between them, which are handled as usual.
        if (closesToDrop > 0 && BeginsWith(tag, 0, "</a>")) {
            --closesToDrop;
            changed = true;
            continue;
        }
        // The space after the name keeps <area and <abbr from being taken for a link.
        if (BeginsWith(tag, 0, "<a ") && leadsToUnwritten(AttributeValue(page, open, close, "href="))) {
            ++closesToDrop;
            changed = true;
            continue;
        }
        if (BeginsWith(tag, 0, "<area ") && leadsToUnwritten(AttributeValue(page, open, close, "href="))) {
            // The area's line goes with it.
            if ((text.empty() || text.back() == '\n') && at < page.size() && page[at] == '\n')
                ++at;
            changed = true;
            continue;
        }
        if (BeginsWith(tag, 0, "<param ")) {
            const std::size_t nodes = FindWord(page, open, close, "name=nodes value=\"");
            if (nodes != std::string::npos) {
                const std::size_t begin = nodes + std::char_traits<char>::length("name=nodes value=\"");
                const std::size_t end = page.find('"', begin);
                if (end != std::string::npos && end < close) {
                    const std::string_view regions = std::string_view(page).substr(begin, end - begin);
                    const std::string kept = RegionsWithout(regions, folder, pages);
                    // Regions are dropped whole and the others copied byte for byte, so an equal
                    // length means that none was dropped, and the tag is then copied unchanged
                    // below.
                    if (kept.size() != regions.size()) {
                        changed = true;
                        // The tag is put together from its part up to the opening quote, the
                        // regions kept, and its part from the closing quote to the '>'.
                        text.append(page, open, begin - open);
                        text += kept;
                        text.append(page, end, next - end);
                        continue;
                    }
                }
            }
        }
        text.append(tag);
    }
    return text;
}

// The site path an href leads to from a page in the folder, in lower case. It is empty for an href
// that is empty, begins with a slash or backslash, has a scheme, or climbs above the site's root.
std::string SitePathOfHref(std::string_view href, const std::string& folder) {
    if (href.empty() || href[0] == '/' || href[0] == '\\' || !html::UrlScheme(CString(href)).IsEmpty())
        return std::string();
    // The levels work as a stack, first the folder's, then the href's: folder "docs/sub/" with
    // "../A.htm" pushes docs and sub, pops sub, pushes A.htm and gives "docs/a.htm".
    std::vector<std::string> levels;
    const auto addLevels = [&](const std::string& path) {
        std::size_t begin = 0;
        while (begin <= path.size()) {
            std::size_t end = path.find('/', begin);
            if (end == std::string::npos)
                end = path.size();
            const std::string level = path.substr(begin, end - begin);
            if (level == "..") {
                if (levels.empty())
                    return false;
                // Only the level before is taken back; a ".." with none left fails the whole path
                // instead of being ignored.
                levels.pop_back();
            } else if (!level.empty() && level != ".") {
                // Empty levels are skipped, so the folder's closing '/' adds nothing.
                levels.push_back(level);
            }
            begin = end + 1;
        }
        return true;
    };
    if (!addLevels(folder) || !addLevels(html::HrefPath(href)))
        return std::string();
    std::string path;
    for (const std::string& level : levels)
        path += (path.empty() ? "" : "/") + level;
    for (char& c : path)
        c = LowerAscii(c);
    return path;
}

namespace {

// Tells each unwritten page (site path -> the place of its first link) as an error of the run.
void TellUnwrittenPages(RunContext& run, const std::map<std::string, WrittenFiles::Place>& unwritten,
                        const std::set<std::string>& pages) {
    const auto elements = run.Site().ElementsOfPages(pages);
    for (const auto& [page, place] : unwritten) {
        const CString from = run.PlaceText(place);
        // Stays empty when the page has no element or the host fails, which chooses the message by
        // file path below.
        CString text;
        const auto element = elements.find(page);
        // Caught for each page by itself, so a host error over one element does not keep the
        // remaining pages from being told.
        try {
            if (element != elements.end()) {
                CString name = Ask<ModelElementProxy>(element->second, &ModelElementProxy::GetName);
                if (name.IsEmpty())
                    name = LoadResString(IDS_NOT_NAMED);
                text.Format(LoadResString(IDS_LINKED_PAGE_NOT_WRITTEN), static_cast<LPCTSTR>(name),
                            static_cast<LPCTSTR>(
                                Ask<ModelElementProxy>(element->second, &ModelElementProxy::GetTypeName)),
                            static_cast<LPCTSTR>(from));
            }
        } catch (CException* error) {
            PassOverHostError(error); // told by its page path instead
            text.Empty();
        }
        if (text.IsEmpty())
            text.Format(LoadResString(IDS_LINKED_FILE_NOT_WRITTEN), page.c_str(), static_cast<LPCTSTR>(from));
        run.PassOverModelError(text);
    }
}

// The whole file; false when it cannot be read.
bool ReadWhole(const CString& path, std::string& text) {
    try {
        CFile file(path, CFile::modeRead);
        text.resize(static_cast<std::size_t>(file.GetLength()));
        // An empty file counts as read, without a call to Read; fewer bytes than the file's length
        // count as a failure.
        return text.empty() || file.Read(text.data(), static_cast<UINT>(text.size())) == text.size();
    } catch (CFileException* e) {
        // MFC throws its exceptions by pointer, so the handler that ends one must delete it.
        e->Delete();
        return false;
    }
}

} // namespace

// Needs the run's record of written files to be complete, since a page still to be written could
// otherwise count as unwritten. Without an output folder it neither tells nor changes anything.
void TakeOutLinksToUnwrittenPages(RunContext& run, bool tellEach) {
    const std::map<std::string, WrittenFiles::Place> unwritten = run.Files().UnwrittenPages();
    const CString outputFolder = run.GetOutputFolder();
    const std::set<std::string>& withdrawn = run.Files().Withdrawn();
    if ((unwritten.empty() && withdrawn.empty()) || outputFolder.IsEmpty())
        return;
    std::set<std::string> pages;
    for (const auto& [page, place] : unwritten)
        pages.insert(page);
    // Told before the withdrawn files join the set, so those lose their links without being told
    // here.
    if (tellEach && !unwritten.empty())
        TellUnwrittenPages(run, unwritten, pages);
    // A file the run wrote and then gave up is linked as one it never wrote.
    pages.insert(withdrawn.begin(), withdrawn.end());
    const std::string contentsName(LoadResString(IDS_CONTENTS_FILE));
    const std::string_view pageExtension(sitefile::kPage);
    // Only the files the run wrote itself: a copy (a document, a viewer's file) is never changed.
    run.Files().ForEachWritten([&](std::string_view sitePath) {
        // Nothing is put between the two parts, so the separator must already be in one of them.
        const CString path = outputFolder + CString(sitePath);
        const std::size_t slash = sitePath.rfind('/');
        const std::string_view name = slash == std::string_view::npos ? sitePath : sitePath.substr(slash + 1);
        // The contents file has a routine of its own and is not searched for tags here.
        if (name == contentsName) {
            CPageFile::DropLinksToMissingFilesIn(path);
            return;
        }
        std::string text;
        // The extension is tested first, so other files are not even read; a page that cannot be
        // read is left as it is.
        if (!name.ends_with(pageExtension) || !ReadWhole(path, text))
            return;
        bool changed = false;
        // Keeps its closing '/': "docs/a.htm" gives "docs/", and a page at the site's root gives
        // the empty text.
        const std::string folder(slash == std::string_view::npos ? std::string_view()
                                                                 : sitePath.substr(0, slash + 1));
        const std::string mended = WithoutLinksTo(text, folder, pages, changed);
        // A page that lost no link is not written again.
        if (changed)
            RewriteMendedFile(path, mended);
    });
}
