/*
 * Checks the links between the pages of a published site: their markup, the encoding of site
 * paths, and whether an element is linked or only named. The fixture loads a small model into the
 * simulated host, marks one package as selected and maps it into the run; the link methods then
 * find a page for the elements of that package, while those of the other package come out as
 * escaped text. Expected links are relative to the folder of the page that holds them, which is
 * the publisher's own folder unless a test passes another. The tests of plain markup, path
 * encoding and the current page's folder don't depend on that mapping.
 */
#include "core/ElementPublisher.h"

#include "core/HostCollections.h"
#include "core/PageFile.h"
#include "core/tests/PageTestAids.h"
#include "core/tests/TestAids.h"
#include "publishers/LogicalPackagePublisher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using ::testing::IsEmpty;

// The package "Shown" is selected for publishing; "Hidden" is not.
constexpr const char* kModel = R"({"application": {"type": "Application", "GetCurrentModel": {
  "id": "model", "type": "Model", "GetName": "M",
  "GetFirstRootLogicalPackage": {"id": "LV", "type": "LogicalPackage", "GetName": "Logical View",
    "IsRootPackage": true,
    "GetSubPackages": [
      {"id": "SHOWN", "type": "LogicalPackage", "GetName": "Shown & Told",
       "GetClasses": [
         {"id": "C1", "type": "Class", "GetName": "Motor", "GetStereotypeName": "Interface",
          "GetDocumentation": "Drives the belt.\n"},
         {"id": "C3", "type": "Class", "GetName": "Plain Box", "GetDocumentation": " \n\t "}],
       "GetCapsules": [{"id": "K1", "type": "Capsule", "GetName": "Belt", "GetStereotypeName": "Interface"}],
       "GetProtocols": [{"id": "R1", "type": "Protocol", "GetName": "Control"}],
       "GetUseCases": [{"id": "U1", "type": "UseCase", "GetName": "Start"}],
       "GetClassDiagrams": [
         {"id": "D1", "type": "ClassDiagram", "GetName": "Main", "DiagramProxy::GetDocumentation": "Overview"},
         {"id": "D2", "type": "ClassDiagram", "GetName": "Empty", "ModelElementProxy::GetDocumentation": "x"}]},
      {"id": "HIDDEN", "type": "LogicalPackage", "GetName": "Hidden <A&B>",
       "GetClasses": [{"id": "C2", "type": "Class", "GetName": "Gear<T>", "GetStereotypeName": "Interface"}],
       "GetCapsules": [{"id": "K2", "type": "Capsule", "GetName": "Arm"},
                       {"id": "K3", "type": "Capsule", "GetName": "Motor"}],
       "GetProtocols": [{"id": "R2", "type": "Protocol", "GetName": "Bus"}],
       "GetUseCases": [{"id": "U2", "type": "UseCase", "GetName": "Stop"}]}]},
  "GetAllClasses": ["C1", "C2", "C3"],
  "GetAllCapsules": ["K1", "K2", "K3"],
  "GetAllProtocols": ["R1", "R2"]}}})";

// Holds the model with "Shown" mapped for publishing and a publisher for the folder above it, from
// which most links are written.
class LinksTest : public ::testing::Test {
protected:
    LinksTest() : host(simhost::Host::FromText(kModel)), shown(host->Find("SHOWN")) {
        // The state is set before the package is mapped, so that the mapping already sees it as
        // selected. "Hidden" is never mapped, and so its elements have no page to link to.
        shown.SetPublishState(Selected);
        run.Map(shown);
    }
    // The body runs before the members are destroyed, so the host can still be asked for problems
    // that arose anywhere in the test.
    ~LinksTest() override { EXPECT_THAT(host->Problems(), IsEmpty()); }

    LPDISPATCH Find(const char* id) const { return host->Find(id); }
    // The text goes in as it is, so callers pass it already escaped, with "&nbsp;" for blanks
    // where the page has them.
    std::string Link(const std::string& href, const std::string& text) const {
        return "<a href=\"" + href + "\" target=\"contents_frame\">" + text + "</a>";
    }

    // The order of the members matters: shown and top are initialised from the host, so it has to
    // be declared before them. It is also destroyed after them.
    std::unique_ptr<simhost::Host> host;
    FakeRunContext run;
    LogicalPackagePublisher shown;
    // Pages of the logical view's own folder link from here.
    FolderPublisher top{host->Find("LV"), "logicalview/"};
};

