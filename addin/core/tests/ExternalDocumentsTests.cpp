#include "core/ElementPublisher.h"

#include "core/PageFile.h"
#include "core/tests/PageTestAids.h"
#include "core/tests/TestAids.h"
#include "testsupport/ScopedLocale.h"
#include "testsupport/TextAids.h"
#include "win/files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>

#include <sys/stat.h>

namespace {

using testsupport::Lower;
using testsupport::Quoted;

namespace fs = std::filesystem;
using ::testing::IsEmpty;

// "<SRC>" stands for a folder of source documents that the test makes.
constexpr const char* kModel = R"({"application": {"type": "Application", "GetCurrentModel": {
  "id": "model", "type": "Model", "GetName": "M",
  "GetFirstRootLogicalPackage": {"id": "LV", "type": "LogicalPackage", "GetName": "Logical View",
    "IsRootPackage": true,
    "GetClasses": [
      {"id": "C1", "type": "Class", "GetName": "A", "GetExternalDocuments": [
        {"id": "url", "type": "ExternalDocument", "IsUrl": true, "GetUrl": "HTTP://Example.org/A B"},
        {"id": "file", "type": "ExternalDocument", "GetPath": "<SRC>/Spec.DOC"},
        {"id": "dots", "type": "ExternalDocument", "GetPath": "<SRC>/../Escape.doc"}]},
      {"id": "C2", "type": "Class", "GetName": "B", "GetExternalDocuments": [
        {"id": "only", "type": "ExternalDocument", "IsUrl": true, "GetUrl": "http://x.org/"}]},
      {"id": "C3", "type": "Class", "GetName": "C", "GetExternalDocuments": [
        {"id": "probe", "type": "ExternalDocument", "GetPath": ""}]},
      {"id": "C4", "type": "Class", "GetName": "D"},
      {"id": "C5", "type": "Class", "GetName": "E", "GetExternalDocuments": [
        {"id": "script", "type": "ExternalDocument", "IsUrl": true, "GetUrl": " JavaScript:alert(1)\n)\n("},
        {"id": "lines", "type": "ExternalDocument", "IsUrl": true, "GetUrl": "https://e.x/Case/Sensitive?A=1\r\n("},
        {"id": "bare", "type": "ExternalDocument", "IsUrl": true, "GetUrl": "www.Example.org/Page"}]}],
    "GetClassDiagrams": [{"id": "D1", "type": "ClassDiagram", "GetName": "Main",
      "DiagramProxy::GetExternalDocuments": [
        {"id": "shared", "type": "ExternalDocument", "GetPath": "<SRC>/Spec.DOC"}]}]}}}})";

class ExternalDocumentsTest : public ::testing::Test {
protected:
    ExternalDocumentsTest() {
        fs::create_directories(scratch / "src");
        fs::create_directories(scratch / "site"); // the run makes the output folder
        WriteFile(scratch / "src/Spec.DOC", "the spec");
        WriteFile(scratch / "Escape.doc", "outside");
        std::string model = kModel;
        for (std::size_t at; (at = model.find("<SRC>")) != std::string::npos;)
            model.replace(at, 5, source);
        host = simhost::Host::FromText(model);
    }
    ~ExternalDocumentsTest() override { EXPECT_THAT(host->Problems(), IsEmpty()); }

    LPDISPATCH Find(const char* id) const { return host->Find(id); }
    // The site path of the copy of <SRC>/Spec.DOC.
    std::string SpecCopy() const { return Lower("documents" + source + "/spec.doc"); }
    // The site path of the copy of <SRC>/../Escape.doc.
    std::string EscapeCopy() const { return Lower("documents" + scratch.Path().string() + "/escape.doc"); }
    // Every file and folder below the site, as site paths.
    std::vector<std::string> SiteEntries() const {
        std::vector<std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(scratch / "site"))
            entries.push_back(fs::relative(entry.path(), scratch / "site").string());
        return entries;
    }

    ScratchFolder scratch;
    const std::string source = (scratch / "src").string();
    FakeRunContext run{(scratch / "site/").string()};
    std::unique_ptr<simhost::Host> host;
};

