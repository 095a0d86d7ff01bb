// The site checker over small sites of its own: each fault a reader would meet is found and named,
// links that leave the site by design are listed, and a sound site passes.
#include "testsupport/ScratchFolder.h"
#include "testsupport/SiteCheck.h"
#include "testsupport/SourceTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

using Files = std::map<std::string, std::string>;

// A Windows bitmap of 2 x 1 pixels, 24 bits each.
std::string TinyBitmap() {
    // The 62 bytes are 14 of file header, 40 of information header and 8 for the single pixel row:
    // two pixels of 3 bytes make 6, and a bitmap row is padded to a multiple of 4. Bytes not set
    // below stay zero, which means no compression and black pixels.
    std::string b(62, '\0');
    // Writes a value with its lowest byte first, as the bitmap format wants it: put(2, 62, 4) sets
    // byte 2 to 3E and bytes 3 to 5 to zero. The count of bytes must not exceed the size of
    // unsigned, or the shift would be undefined.
    const auto put = [&](std::size_t at, unsigned value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xFF);
    };
    b[0] = 'B', b[1] = 'M';
    // In order: the file's size, the offset of the pixels (14 + 40 = 54), the size of the
    // information header, width 2, height 1, one colour plane and 24 bits a pixel. The width and
    // height are what the applet's size is compared with in the tests.
    put(2, 62, 4), put(10, 54, 4), put(14, 40, 4), put(18, 2, 4), put(22, 1, 4), put(26, 1, 2),
        put(28, 24, 2);
    return b;
}

// An icon of the viewer.
const std::string kIcon = ReadFile(testsupport::SourceTreeRoot() / "viewer" / "icons" / "class.gif");

// The end of every page written whole.
const std::string kPageEnd = "\n</html>\n";

// A sound site: the root's contents with a package whose folder has its own file, pages that link
// each other, an image map and a picture applet.
Files SoundSite() {
    return {
        {"webviewer/class.gif", kIcon},
        {"index.html",
         "<SCRIPT LANGUAGE=\"JavaScript\">\r\nwindow.location = \"root.html\"\r\n</SCRIPT>\r\n</HTML>\r\n"},
        {"root.html", "<p><a href=\"proj.htm\">Model</a></p>" + kPageEnd},
        {"proj.htm",
         "<a href=\"pkg/motor.htm\" target=\"contents_frame\">Motor</a> <a href=\"#top\">top</a>" + kPageEnd},
        {"proj.txt", "Documentation\n"},
        {"pkg/motor.htm",
         "<MAP NAME=\"mymap\">\n<AREA Shape=\"Polygon\" coords = \"0,0,1,0,1,1\" "
         "HREF=\"../proj.htm\">\n</MAP>\n"
         "<IMG SRC=\"motor.bmp\" USEMAP=\"#mymap\" BORDER=0>\n"
         "<applet code=\"Win3BMPApplet.class\"\narchive=\"win3bmp.jar\"\nwidth=2\nheight=1>\n"
         "<param name=\"href\" value=\"motor.bmp\">\n<param name=nodes value=\"3,0,0,1,0,1,1,motor.htm;\">\n"
         "</applet>\n" +
             kPageEnd},
        {"pkg/motor.bmp", TinyBitmap()},
        {"pkg/win3bmp.jar", "archive"},
        {"contents.cnt", "View documentation\nModel\nwebviewer/class.gif\nproj.htm\nproj.txt\n\n\n(\n)\n"
                         "Package\nwebviewer/class.gif\n\n\npkg/contents.cnt\npkg/\n"},
        {"pkg/contents.cnt",
         "Motor\n../webviewer/class.gif\nmotor.htm\n\n\n\n(\nStart\n../webviewer/class.gif\n\n\n\n\n)\n"},
    };
}

// Writes a site given as a map of paths to texts and runs the checker on it. The site is a
// subfolder of the scratch folder, so that a test can also put files beside it.
class SiteChecker : public ::testing::Test {
protected:
    // The whole site, or with elsewhere the links of its pages alone.
    testsupport::SiteCheck Check(const Files& files, const testsupport::WrittenElsewhere& elsewhere = {}) {
        // The tables call this once for each case on the same folder. Without clearing it, a file
        // that a case leaves out would still be there from the case before, and anything a test
        // added by hand, such as a symbolic link, goes as well.
        fs::remove_all(site_);
        for (const auto& [path, text] : files) {
            fs::create_directories((site_ / path).parent_path());
            WriteFile(site_ / path, text);
        }
        // A WrittenElsewhere that holds no function counts as false, so the default runs the check
        // of the whole site. With a function given, only the links of the pages are checked.
        return elsewhere ? testsupport::CheckPageLinks(site_, elsewhere) : testsupport::CheckSite(site_);
    }