TEST_F(LinksTest, LinkAndIconMarkup) {
    struct Case {
        CString actual;
        const char* expected;
    };
    // A site path gets forward slashes and lower case, whereas a URL is only escaped, even when
    // its scheme is in capitals. An empty name still gives a link that can be clicked. Stripping a
    // type removes blanks, "&" and "*" but keeps "const", so "const Motor & **" becomes
    // "constMotor".
    const Case cases[] = {
        {ElementPublisher::TargetedLink("Motor", "Root\\LogPkg1\\Class7.HTM", "contents_frame"),
         "<a href=\"root/logpkg1/class7.htm\" target=\"contents_frame\">Motor</a>"},
        {ElementPublisher::TargetedLink("", "x.htm", "f"),
         "<a href=\"x.htm\" target=\"f\">Not&nbsp;Named</a>"},
        {ElementPublisher::PlainLink("Doc", "Docs\\A.DOC"), "<a href=\"docs\\a.doc\">Doc</a>"},
        {ElementPublisher::PlainLink("", "a.htm"), "<a href=\"a.htm\">Not&nbsp;Named</a>"},
        {ElementPublisher::PlainLink("U", "HTTP://h/p?a=1&b=\"2\"<>"),
         "<a href=\"HTTP://h/p?a=1&amp;b=&quot;2&quot;&lt;&gt;\">U</a>"},
        // Only site paths are lower-cased: a URL keeps its case.
        {ElementPublisher::PlainLink("U", "https://e.x/Case/Sensitive?A=1"),
         "<a href=\"https://e.x/Case/Sensitive?A=1\">U</a>"},
        {ElementPublisher::TargetedLink("U", "Logical View\\Pkg.HTM", "f"),
         "<a href=\"logical view/pkg.htm\" target=\"f\">U</a>"},
        {ElementPublisher::IconImageTag("WebViewer/Class.GIF"), "<IMG SRC=\"webviewer/class.gif\"BORDER=0>"},
        {ElementPublisher::HeadingLabelText("Type", "A", ""), "Type: A"},
        {ElementPublisher::HeadingLabelText("Type", "", "B"), "Type:  / B"},
        {ElementPublisher::HeadingLabelText("Ends", "A", "B"), "Ends: A / B"},
        {ElementPublisher::StripTypeDecorations("const Motor & **"), "constMotor"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

// A site path made of any model names is written as an href that a browser reads as that path
// and a web server as that file; a name that needs nothing keeps its bytes.
TEST(SiteLink, EncodesEachSegmentAndNeverReadsAsAScheme) {
    // The target is a path from the site's root, the base is the folder of the linking page, and
    // the href leads from one to the other.
    struct Case {
        const char* target;
        const char* base;
        const char* href;
    };
    // From "logicalview/logpkgp1/" the page "logicalview/x.htm" is one folder up, hence
    // "../x.htm". A "%" in a name becomes "%25", or a browser would read "%41" as "A". A backslash
    // counts as a separator, and letters beyond ASCII are encoded byte by byte. The literal with
    // these letters is split because the "e" after \x9F would otherwise be read as another hex
    // digit. In "../http:/x.htm" the leading ".." already keeps the colon out of the first
    // segment.
    const Case cases[] = {
        {"logicalview/logpkgp1/classc7.htm", "logicalview/", "logpkgp1/classc7.htm"},
        {"logicalview/x.htm", "logicalview/logpkgp1/", "../x.htm"},
        // Characters a browser or a web server would read otherwise.
        {"p/ready?.htm", "p/", "ready%3F.htm"},
        {"p/c#mode.htm", "p/", "c%23mode.htm"},
        {"p/pct%41.htm", "p/", "pct%2541.htm"},
        {"p/open close.htm", "p/", "open%20close.htm"},
        {"p/a;b.htm", "p/", "a%3Bb.htm"},
        {"p/gr\xC3\xBC\xC3\x9F"
         "e.htm",
         "p/", "gr%C3%BC%C3%9Fe.htm"},
        {"p/q\"<>\\`{}|^[]\t.htm", "p/", "q%22%3C%3E/%60%7B%7D%7C%5E%5B%5D%09.htm"},
        // Characters a path may hold as they are.
        {"p/a-b.c_d~e!$&'()*+,=@.htm", "p/", "a-b.c_d~e!$&'()*+,=@.htm"},
        // A first segment with a colon would be a scheme: "./" goes in front; later ones keep it.
        {"p/wait:timer.htm", "p/", "./wait:timer.htm"},
        {"javascript:(top.document.title='x')+1/logpkg.htm", "",
         "./javascript:(top.document.title='x')+1/logpkg.htm"},
        {"c:/logpkg.htm", "", "./c:/logpkg.htm"},
        {"http:/x.htm", "p/", "../http:/x.htm"},
        {"p/q/stateclswait:timer.htm", "p/", "q/stateclswait:timer.htm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ElementPublisher::SiteLink(c.target, c.base), c.href) << c.target;
    // Links keep the encoding; TargetedLink does not lower-case its digits.
    EXPECT_EQ(ElementPublisher::TargetedLink("R", ElementPublisher::SiteLink("p/ready?.htm", "p/"), "f"),
              "<a href=\"ready%3F.htm\" target=\"f\">R</a>");
    // There are two layers: SiteLink leaves "&" alone, as a path may hold it, and PlainLink then
    // escapes it for the attribute. The colon stands in the second segment, so no "./" is added.
    EXPECT_EQ(ElementPublisher::PlainLink("R", ElementPublisher::SiteLink("p/a&b:c.htm", "")),
              "<a href=\"p/a&amp;b:c.htm\">R</a>");
}

TEST_F(LinksTest, ElementPageLinkIsRelativeToTheBaseFolder) {
    // The page's path is given from the site's root; the base folder alone decides how much of it
    // remains in the link.
    const CString page = "logicalview/logpkgshown/classc3.htm";
    EXPECT_EQ((std::string)top.ElementPageLink(Find("C3"), page, nullptr),
              Link("logpkgshown/classc3.htm", "Plain&nbsp;Box"));
    // With the page's own folder as the base only the file name is left; the call above, with a
    // null base, starts from "logicalview/".
    EXPECT_EQ((std::string)top.ElementPageLink(Find("C3"), page, "logicalview/logpkgshown/"),
              Link("classc3.htm", "Plain&nbsp;Box"));
    // The two folders share nothing, so the link goes up out of "other/" and down again from the
    // root.
    EXPECT_EQ(
        (std::string)top.ElementPageLink(Find("SHOWN"), "logicalview/logpkgshown/logpkgshown.htm", "other/"),
        Link("../logicalview/logpkgshown/logpkgshown.htm", "Shown&nbsp;&amp;&nbsp;Told"));
    // Without an element the page path is ignored and a plain text stands in place of the link.
    EXPECT_EQ((std::string)top.ElementPageLink(nullptr, page, nullptr), "Not&nbsp;assigned");
}

TEST_F(LinksTest, ClassifierLinkForEachKindPublishedOrNot) {
    struct Case {
        const char* id;
        std::string expected;
    };
    // The page's name is made of a prefix for the kind and the id in lower case, in the folder of
    // its package: capsule K1 is "logpkgshown/capsulek1.htm". The elements C2 to U2 are of the
    // same four kinds but lie in "Hidden", so just their escaped names are written.
    const Case cases[] = {
        {"C1", Link("logpkgshown/classc1.htm", "Motor")},
        {"K1", Link("logpkgshown/capsulek1.htm", "Belt")},
        {"R1", Link("logpkgshown/protocolr1.htm", "Control")},
        {"U1", Link("logpkgshown/ucu1.htm", "Start")},
        {"C2", "Gear&lt;T&gt;"},
        {"K2", "Arm"},
        {"R2", "Bus"},
        {"U2", "Stop"},
        // A kind without pages of its own is named, never linked.
        {"HIDDEN", "Hidden &lt;A&amp;B&gt;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(top.ClassifierLink(Find(c.id), nullptr)), c.expected) << c.id;
    // The base passed here replaces the publisher's own folder, so the package's folder drops out
    // of the link.
    EXPECT_EQ((std::string)top.ClassifierLink(Find("C1"), "logicalview/logpkgshown/"),
              Link("classc1.htm", "Motor"));
    // The text for a missing classifier differs from the "Not assigned" of ElementPageLink.
    EXPECT_EQ(top.ClassifierLink(nullptr, nullptr), "Not&nbsp;Defined");
}

TEST_F(LinksTest, LinkTablesLinkWhatIsPublished) {
    const auto cell = ValueCellOf;
    // Builds the expected table: a single row with the title's cell, followed by one cell for each
    // element.
    auto table = [&](const std::string& title, const std::string& cells) {
        return kTableOpenLine + "<TR>" + LabelCellOf(title) + cells + "</TR>\n" + kTableCloseLine;
    };
    // Each case pairs the method that writes a table with the function that reads its list from
    // the owner, so one loop covers all of them.
    struct Case {
        void (ElementPublisher::*write)(CPageFile&, const HostList&, const CString&) const;
        HostList (*read)(LPDISPATCH owner);
        const char* owner;
        std::string expected;
    };
    // The interface table picks from all classes those with the stereotype "Interface": Motor with
    // a link, Gear<T> as text since its package isn't published, and Plain Box not at all. When
    // nothing is left to list, because no element qualifies or the list is empty, no table is
    // written, not even its title.
    const Case cases[] = {
        {&ElementPublisher::WritePackageLinkTable, ReadList<&LogicalPackageProxy::GetSubPackages>, "LV",
         table("Packages", cell(Link("logpkgshown/logpkgshown.htm", "Shown&nbsp;&amp;&nbsp;Told")) +
                               cell("Hidden &lt;A&amp;B&gt;"))},
        {&ElementPublisher::WriteClassifierLinkTable, ReadList<&LogicalPackageProxy::GetClasses>, "SHOWN",
         table("Packages", cell(Link("logpkgshown/classc1.htm", "Motor")) +
                               cell(Link("logpkgshown/classc3.htm", "Plain&nbsp;Box")))},
        {&ElementPublisher::WriteInterfaceLinkTable, ReadList<&ModelProxy::GetAllClasses>, "model",
         table("Packages", cell(Link("logpkgshown/classc1.htm", "Motor")) + cell("Gear&lt;T&gt;"))},
        // A capsule is no interface class, whatever its stereotype.
        {&ElementPublisher::WriteInterfaceLinkTable, ReadList<&LogicalPackageProxy::GetCapsules>, "SHOWN", ""},
        {&ElementPublisher::WritePackageLinkTable, ReadList<&LogicalPackageProxy::GetClassDiagrams>, "HIDDEN", ""},
    };
    for (const Case& c : cases) {
        // A new page for each case, so that the text compared holds one table only.
        CPageFile page;
        (top.*c.write)(page, c.read(Find(c.owner)), "Packages");
        EXPECT_EQ(Written(page), c.expected) << c.owner;
    }
}

TEST_F(LinksTest, TypeTextLinksTheClassifierItNames) {
    const std::string motor = Link("logpkgshown/classc1.htm", "Motor");
    struct Case {
        const char* type;
        std::string expected;
    };
    // "Motor" is also the name of capsule K3 in "Hidden"; the class wins, and so there is a link.
    // "*" and "&" stay outside the link, before or after it as in the type. "Mo tor" is not taken
    // for "Motor" although it differs only by a blank, and a leading "const" also leaves the whole
    // type as text. "Bus" and "Gear<T>" exist in the model but have no pages.
    const Case cases[] = {
        {"Motor", motor}, // a class before a capsule of the same name
        {"Motor*", motor + "*"},
        {"Motor *", motor + "&nbsp;*"},
        {"&Motor", "&amp;" + motor},
        {"Belt", Link("logpkgshown/capsulek1.htm", "Belt")},
        {"Control &", Link("logpkgshown/protocolr1.htm", "Control") + "&nbsp;&amp;"},
        {"Bus", "Bus"},
        {"Gear<T>", "Gear&lt;T&gt;"},
        {"Mo tor", "Mo&nbsp;tor"},
        {"const Motor&", "const&nbsp;Motor&amp;"},
        {"unsigned int", "unsigned&nbsp;int"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(top.LinkTypeTextIn(Find("model"), c.type, nullptr)), c.expected) << c.type;
    // Without a running add-in there is no model to look in.
    EXPECT_EQ(top.LinkTypeText("Motor *", nullptr), "Motor&nbsp;*");
}

TEST_F(LinksTest, DocumentationLinkOnlyForDocumentedElements) {
    // The file name comes back unchanged if there is documentation, otherwise the result is empty.
    // D1 and D2 differ in which proxy class answers for the documentation: only the text given
    // through DiagramProxy counts for a diagram.
    const struct {
        const char* id;
        const char* expected;
    } cases[] = {
        {"C1", "d.txt"},
        {"C3", ""}, // blanks and line breaks only
        {"D1", "d.txt"},
        {"D2", ""}, // a diagram's documentation is its own
    };
    for (const auto& c : cases)
        EXPECT_EQ(ElementPublisher::DocumentationLink(Find(c.id), "d.txt"), c.expected) << c.id;
    // No element is treated like one without documentation.
    EXPECT_EQ(ElementPublisher::DocumentationLink(nullptr, "d.txt"), "");
}

TEST(CurrentPageFolder, IsTheSiteFolderOfTheFileBeingWritten) {
    ScratchFolder scratch;
    FakeRunContext run{scratch.Folder()};
    const auto host = TinyModel();
    // The publisher's own folder is deliberately another one, so the result below can only come
    // from the file that is open.
    FolderPublisher publisher(host->Find("class"), "elsewhere/");
    CPageFile page;
    ASSERT_TRUE(publisher.OpenPageFile(page, "logicalview/logpkg1/class7.htm", FALSE));
    // The scratch folder is cut off in front and the file name at the end; the closing slash
    // stays, as in the base folders passed to the link methods.
    EXPECT_EQ(publisher.CurrentPageFolder(page), "logicalview/logpkg1/");
    CPageFile top;
    ASSERT_TRUE(publisher.OpenPageFile(top, "index.htm", FALSE));
    // A page at the site's root gives an empty folder rather than "/".
    EXPECT_EQ(publisher.CurrentPageFolder(top), "");
}

} // namespace