// Each document path leads to its copy by its real path, or to no copy at all when it names no
// regular file; such a path is told once with the reason.
TEST_F(ExternalDocumentsTest, EachPathLeadsToTheCopyOfItsRealFile) {
    testsupport::ScopedLocale utf8("en_US.UTF-8");
    WriteFile(scratch / "src/guide.txt", "lower");
    WriteFile(scratch / "src/Guide.txt", "upper");
    WriteFile(scratch / "src/\xC3\xA4pfel.txt", "small");
    WriteFile(scratch / "src/\xC3\x84pfel.txt", "capital");
    ASSERT_EQ(::mkfifo((scratch / "src/pipe").c_str(), 0600), 0);
    const std::string copyOfSpec = SpecCopy();
    const std::string copyOfEscape = Lower("documents" + scratch.Path().string() + "/escape.doc");
    const std::string notRegular = " could not be read: not a regular file.";
    struct Case {
        std::string path;
        std::string target;
        std::string told; // the box shown, if any
        std::string content;
    };
    const Case cases[] = {
        {source + "/Spec.DOC", copyOfSpec, "", "the spec"},
        // The same file under other spellings shares its copy.
        {source + "/./Spec.DOC", copyOfSpec, "", "the spec"},
        {source + "\\Spec.DOC", copyOfSpec, "", "the spec"},
        // A path through ".." is read as the file it names.
        {source + "/../Escape.doc", copyOfEscape, "", "outside"},
        // Two files whose paths differ only in case have copies of their own.
        {source + "/guide.txt", Lower("documents" + source + "/guide.txt"), "", "lower"},
        {source + "/Guide.txt", Lower("documents/~2" + source + "/guide.txt"), "", "upper"},
        // So do two whose names differ in the case of a letter beyond ASCII.
        {source + "/\xC3\xA4pfel.txt", Lower("documents" + source) + "/\xC3\xA4pfel.txt", "", "small"},
        {source + "/\xC3\x84pfel.txt", Lower("documents/~2" + source) + "/\xC3\x84pfel.txt", "", "capital"},
        {"", "", "", ""},
        {source, "", "The document " + source + notRegular, ""},
        {source + "/pipe", "", "The document " + source + "/pipe" + notRegular, ""},
        {"/dev/zero", "", "The document /dev/zero" + notRegular, ""},
        // A file that tells no size and holds bytes is copied whole.
        {"/proc/version", "documents/proc/version", "", ReadFile("/proc/version")},
        {source + "/Gone.doc", "",
         "The document " + source + "/Gone.doc could not be read: No such file or directory.", ""},
    };
    FolderPublisher publisher(Find("C3"), "logicalview/");
    for (const Case& c : cases) {
        host->SetProperty("probe", "GetPath", Quoted(c.path));
        ScriptedUiDriver ui;
        if (!c.told.empty())
            ui.ExpectMessageBox(c.told);
        EXPECT_EQ(publisher.ExternalDocumentTarget(Find("probe")), c.target.c_str()) << c.path;
        EXPECT_THAT(ui.Failures(), IsEmpty()) << c.path;
        if (!c.target.empty()) {
            EXPECT_EQ(ReadFile(scratch / "site" / c.target), c.content) << c.path;
        }
    }
    // Met again in the run, a path is neither read nor told again.
    ScriptedUiDriver quiet;
    host->SetProperty("probe", "GetPath", Quoted(source + "/pipe"));
    EXPECT_EQ(publisher.ExternalDocumentTarget(Find("probe")), "");
    EXPECT_THAT(quiet.Failures(), IsEmpty());
    EXPECT_THAT(quiet.MessageBoxes(), IsEmpty());
    for (const std::string& entry : SiteEntries())
        EXPECT_EQ(entry.rfind("documents", 0), 0u) << entry;
}