    // Must stay declared before site_, whose initializer reads its path; members are initialised
    // in the order of their declaration.
    testsupport::ScratchFolder scratch_;
    fs::path site_ = scratch_.Path() / "site";
};

TEST_F(SiteChecker, ASoundSitePasses) {
    // Stops here if the icon read from the source tree is empty, since the faults that followed
    // would come from the test's own files and not from the checker.
    ASSERT_FALSE(kIcon.empty());
    const testsupport::SiteCheck check = Check(SoundSite());
    EXPECT_THAT(check.faults, IsEmpty());
    EXPECT_THAT(check.outside, IsEmpty());
}

// Each case damages the sound site in one respect and gives the complete list of faults in the
// order reported, so a fault too many fails it as well as one too few.
TEST_F(SiteChecker, FaultsAreNamedWhereTheyAre) {
    struct Case {
        const char* name;
        Files changes; // over the sound site; an empty text removes the file
        std::vector<std::string> faults;
    };
    const Case cases[] = {
        {"a link to a page not written",
         {{"proj.htm", "<a href=\"pkg/lamp.htm\">Lamp</a>" + kPageEnd}},
         {"proj.htm: links pkg/lamp.htm, which is not there"}},
        {"a link whose case differs from the file's",
         {{"proj.htm", "<A HREF=\"pkg/Motor.htm\">Motor</A>" + kPageEnd}},
         {"proj.htm: links pkg/Motor.htm, which is not there"}},
        {"a link out of the site",
         {{"proj.htm", "<a href=\"../../etc/passwd\">x</a>" + kPageEnd}},
         {"proj.htm: links ../../etc/passwd, outside the site"}},
        {"the root page's redirection",
         {{"root.html", ""}},
         {"index.html: links root.html, which is not there"}},
        {"a region of a picture applet",
         {{"pkg/win3bmp.jar", ""}},
         {"pkg/motor.htm: links win3bmp.jar, which is not there"}},
        {"an applet's picture of another size",
         {{"pkg/motor.htm",
           "<applet width=3\nheight=1>\n<param name=\"href\" value=\"motor.bmp\">\n</applet>" + kPageEnd}},
         {"pkg/motor.htm: shows pkg/motor.bmp as 3x1, but it is 2x1"}},
        {"a picture that cannot be read",
         {{"pkg/motor.bmp", "BM"}},
         {"pkg/motor.htm: the picture pkg/motor.bmp cannot be read",
          "pkg/motor.htm: the picture pkg/motor.bmp cannot be read"}},
        {"an icon that is no picture",
         {{"webviewer/class.gif", "GIF89a"}},
         {"contents.cnt:2: the picture webviewer/class.gif cannot be read",
          "contents.cnt:10: the picture webviewer/class.gif cannot be read",
          "pkg/contents.cnt:1: the picture webviewer/class.gif cannot be read",
          "pkg/contents.cnt:8: the picture webviewer/class.gif cannot be read"}},
        {"a block never closed",
         {{"pkg/contents.cnt", "Motor\n../webviewer/class.gif\n\n\n\n\n(\n"}},
         {"pkg/contents.cnt:7: \"(\" is never closed"}},
        {"a block closed twice",
         {{"pkg/contents.cnt", "Motor\n../webviewer/class.gif\n\n\n\n\n(\n)\n)\n"}},
         {"pkg/contents.cnt:9: \")\" closes no block"}},
        {"a block before any record",
         {{"pkg/contents.cnt", "(\n)\n"}},
         {"pkg/contents.cnt:1: \"(\" follows no record"}},
        {"a record cut off",
         {{"pkg/contents.cnt", "Motor\n../webviewer/class.gif\nmotor.htm\n"}},
         {"pkg/contents.cnt:1: a record cut off after 3 lines"}},
        {"a contents file no record names",
         {{"contents.cnt", "View documentation\n"}},
         {"pkg/contents.cnt: no record names this contents file"}},
        {"a child folder without its contents file",
         {{"contents.cnt", "View documentation\nPackage\nwebviewer/class.gif\n\n\npkg/contents.cnt\npkg\n"}},
         {"contents.cnt:2: the record \"Package\" names the contents file \"pkg/contents.cnt\" and the "
          "folder "
          "\"pkg\"",
          "pkg/contents.cnt: no record names this contents file"}},
        {"the site's contents without its title",
         {{"contents.cnt", "Package\nwebviewer/class.gif\n\n\npkg/contents.cnt\npkg/\n"}},
         {"contents.cnt: does not begin with \"View documentation\""}},
        {"a record's documentation not written",
         {{"proj.txt", ""}},
         {"contents.cnt:2: links proj.txt, which is not there"}},
        {"a page cut off before its end",
         {{"proj.htm", "<html><body><a href=\"pkg/motor.htm\">Motor</a>"}},
         {"proj.htm: the page is not whole: it does not end with </html>"}},
        {"a line end of another system",
         {{"pkg/contents.cnt", "Motor\r\n../webviewer/class.gif\n\n\n\n\n"}},
         {"pkg/contents.cnt: a line ends with a carriage return"}},
        {"a charset label browsers do not know",
         {{"proj.htm", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi-8-r\">\n"
                       "<a href=\"pkg/motor.htm\">Motor</a>" +
                           kPageEnd}},
         {"proj.htm: the pages declare the charset \"koi-8-r\", a label browsers do not know"}},
        {"a heading cut short, the rest of the page bold",
         {{"pkg/motor.htm", "<meta name=\"Generated by Orvane Veskel Halcyne\" content=\"\">\n"
                            "<p><font SIZE=3><b>Class&nbsp;Mo" +
                                kPageEnd}},
         {"pkg/motor.htm: the page opens bold text 1 times and closes it 0 times"}},
        {"a NUL in a page of the add-in's",
         {{"pkg/motor.htm", "<meta name=\"Generated by Orvane Veskel Halcyne\" content=\"\">\n"
                            "<p><font SIZE=3><b>Class&nbsp;Mo" +
                                std::string(1, '\0') + "tor</b></font></p>" + kPageEnd}},
         {"pkg/motor.htm: the page holds a NUL byte"}},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that no change carries over to the next.
        Files files = SoundSite();
        for (const auto& [path, text] : c.changes) {
            // As an empty text means removal, a case cannot ask for an empty file; the unreadable
            // pictures therefore hold a few bytes, "BM" and "GIF89a".
            if (text.empty())
                files.erase(path);
            else
                files[path] = text;
        }
        EXPECT_EQ(Check(files).faults, c.faults) << c.name;
    }
}

