// The root page and the copy of the viewer's files into a site.
#include "core/FrameFiles.h"

#include "core/tests/TestAids.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// The root page in the charset of the site's pages.
std::string RootPage(const char* charset) {
    return std::string("<!DOCTYPE html>\r\n<HTML>\r\n<HEAD>\r\n") +
           "<META http-equiv=\"Content-Type\" content=\"text/html; charset=" + charset + "\">\r\n" +
           "</HEAD>\r\n<BODY>\r\n<SCRIPT LANGUAGE=\"JavaScript\">\r\nwindow.location = \"root.html\"\r\n"
           "</SCRIPT>\r\n<P><A HREF=\"root.html\">Open the model "
           "documentation</A></P>\r\n</BODY>\r\n</HTML>\r\n";
}

TEST(RootPage, LeadsToTheViewersRootPage) {
    UseResourceLibrary();
    const char* saved = std::getenv("LC_ALL");
    const std::string savedLocale = saved ? saved : "";
    struct Case {
        const char* locale;
        const char* charset;
    };
    // Whatever language the pages have, the charset is the one of the code page.
    for (const Case c : {Case{"de_DE.UTF-8", "UTF-8"}, Case{"de_DE.ISO-8859-15", "iso-8859-15"},
                         Case{"xx_YY.ISO-8859-1", "iso-8859-1"}}) {
        setenv("LC_ALL", c.locale, 1);
        ScratchFolder site;
        EXPECT_TRUE(WriteRootPage((site / "index.html").c_str()));
        EXPECT_EQ(ReadFile(site / "index.html"), RootPage(c.charset)) << c.locale;
    }
    if (saved)
        setenv("LC_ALL", savedLocale.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

TEST(RootPage, PathThatCannotBeCreatedWritesNothing) {
    ScratchFolder site;
    EXPECT_FALSE(WriteRootPage((site / "missing/index.html").c_str()));
    EXPECT_FALSE(fs::exists(site / "missing"));
}

TEST(ViewerFiles, CopiedWhereTheSiteLooksForThem) {
    ScratchFolder source;
    ScratchFolder site;
    for (const char* name : {"Model.GIF", "class.gif", "intro.html", "contents.html", "frames.html",
                             "root.html", "browser.jar", "notes.txt"})
        WriteFile(source / name, std::string("viewer ") + name);
    fs::create_directory(source / "folder.gif"); // a folder is not an icon
    // The site's root page named "root.html" gives way to the viewer's; other files are replaced too.
    ASSERT_TRUE(WriteRootPage((site / "root.html").c_str()));
    fs::create_directory(site / "webviewer");
    WriteFile(site / "webviewer/class.gif", "old");

    CopyViewerFiles(source.Folder().c_str(), site.Folder().c_str());

    struct Copy {
        const char* target;
        const char* source;
    };
    const Copy copies[] = {
        {"webviewer/model.gif", "Model.GIF"},   {"webviewer/class.gif", "class.gif"},
        {"webviewer/intro.html", "intro.html"}, {"contents.html", "contents.html"},
        {"frames.html", "frames.html"},         {"root.html", "root.html"},
        {"browser.jar", "browser.jar"},
    };
    for (const Copy& copy : copies)
        EXPECT_EQ(ReadFile(site / copy.target), std::string("viewer ") + copy.source) << copy.target;
    // Missing sources are skipped; nothing else is copied.
    for (const char* absent :
         {"unsupport.html", "notes.txt", "intro.html", "webviewer/folder.gif", "webviewer/Model.GIF"})
        EXPECT_FALSE(fs::exists(site / absent)) << absent;
}

TEST(ViewerFiles, MissingSourceFolderStillGivesTheViewerFolder) {
    ScratchFolder site;
    CopyViewerFiles((site.Folder() + "nowhere/").c_str(), site.Folder().c_str());
    EXPECT_TRUE(fs::is_directory(site / "webviewer"));
    EXPECT_TRUE(fs::is_empty(site / "webviewer"));
}

} // namespace