TEST_F(ExternalDocumentsTest, FileNameIsThePartAfterTheLastSeparator) {
    const std::pair<const char*, const char*> cases[] = {{"C:\\Docs\\Spec.doc", "Spec.doc"},
                                                         {"a/b\\c.txt", "c.txt"},
                                                         {"plain.txt", "plain.txt"},
                                                         {"dir/", ""}};
    for (const auto& [path, name] : cases)
        EXPECT_EQ(ElementPublisher::FileNameOfPath(path), name) << path;
}

TEST_F(ExternalDocumentsTest, CopiesANewFileAndNeverReplacesOne) {
    FolderPublisher urlsOnly(Find("C2"), "logicalview/");
    CPageFile contents;
    urlsOnly.WriteExternalDocumentEntries(contents, Find("C2"), "logicalview/");
    EXPECT_FALSE(fs::exists(scratch / "site/documents")); // a URL is linked, never copied

    FolderPublisher publisher(Find("C1"), "logicalview/");
    publisher.CopyExternalDocument(Find("file"));
    const fs::path copy = scratch / "site" / SpecCopy();
    EXPECT_EQ(ReadFile(copy), "the spec");

    WriteFile(scratch / "src/Spec.DOC", "changed since");
    publisher.CopyExternalDocument(Find("file"));
    EXPECT_EQ(ReadFile(copy), "the spec");
}

// A later run into the same site keeps a copy only where it is a copy of the same file, a regular
// file of the same bytes; whatever else is at its place is replaced by the copy, a symbolic link
// never followed, and a folder there is not written over.
TEST_F(ExternalDocumentsTest, ALaterRunKeepsOnlyACopyOfTheSameFile) {
    const fs::path copy = scratch / "site" / SpecCopy();
    const fs::path other = scratch / "other.doc";
    struct Case {
        const char* name;
        std::function<void()> plant; // what an earlier run left at the copy's place
        bool kept;
        std::string told;
    };
    const Case cases[] = {
        {"the same bytes", [&] { WriteFile(copy, "the spec"); }, true, ""},
        {"another file's copy", [&] { WriteFile(copy, "another file"); }, false, ""},
        {"the same size, other bytes", [&] { WriteFile(copy, "the spek"); }, false, ""},
        {"a longer file", [&] { WriteFile(copy, "the spec and more"); }, false, ""},
        {"a link to another file", [&] { fs::create_symlink(other, copy); }, false, ""},
        {"a link to the same bytes", [&] { fs::create_symlink(scratch / "src/Spec.DOC", copy); }, false, ""},
        {"a link that leads nowhere", [&] { fs::create_symlink(scratch / "gone.doc", copy); }, false, ""},
        {"a folder", [&] { fs::create_directories(copy / "inner"); }, true,
         "The file " + copy.string() + " could not be written: Is a directory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(scratch / "site");
        fs::create_directories(copy.parent_path());
        WriteFile(other, "another file");
        c.plant();
        const auto before = fs::symlink_status(copy);
        const auto inode = [&] {
            struct stat info {};
            ::lstat(copy.c_str(), &info);
            return info.st_ino;
        };
        const auto inodeBefore = inode();
        FakeRunContext later{(scratch / "site/").string()};
        FolderPublisher publisher(Find("C1"), "logicalview/");
        ScriptedUiDriver ui;
        if (!c.told.empty())
            ui.ExpectMessageBox(c.told);
        EXPECT_EQ(publisher.ExternalDocumentTarget(Find("file")), c.told.empty() ? SpecCopy().c_str() : "");
        EXPECT_THAT(ui.Failures(), IsEmpty());
        EXPECT_EQ(inode() == inodeBefore, c.kept);
        if (c.told.empty()) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(copy)));
            EXPECT_EQ(ReadFile(copy), "the spec");
        } else {
            EXPECT_EQ(fs::symlink_status(copy).type(), before.type());
        }
        // Nothing is written through a link, nor left beside the copy.
        EXPECT_EQ(ReadFile(other), "another file");
        EXPECT_EQ(ReadFile(scratch / "src/Spec.DOC"), "the spec");
        EXPECT_FALSE(fs::exists(fs::symlink_status(PendingPathOf(copy.c_str(), 1))));
        EXPECT_FALSE(fs::exists(scratch / "gone.doc"));
    }
}