// Links are read as a browser and a web server read them: a scheme before any '/', '?' and '#'
// ending the path, "%XX" decoded, entities of the markup decoded, ';' ending an applet's region.
TEST_F(SiteChecker, LinksAreReadAsABrowserAndAWebServerReadThem) {
    struct Case {
        const char* name;
        Files changes; // over the sound site
        std::vector<std::string> faults;
    };
    // Many cases write a file with the very name the link spells, to show that the link still asks
    // for another. "pkg/pct%41.htm" asks for pctA.htm, as %41 is 'A', and the file with the
    // literal '%' does not answer it. "pkg/wait:timer.htm" has a '/' before its ':' and so names
    // no scheme, while "wait:timer.htm" does. In an applet's region the leading 3 means six
    // coordinates follow; what comes after them up to the ';' is the link, so "a,b.htm" keeps its
    // comma and "a;b.htm" is cut to "a".
    const Case cases[] = {
        {"a file whose name reads as a scheme",
         {{"pkg/wait:timer.htm", kPageEnd}, {"proj.htm", "<a href=\"pkg/wait:timer.htm\">W</a>" + kPageEnd}},
         {}},
        {"a relative link whose first segment reads as a scheme",
         {{"wait:timer.htm", kPageEnd}, {"proj.htm", "<a href=\"wait:timer.htm\">W</a>" + kPageEnd}},
         {"proj.htm: links wait:timer.htm, a URL of the scheme \"wait:\""}},
        {"the same behind \"./\"",
         {{"wait:timer.htm", kPageEnd}, {"proj.htm", "<a href=\"./wait:timer.htm\">W</a>" + kPageEnd}},
         {}},
        {"a script link",
         {{"proj.htm", "<a href=\"javascript:(top.document.title='x')+1/logpkg.htm\">J</a>" + kPageEnd}},
         {"proj.htm: links javascript:(top.document.title='x')+1/logpkg.htm, a URL of the scheme "
          "\"javascript:\""}},
        {"a drive letter",
         {{"proj.htm", "<a href=\"c:/logpkg.htm\">C</a>" + kPageEnd}},
         {"proj.htm: links c:/logpkg.htm, a URL of the scheme \"c:\""}},
        {"'?' ends the path",
         {{"pkg/ready?.htm", kPageEnd}, {"proj.htm", "<a href=\"pkg/ready?.htm\">R</a>" + kPageEnd}},
         {"proj.htm: links pkg/ready?.htm, which is not there"}},
        {"'#' ends the path",
         {{"pkg/c#mode.htm", kPageEnd}, {"proj.htm", "<a href=\"pkg/c#mode.htm\">C</a>" + kPageEnd}},
         {"proj.htm: links pkg/c#mode.htm, which is not there"}},
        {"encoded, both are found",
         {{"pkg/ready?c#mode.htm", kPageEnd},
          {"proj.htm", "<a href=\"pkg/ready%3Fc%23mode.htm\">R</a>" + kPageEnd}},
         {}},
        {"a web server decodes '%'",
         {{"pkg/pct%41.htm", kPageEnd}, {"proj.htm", "<a href=\"pkg/pct%41.htm\">P</a>" + kPageEnd}},
         {"proj.htm: links pkg/pct%41.htm, which is not there"}},
        {"the markup's entities stand for their characters",
         {{"pkg/a&b.htm", kPageEnd}, {"proj.htm", "<a href=\"pkg/a&amp;b.htm\">A</a>" + kPageEnd}},
         {}},
        {"';' ends an applet's region",
         {{"pkg/a;b.htm", kPageEnd},
          {"pkg/motor.htm", "<applet width=2\nheight=1>\n<param name=\"href\" value=\"motor.bmp\">\n"
                            "<param name=nodes value=\"3,0,0,1,0,1,1,a;b.htm;\">\n</applet>" +
                                kPageEnd}},
         {"pkg/motor.htm: links a, which is not there"}},
        {"a ',' in an applet region's link is part of it",
         {{"pkg/a,b.htm", kPageEnd},
          {"pkg/motor.htm", "<applet width=2\nheight=1>\n<param name=\"href\" value=\"motor.bmp\">\n"
                            "<param name=nodes value=\"3,0,0,1,0,1,1,a,b.htm;\">\n</applet>" +
                                kPageEnd}},
         {}},
    };
    for (const Case& c : cases) {
        Files files = SoundSite();
        // Unlike the table above, this one has no removal: an empty text would be written as an
        // empty file.
        for (const auto& [path, text] : c.changes)
            files[path] = text;
        EXPECT_EQ(Check(files).faults, c.faults) << c.name;
    }
}

