// The root page and the copy of the viewer's files into a site.
#include "core/FrameFiles.h"

#include "core/tests/TestAids.h"
#include "win/files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// The root page in the charset of the site's pages.
std::string RootPage(const char* charset) {
    // The text is written out in full, CRLF line ends included, so that a difference anywhere in
    // the page fails the comparison; the charset is the one part that varies.
    return std::string("<!DOCTYPE html>\r\n<HTML>\r\n<HEAD>\r\n") +
           "<META http-equiv=\"Content-Type\" content=\"text/html; charset=" + charset + "\">\r\n" +
           "</HEAD>\r\n<BODY>\r\n<SCRIPT LANGUAGE=\"JavaScript\">\r\nwindow.location = \"root.html\"\r\n"
           "</SCRIPT>\r\n<P><A HREF=\"root.html\">Open the model "
           "documentation</A></P>\r\n</BODY>\r\n</HTML>\r\n";
}

// Each case writes into a fresh folder under another LC_ALL, so the charset has to follow the
// environment at the time of the call and cannot be carried over from the case before.
TEST(RootPage, LeadsToTheViewersRootPage) {
    UseResourceLibrary();
    // A later setenv may invalidate the pointer that getenv gave, so the text is copied at once;
    // after that the pointer is tested for null and not read again.
    const char* saved = std::getenv("LC_ALL");
    const std::string savedLocale = saved ? saved : "";
    struct Case {
        const char* locale;
        const char* charset;
    };
    // Whatever language the pages have, the charset is the one of the code page.
    for (const Case c : {Case{"de_DE.UTF-8", "UTF-8"}, Case{"de_DE.ISO-8859-15", "iso-8859-15"},
                         Case{"xx_YY.ISO-8859-1", "iso-8859-1"}}) {
        // The part after the dot decides: "de_DE.ISO-8859-15" has to give "iso-8859-15" in small
        // letters, while "UTF-8" keeps its capitals.
        setenv("LC_ALL", c.locale, 1);
        ScratchFolder site;
        EXPECT_TRUE(WriteRootPage((site / "index.html").c_str()));
        EXPECT_EQ(ReadFile(site / "index.html"), RootPage(c.charset)) << c.locale;
    }
    // An LC_ALL that was unset is removed again instead of being set to an empty text, so tests
    // that run later in this process find the environment as it was.
    if (saved)
        setenv("LC_ALL", savedLocale.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

// The box of a file of the site that could not be written.
std::string NotWritten(const fs::path& path, const char* reason) {
    return "The file " + path.string() + " could not be written: " + reason + ".";
}

// The box of a viewer's file that could not be written: the site does not open without it.
std::string SiteNotOpened(const fs::path& path, const char* reason) {
    return "The site cannot be opened: its file " + path.string() + " could not be written: " + reason + ".";
}

TEST(RootPage, PathThatCannotBeCreatedWritesNothingAndSaysWhy) {
    UseResourceLibrary();
    ScratchFolder site;
    ScriptedUiDriver ui;
    // The box is scripted before the call, together with the answer IDOK that the call gets from
    // it.
    ui.ExpectMessageBox(NotWritten(site / "missing/index.html", "No such file or directory"), IDOK,
                        "Publishing HTML");
    EXPECT_FALSE(WriteRootPage((site / "missing/index.html").c_str()));
    // The parent folder must not be created just to make the write succeed.
    EXPECT_FALSE(fs::exists(site / "missing"));
    EXPECT_THAT(ui.Failures(), ::testing::IsEmpty());
}

TEST(RootPage, FullDiskKeepsTheFormerRootPage) {
    UseResourceLibrary();
    ScratchFolder site;
    ScriptedUiDriver ui;
    WriteFile(site / "index.html", "former\n");
    ui.ExpectMessageBox(NotWritten(site / "index.html", "No space left on device"), IDOK, "Publishing HTML");
    // The fault is set once the former page is in place, so that it meets WriteRootPage, and
    // cleared before the page is read back.
    SetFileFault(FileOperation::Write, 1);
    EXPECT_FALSE(WriteRootPage((site / "index.html").c_str()));
    ClearFileFaults();
    EXPECT_EQ(ReadFile(site / "index.html"), "former\n");
    // One entry means index.html alone: the failed write leaves no partly written file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(site / ""), fs::directory_iterator()), 1);
    EXPECT_THAT(ui.Failures(), ::testing::IsEmpty());
}

TEST(ViewerFiles, CopiedWhereTheSiteLooksForThem) {
    ScratchFolder source;
    ScratchFolder site;
    // unsupport.html is left out to give a missing source, and notes.txt is there as a file that
    // must not be copied. Model.GIF has capitals in its name and extension: it must still count as
    // an icon and arrive as model.gif.
    for (const char* name : {"Model.GIF", "class.gif", "intro.html", "contents.html", "frames.html",
                             "root.html", "browser.jar", "notes.txt"})
        WriteFile(source / name, std::string("viewer ") + name);
    fs::create_directory(source / "folder.gif"); // a folder is not an icon
    // The site's root page named "root.html" gives way to the viewer's; other files are replaced too.
    ASSERT_TRUE(WriteRootPage((site / "root.html").c_str()));
    // With the folder already there, MakeViewerFolder must still return true, and the old
    // class.gif in it must be overwritten.
    fs::create_directory(site / "webviewer");
    WriteFile(site / "webviewer/class.gif", "old");
    // The user's own files beside the copies, whatever their names, stay as they are.
    const char* usersFiles[] = {"contents.html.writing", "contents.html.~Writing",
                                "webviewer/class.gif.~Writing"};
    for (const char* name : usersFiles)
        WriteFile(site / name, "the user's");

    ScriptedUiDriver ui;
    // The box names the target in the site, although the file that does not exist is the source.
    ui.ExpectMessageBox(SiteNotOpened(site / "unsupport.html", "No such file or directory"), IDOK,
                        "Publishing HTML");
    // The viewer folder has to come first because the icons go into it. The result of
    // CopyFramePages is not looked at here, so a page that fails shows in the boxes.
    EXPECT_TRUE(MakeViewerFolder(site.Folder().c_str()));
    EXPECT_TRUE(CopyViewerIcons(source.Folder().c_str(), site.Folder().c_str()));
    CopyFramePages(source.Folder().c_str(), site.Folder().c_str());
    EXPECT_THAT(ui.Failures(), ::testing::IsEmpty());

    struct Copy {
        const char* target;
        const char* source;
    };
    // Each source file holds "viewer " and its own name, so the content tells which file a copy
    // came from: webviewer/model.gif must read "viewer Model.GIF".
    const Copy copies[] = {
        {"webviewer/model.gif", "Model.GIF"},   {"webviewer/class.gif", "class.gif"},
        {"webviewer/intro.html", "intro.html"}, {"contents.html", "contents.html"},
        {"frames.html", "frames.html"},         {"root.html", "root.html"},
        {"browser.jar", "browser.jar"},
    };
    for (const Copy& copy : copies)
        EXPECT_EQ(ReadFile(site / copy.target), std::string("viewer ") + copy.source) << copy.target;
    for (const char* name : usersFiles)
        EXPECT_EQ(ReadFile(site / name), "the user's") << name;
    // A missing source is reported and skipped; nothing else is copied.
    for (const char* absent :
         {"unsupport.html", "notes.txt", "intro.html", "webviewer/folder.gif", "webviewer/Model.GIF"})
        EXPECT_FALSE(fs::exists(site / absent)) << absent;
}

TEST(ViewerFiles, MissingSourceFolderStillGivesTheViewerFolder) {
    UseResourceLibrary();
    ScratchFolder site;
    ScriptedUiDriver ui;
    // One box is expected for each of the six files with a fixed name, so the first failure must
    // not end the copying. No box is scripted for the icons, whose failure comes back as FALSE.
    for (const char* name : {"webviewer/intro.html", "contents.html", "frames.html", "root.html",
                             "unsupport.html", "browser.jar"})
        ui.ExpectMessageBox(SiteNotOpened(site / name, "No such file or directory"), IDOK, "Publishing HTML");
    EXPECT_TRUE(MakeViewerFolder(site.Folder().c_str()));
    EXPECT_FALSE(CopyViewerIcons((site.Folder() + "nowhere/").c_str(), site.Folder().c_str()));
    CopyFramePages((site.Folder() + "nowhere/").c_str(), site.Folder().c_str());
    EXPECT_TRUE(fs::is_directory(site / "webviewer"));
    // A failed copy must not leave an empty file behind either.
    EXPECT_TRUE(fs::is_empty(site / "webviewer"));
    EXPECT_THAT(ui.Failures(), ::testing::IsEmpty());
}

TEST(ViewerFiles, LinksInTheSiteAreReplacedNotFollowed) {
    ScratchFolder source;
    ScratchFolder site;
    ScratchFolder outside;
    for (const char* name : {"class.gif", "intro.html", "contents.html", "frames.html", "root.html",
                             "unsupport.html", "browser.jar"})
        WriteFile(source / name, std::string("viewer ") + name);
    WriteFile(outside / "frames.html", "outside");
    // Three kinds of link are tried: one to a folder, one to an existing file and one to a file
    // that does not exist. Writing through them would put icons into the outside folder, overwrite
    // its frames.html or create nowhere.html there.
    fs::create_directory_symlink(outside.Folder(), site / "webviewer");
    fs::create_symlink(outside / "frames.html", site / "frames.html");
    fs::create_symlink(outside / "nowhere.html", site / "root.html");
    ScriptedUiDriver ui;
    EXPECT_TRUE(MakeViewerFolder(site.Folder().c_str()));
    EXPECT_TRUE(CopyViewerIcons(source.Folder().c_str(), site.Folder().c_str()));
    CopyFramePages(source.Folder().c_str(), site.Folder().c_str());

    // All sources exist this time, so replacing a link must not bring up any box.
    EXPECT_THAT(ui.MessageBoxes(), ::testing::IsEmpty());
    EXPECT_EQ(ReadFile(outside / "frames.html"), "outside");
    // The count catches what the content check above cannot: a new file written through the folder
    // link or the dangling one.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside / ""), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::is_symlink(site / "webviewer"));
    EXPECT_EQ(ReadFile(site / "webviewer/class.gif"), "viewer class.gif");
    EXPECT_EQ(ReadFile(site / "frames.html"), "viewer frames.html");
    EXPECT_EQ(ReadFile(site / "root.html"), "viewer root.html");
}

} // namespace