// Documents whose names are the pending names of each other's copies keep copies of their own:
// a copy is written beside its name under a name that no file of the site has.
TEST_F(ExternalDocumentsTest, DocumentsNamedAsPendingCopiesKeepTheirOwnCopies) {
    FolderPublisher publisher(Find("C3"), "logicalview/");
    ScriptedUiDriver ui;
    std::vector<std::pair<std::string, CString>> copies;
    for (const char* name : {"spec.txt.writing", "spec.txt.~writing", "spec.txt"}) {
        WriteFile(scratch / "src" / name, name);
        host->SetProperty("probe", "GetPath", Quoted(source + "/" + name));
        copies.emplace_back(name, publisher.ExternalDocumentTarget(Find("probe")));
    }
    EXPECT_THAT(ui.MessageBoxes(), IsEmpty());
    for (const auto& [name, target] : copies)
        EXPECT_EQ(ReadFile(scratch / "site" / target.GetString()), name) << name;
}

// A copy that fails names what failed: the document when it cannot be read, else the site's file.
TEST_F(ExternalDocumentsTest, FailedCopyNamesTheDocumentOrTheCopy) {
    FolderPublisher publisher(Find("C3"), "logicalview/");
    host->SetProperty("probe", "GetPath", Quoted(source + "/Gone.doc"));
    ScriptedUiDriver missing;
    missing.ExpectMessageBox("The document " + source + "/Gone.doc could not be read: No such file or directory.");
    publisher.CopyExternalDocument(Find("probe"));
    EXPECT_THAT(missing.Failures(), IsEmpty());
    EXPECT_FALSE(fs::exists(scratch / "site" / Lower("documents" + source + "/gone.doc")));

    host->SetProperty("probe", "GetPath", Quoted(source + "/Spec.DOC"));
    ScriptedUiDriver refused;
    refused.ExpectMessageBox("The file " + (scratch / "site").string() + "/" + SpecCopy() +
                             " could not be written: Permission denied.");
    SetFileFault(FileOperation::Copy, 1);
    publisher.CopyExternalDocument(Find("probe"));
    EXPECT_THAT(refused.Failures(), IsEmpty());
    EXPECT_FALSE(fs::exists(scratch / "site" / SpecCopy()));
}

TEST_F(ExternalDocumentsTest, NothingLandsOutsideTheDocumentsFolder) {
    FolderPublisher publisher(Find("C3"), "logicalview/");
    const char* const paths[] = {"rel\\Doc.txt", "../../Escape.doc", "..\\Escape.doc", "/Abs/Missing.doc",
                                 "C:\\x\\..\\..\\..\\Escape.doc"};
    for (const char* path : paths) {
        host->SetProperty("probe", "GetPath", Quoted(path));
        publisher.CopyExternalDocument(Find("probe"));
    }
    // None of them names a file: nothing is copied, no folder is made for them.
    EXPECT_THAT(SiteEntries(), IsEmpty());
}

TEST_F(ExternalDocumentsTest, ContentsRecordsFollowCollectionOrder) {
    FolderPublisher publisher(Find("C1"), "logicalview/");
    CPageFile contents;
    publisher.WriteExternalDocumentEntries(contents, Find("C1"), "logicalview/");
    EXPECT_EQ(Written(contents),
              "HTTP://Example.org/A B\n../webviewer/url.gif\nHTTP://Example.org/A B\n\n\n\n"
              "Spec.DOC\n../webviewer/doc.gif\n../" +
                  SpecCopy() +
                  "\n\n\n\n"
                  "Escape.doc\n../webviewer/doc.gif\n../" +
                  EscapeCopy() + "\n\n\n\n");
    EXPECT_EQ(ReadFile(scratch / "site" / SpecCopy()), "the spec");
    // The path through ".." is copied as the file it names.
    EXPECT_EQ(ReadFile(scratch / "site" / EscapeCopy()), "outside");
}