// Contents files are read as the viewer reads them, and each page has one record.
TEST_F(SiteChecker, ContentsFilesAreReadAsTheViewerReadsThem) {
    struct Case {
        const char* name;
        std::string contents; // pkg/contents.cnt
        std::vector<std::string> faults;
    };
    // The five lines that follow a label: the icon and four empty fields. A case puts the label in
    // front to make a whole record of six lines.
    const std::string record = "../webviewer/class.gif\n\n\n\n\n";
    const Case cases[] = {
        {"records named \"(\" and \")\" in the viewer's form",
         "Motor\n../webviewer/class.gif\nmotor.htm\n\n\n\n(\n\\(\n" + record + "\\)\n" + record + ")\n",
         {}},
        {"a bare \"(\" record shifts the rest",
         "Motor\n../webviewer/class.gif\nmotor.htm\n\n\n\n(\n(\n" + record + ")\n",
         {"pkg/contents.cnt:8: \"(\" follows no record",
          "pkg/contents.cnt:9: the record \"../webviewer/class.gif\" has no icon",
          "pkg/contents.cnt:9: the record \"../webviewer/class.gif\" names the contents file \"\" and the "
          "folder \")\"",
          "pkg/contents.cnt:7: \"(\" is never closed", "pkg/contents.cnt:8: \"(\" is never closed",
          "pkg/contents.cnt:9: the viewer reads the record \"../webviewer/class.gif\" at depth 1, written at "
          "depth 2"}},
        {"two records lead to one page",
         "Motor\n../webviewer/class.gif\nmotor.htm\n\n\n\nLamp\n../webviewer/class.gif\n./motor.htm\n\n\n\n",
         {"pkg/contents.cnt:7: the record \"Lamp\" leads to pkg/motor.htm, the page of the record "
          "pkg/contents.cnt:1 \"Motor\""}},
        {"an encoded page field", "Motor\n../webviewer/class.gif\nmo%74or.htm\n\n\n\n", {}},
    };
    for (const Case& c : cases) {
        Files files = SoundSite();
        // Only the file in pkg changes; the root's contents file still names it, so its own faults
        // are the only ones expected.
        files["pkg/contents.cnt"] = c.contents;
        EXPECT_EQ(Check(files).faults, c.faults) << c.name;
    }
}

