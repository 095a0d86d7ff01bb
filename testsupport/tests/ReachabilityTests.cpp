// The pages a reader can reach in a small site of its own, from its root page: through links,
// frames, a script's redirection, the contents tree its contents page reads and the child contents
// files, and applet regions; a page that only an unreached page links stays unreached, and so does
// one that only a page the root page does not lead to links.
#include "testsupport/Reachability.h"
#include "testsupport/ScratchFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

void WriteSite(const std::filesystem::path& site, const std::map<std::string, std::string>& files) {
    for (const auto& [path, text] : files) {
        std::filesystem::create_directories((site / path).parent_path());
        testsupport::WriteFile(site / path, text);
    }
}

TEST(Reachability, PagesReachedThroughTheTreeAndLinks) {
    testsupport::ScratchFolder site;
    WriteSite(
        site.Path(),
        {{"index.html", "<script>window.location = \"frames.html\"</script>"},
         {"frames.html", "<frame src=\"contents.html\"><frame src=\"intro.htm\">"},
         {"contents.html", "<script>load(new URL( \"contents.cnt\", document.baseURI))</script>"},
         {"stray.html", "<a href=\"pkg/lonely.htm\">lonely</a>"},
         {"intro.htm", "<html></html>"},
         {"contents.cnt", "View documentation\nModel\nm.gif\nmodel.htm\nmodel.txt\npkg/contents.cnt\npkg/\n"},
         {"model.htm", "<a HREF = \"pkg/a%20b.htm#top\">A</a>"},
         {"pkg/contents.cnt", "(\nClass\nc.gif\nclass.htm\n\n\n\n)\n"},
         {"pkg/class.htm", "<applet><param name=\"href\" value=\"d.png\"><param name=\"nodes\" "
                           "value=\"\"></applet>"},
         {"pkg/a b.htm", "<area href=\"http://example.org/x.htm\">"},
         {"pkg/lonely.htm", "<a href=\"next.htm\">next</a>"},
         {"pkg/next.htm", ""}});
    EXPECT_THAT(testsupport::UnreachedPages(site.Path() / "index.html"),
                ElementsAre("pkg/lonely.htm", "pkg/next.htm"));
    testsupport::WriteFile(site.Path() / "pkg/contents.cnt",
                           "(\nClass\nc.gif\nclass.htm\n\n\n\n)\nLonely\nc.gif\n\nlonely.htm\n\n\n");
    EXPECT_THAT(testsupport::UnreachedPages(site.Path() / "index.html"), IsEmpty());
}

} // namespace