// Hostile URLs: a script is shown, never linked, and line ends cannot forge records.
TEST_F(ExternalDocumentsTest, HostileUrlsKeepTheRecordsShapeAndAreNotLinked) {
    FolderPublisher publisher(Find("C5"), "logicalview/");
    CPageFile contents;
    publisher.WriteExternalDocumentEntries(contents, Find("C5"), "logicalview/");
    EXPECT_EQ(Written(contents), " JavaScript:alert(1) ) (\n../webviewer/url.gif\n\n\n\n\n"
                                 "https://e.x/Case/Sensitive?A=1  (\n../webviewer/url.gif\n"
                                 "https://e.x/Case/Sensitive?A=1  (\n\n\n\n"
                                 // Without a scheme a URL would read as a path in the site.
                                 "www.Example.org/Page\n../webviewer/url.gif\n\n\n\n\n");
    CPageFile page;
    publisher.WriteExternalDocumentsSection(page, Find("C5"));
    const std::string section = Written(page);
    EXPECT_THAT(section, ::testing::HasSubstr("&nbsp;JavaScript:alert(1)"));
    EXPECT_THAT(section, ::testing::Not(::testing::HasSubstr("href=\" JavaScript")));
    EXPECT_THAT(section, ::testing::HasSubstr("<a href=\"https://e.x/Case/Sensitive?A=1"));
    EXPECT_THAT(section, ::testing::HasSubstr(ValueCellOf("www.Example.org/Page")));
}

std::string Section(const std::string& rows) {
    return kSmall + "<b>External&nbsp;Documents</b></font>\n" + kTableOpenLine + rows + kTableCloseLine;
}

TEST_F(ExternalDocumentsTest, SectionPairsTheLinksIntoRows) {
    struct Case {
        const char* id;
        const char* folder;
        std::string expected;
    };
    const Case cases[] = {
        {"C4", "logicalview/", ""},
        {"C2", "logicalview/",
         Section("<TR>" + ValueCellOf("<a href=\"http://x.org/\">http://x.org/</a>") + "</TR>\n")},
        {"C1", "logicalview/",
         // A URL keeps its case; the site's own paths are lower case.
         Section("<TR>" + ValueCellOf("<a href=\"HTTP://Example.org/A B\">HTTP://Example.org/A&nbsp;B</a>") +
                 ValueCellOf("<a href=\"../" + SpecCopy() + "\">Spec.DOC</a>") + "</TR>\n<TR>" +
                 ValueCellOf("<a href=\"../" + EscapeCopy() + "\">Escape.doc</a>") + kEmptyCell + "</TR>\n")},
        // A diagram's documents; the same file as the class's, copied once and linked from here.
        {"D1", "logicalview/logpkg1/sub/",
         Section("<TR>" + ValueCellOf("<a href=\"../../../" + SpecCopy() + "\">Spec.DOC</a>") + "</TR>\n")},
    };
    for (const Case& c : cases) {
        FolderPublisher publisher(Find(c.id), c.folder);
        CPageFile page;
        publisher.WriteExternalDocumentsSection(page, Find(c.id));
        EXPECT_EQ(Written(page), c.expected) << c.id;
    }
    EXPECT_EQ(ReadFile(scratch / "site" / SpecCopy()), "the spec");
}

} // namespace

namespace {

// A page written into another folder than the publisher's (an association's page lies in
// "looseends/") links the copies from its own folder.
TEST_F(ExternalDocumentsTest, SectionLinksFromTheFolderOfThePage) {
    FolderPublisher publisher(Find("C1"), "logicalview/logpkg1/");
    CPageFile page;
    publisher.OpenPageFile(page, "looseends/assa1.htm", FALSE);
    publisher.WriteExternalDocumentsSection(page, Find("C2"));
    publisher.WriteExternalDocumentsSection(page, Find("D1"));
    EXPECT_EQ(Written(page),
              Section("<TR>" + ValueCellOf("<a href=\"http://x.org/\">http://x.org/</a>") + "</TR>\n") +
                  Section("<TR>" + ValueCellOf("<a href=\"../" + SpecCopy() + "\">Spec.DOC</a>") + "</TR>\n"));
    page.Close();
}

} // namespace