// Each contents file is read twice, as the format is written and as the viewer's script reads it;
// where the two trees part, the viewer shows something else than the file holds.
TEST_F(SiteChecker, TheViewersTreeIsTheTreeAsWritten) {
    struct Case {
        const char* name;
        Files changes; // over the sound site; an empty text removes the file
        std::vector<std::string> faults;
    };
    // Holds its line end, so four more line ends complete a record without page or children. For a
    // file one folder deeper, "../" is put in front of it.
    const std::string icon = "../webviewer/class.gif\n";
    // An index.html that declares ISO-8859-15 and keeps the redirection to root.html. A raw E9 in
    // a page field is read as é and asked for in UTF-8, as two bytes, which misses the file named
    // with the single byte; "caf%E9.htm" asks for that byte itself and finds it. Where a case
    // needs another charset, it replaces the 11 characters of "iso-8859-15" in this text.
    const std::string isoRoot =
        "<META http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-15\">\n"
        "<SCRIPT LANGUAGE=\"JavaScript\">\nwindow.location = \"root.html\"\n</SCRIPT>\n</HTML>\n";
    const Case cases[] = {
        // The viewer takes a title only from the output folder's own contents file.
        {"a folder's first entry named \"View documentation\"",
         {{"pkg/contents.cnt", "View documentation\n" + icon + "motor.htm\n\n\n\n"}},
         {}},
        {"a bare \")\" where no block is open",
         {{"pkg/contents.cnt", "Motor\n" + icon + "motor.htm\n\n\n\n)\n" + icon + "\n\n\n\n"}},
         {"pkg/contents.cnt:7: \")\" closes no block", "pkg/contents.cnt:8: a record cut off after 5 lines",
          "pkg/contents.cnt:7: the viewer reads a record \")\" the file does not hold"}},
        {"two records lead to one child contents file",
         {{"pkg/sub/contents.cnt", "Start\n../" + icon + "\n\n\n\n"},
          {"pkg/contents.cnt", "Motor\n" + icon + "motor.htm\n\nsub/contents.cnt\nsub/\nLamp\n" + icon +
                                   "\n\n./sub/contents.cnt\n./sub/\n"}},
         {"pkg/contents.cnt:7: the record \"Lamp\" leads to the contents file pkg/sub/contents.cnt, that of "
          "the "
          "record pkg/contents.cnt:1 \"Motor\""}},
        {"a backslash in a page's name",
         {{"pkg/a\\b.htm", kPageEnd}, {"pkg/contents.cnt", "Motor\n" + icon + "a\\b.htm\n\n\n\n"}},
         {"pkg/contents.cnt:1: the viewer reads the page of the record \"Motor\" as \"pkg/a/b.htm\", written "
          "as "
          "\"pkg/a\\b.htm\""}},
        {"a blank at a page name's end",
         {{"pkg/motor.htm ", kPageEnd}, {"pkg/contents.cnt", "Motor\n" + icon + "motor.htm \n\n\n\n"}},
         {"pkg/contents.cnt:1: the viewer reads the page of the record \"Motor\" as \"pkg/motor.htm\", "
          "written as "
          "\"pkg/motor.htm \""}},
        {"a link of the scheme of the viewer's own page",
         {{"pkg/contents.cnt", "Motor\n" + icon + "http:motor.htm\n\n\n\n"}},
         {"pkg/contents.cnt:1: the viewer reads the page of the record \"Motor\" as \"pkg/motor.htm\", "
          "written as "
          "\"the URL http:motor.htm\""}},
        {"\"..\" encoded above the site's folder",
         {{"contents.cnt", "View documentation\nModel\nwebviewer/class.gif\n%2e%2e/proj.htm\n\n\n\n"}},
         {"contents.cnt:2: links %2e%2e/proj.htm, outside the site",
          "contents.cnt:2: the viewer reads the page of the record \"Model\" as \"proj.htm\", written as \"a "
          "path "
          "outside the site (../proj.htm)\"",
          "pkg/contents.cnt: no record names this contents file"}},
        {"a label that is not UTF-8 in a UTF-8 site",
         {{"pkg/contents.cnt", "Motor\n" + icon + "motor.htm\n\n\n\nGr\xFC\xDF\n" + icon + "\n\n\n\n"}},
         {"pkg/contents.cnt:7: the line is not UTF-8, in a site whose pages declare UTF-8"}},
        // The viewer reads the labels in the charset the pages declare.
        {"a site in ISO-8859-15: a label of its bytes",
         {{"index.html", isoRoot},
          {"pkg/contents.cnt", "Motor\n" + icon + "motor.htm\n\n\n\n\xA4uro\n" + icon + "\n\n\n\n"}},
         {}},
        {"a site whose pages declare a charset no browser knows",
         {{"index.html", std::string(isoRoot).replace(isoRoot.find("iso-8859-15"), 11, "koi-8-r")}},
         {"index.html: the pages declare the charset \"koi-8-r\", a label browsers do not know"}},
        {"a site in ISO-8859-15: a page name of its bytes, which the viewer asks for in UTF-8",
         {{"index.html", isoRoot},
          {"pkg/caf\xE9.htm", kPageEnd},
          {"pkg/contents.cnt", "Caf\xE9\n" + icon + "caf\xE9.htm\n\n\n\n"}},
         {"pkg/contents.cnt:1: the viewer reads the page of the record \"Caf\u00E9\" as "
          "\"pkg/caf\u00E9.htm\", written as "
          "\"pkg/caf\xE9.htm\""}},
        // A label that tells the order of the text changes no byte: Hebrew is read as ISO-8859-8.
        {"a site in ISO-8859-8 in logical order: a page name of its bytes",
         {{"index.html", std::string(isoRoot).replace(isoRoot.find("iso-8859-15"), 11, "iso-8859-8-i")},
          {"pkg/\xF9.htm", kPageEnd},
          {"pkg/contents.cnt", "\xF9\n" + icon + "\xF9.htm\n\n\n\n"}},
         {"pkg/contents.cnt:1: the viewer reads the page of the record \"\u05E9\" as "
          "\"pkg/\u05E9.htm\", written as "
          "\"pkg/\xF9.htm\""}},
        {"a folder whose name holds '%'",
         {{"contents.cnt", "View documentation\nModel\nwebviewer/class.gif\nproj.htm\nproj.txt\n\n\n"
                           "Package\nwebviewer/class.gif\n\n\npkg%252fx/contents.cnt\npkg%252fx/\n"},
          {"pkg%2fx/contents.cnt", "Start\n../webviewer/class.gif\nstart.htm\n\n\n\n"},
          {"pkg%2fx/start.htm", kPageEnd},
          {"pkg/contents.cnt", ""}},
         {}},
        {"a site in ISO-8859-15 whose labels the viewer reads alike",
         {{"index.html", isoRoot},
          {"pkg/contents.cnt", "Caf\xE9\n" + icon + "caf%E9.htm\n\n\n\n"},
          {"pkg/caf\xE9.htm", kPageEnd}},
         {}},
    };
    for (const Case& c : cases) {
        // Starts from the sound site again. The case with the folder "pkg%2fx" has to remove
        // pkg/contents.cnt as well, because its root contents no longer name that file and it
        // would be reported.
        Files files = SoundSite();
        for (const auto& [path, text] : c.changes)
            if (text.empty())
                files.erase(path);
            else
                files[path] = text;
        // The expected texts mix encodings on purpose: labels and the viewer's reading are in
        // UTF-8, while a name "written as" keeps the bytes of the file, such as a lone E9.
        EXPECT_EQ(Check(files).faults, c.faults) << c.name;
    }
}

TEST_F(SiteChecker, LinksOutOfTheSiteByDesignAreListed) {
    Files files = SoundSite();
    // Three ways out of the site: an absolute path, a file URL and a web address. None of them is
    // a fault, unlike a link of the scheme "wait:" or "javascript:" in the cases above.
    files["proj.htm"] = "<a href=\"/home/me/docs/timing.txt\">t</a> <a href=\"file:///srv/spec.pdf\">s</a> "
                        "<a href=\"https://example.org/guide\">g</a>" +
                        kPageEnd;
    const testsupport::SiteCheck check = Check(files);
    EXPECT_THAT(check.faults, IsEmpty());
    // Each entry is the page, a colon and the link as written, in the order the links stand in the
    // page.
    EXPECT_THAT(check.outside,
                ElementsAre("proj.htm: /home/me/docs/timing.txt", "proj.htm: file:///srv/spec.pdf",
                            "proj.htm: https://example.org/guide"));
}

// A part of a site: its pages' links alone, those to pages other publishers write left out.
TEST_F(SiteChecker, APartOfASiteHasItsPageLinksChecked) {
    Files files = SoundSite();
    files["proj.htm"] = "<a href=\"later/lamp.htm\">Lamp</a> <a href=\"pkg/lamp.htm\">Lamp</a>" + kPageEnd;
    // This contents file has a "(" that follows no record, which the whole check would name. That
    // no such fault is expected below shows that contents files are left out of a check of page
    // links.
    files["contents.cnt"] = "View documentation\n(\n";
    // The path is relative to the site. rfind with position 0 can only match at the start, so this
    // asks whether the path begins with "later/". Neither page exists, but later/lamp.htm is taken
    // as written by another publisher.
    const testsupport::SiteCheck check =
        Check(files, [](const std::string& path) { return path.rfind("later/", 0) == 0; });
    EXPECT_THAT(check.faults, ElementsAre("proj.htm: links pkg/lamp.htm, which is not there"));
}

TEST_F(SiteChecker, ALinkThroughASymbolicLinkOutOfTheSiteIsAFault) {
    Files files = SoundSite();
    files["proj.htm"] = "<a href=\"pkg/motor.htm\">Motor</a> <a href=\"pkg/copy.txt\">copy</a>" + kPageEnd;
    // Called only to write the files out; its result is not used. The symbolic link has to be made
    // after this, since Check clears the folder first.
    Check(files);
    // The target lies in the scratch folder beside the site, so it exists and can be opened
    // through the link; the fault is about where the link leads and not about a file that is not
    // there.
    WriteFile(scratch_ / "outside.txt", "outside");
    fs::create_symlink(scratch_ / "outside.txt", site_ / "pkg/copy.txt");
    // The checker is called directly here, because another call of Check would remove the symbolic
    // link with the rest of the site.
    EXPECT_THAT(testsupport::CheckSite(site_).faults,
                ElementsAre("proj.htm: links pkg/copy.txt, which a symbolic link leads out of the site"));
}

// Compares two snapshots of the folder that holds the site, one from before the writes and one
// from after them.
TEST(SiteWrites, FilesWrittenBesideTheSiteAreNamed) {
    testsupport::ScratchFolder scratch;
    WriteFile(scratch / "kept.txt", "kept");
    WriteFile(scratch / "changed.txt", "before");
    fs::create_directories(scratch / "site");
    // Has to be taken after the first files are written and before any later write, since what
    // counts is the difference between the two snapshots.
    const testsupport::FolderSnapshot before = testsupport::SnapshotOf(scratch.Path());
    WriteFile(scratch / "site/page.htm", "page");
    // The new text has 13 bytes against 6, so the file differs in size even where file times are
    // too coarse to tell the two writes apart.
    WriteFile(scratch / "changed.txt", "after, longer");
    WriteFile(scratch / "new.txt", "new");
    WriteFile(scratch / "settings.json", "{}");
    // The third argument is the site's folder and the fourth the files that may be written beside
    // it. So site/page.htm and settings.json are left out, kept.txt did not change, and the
    // changed and the new file remain.
    EXPECT_THAT(testsupport::WrittenOutside(before, testsupport::SnapshotOf(scratch.Path()), "site",
                                            {"settings.json"}),
                ElementsAre("changed.txt", "new.txt"));
}

} // namespace
