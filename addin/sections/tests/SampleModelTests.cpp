// The sample model that the demo publishes holds the cases the member writers branch on; here with
// its package Control published. Its interactions and collaborations are written with their
// pictures and maps.
#include "DiagramPicture.h"
#include "ModelBehaviour.h"
#include "core/HostCollections.h"
#include "core/ImageConverterDialog.h"
#include "sections/tests/SectionTestAids.h"
#include "testsupport/ImageMaps.h"
#include "testsupport/PictureFiles.h"
#include "testsupport/SiteCheck.h"
#include "testsupport/SourceTree.h"
#include "win/gdi.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace sectiontests {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

TEST(SampleModel, HoldsTheCasesOfTheMemberWriters) {
    const testsupport::ScopedLocale locale("en_US.UTF-8");
    simhost::Host host(testsupport::SourceTreeRoot() / "host" / "models" / "junction.json");
    ScratchFolder site;
    {
        FakeRunContext run(site.Folder(), 2);
        const StandInRunningHost running(host.Application(), host.Find("model"));
        const std::unique_ptr<ElementPublisher> control =
            MakePublisher(PublisherKind::LogicalPackage, host.Find("pkg-control"));
        control->SetPublishState(Selected);
        run.Map(*control);

        // An association whose far end lies in a package that is not loaded: its page is written
        // from the published end, and the far classifier stands by its name.
        MakePublisher(PublisherKind::Capsule, host.Find("cap-junction"))
            ->PublishAssociations(host.Find("cap-junction"));
        const std::string detects = ReadFile(site / "looseends/assassoc-detects.htm");
        EXPECT_THAT(detects,
                    HasSubstr("<b>Element&nbsp;2</b></font></TD><TD>" + kSmall + "LoopDetector</font>"));
        EXPECT_THAT(detects, HasSubstr(FrameLink("assocendend-detects-loop.htm", "detectors")));
        EXPECT_TRUE(std::filesystem::exists(site / "looseends/assassoc-configures.htm"));

        // An operation with a parameter and a return type that names a class of the model.
        const std::unique_ptr<ElementPublisher> timing =
            MakePublisher(PublisherKind::Class, host.Find("cls-timing"));
        EXPECT_EQ(std::string(timing->OperationSignature(host.Find("op-phaseat"), nullptr)),
                  FrameLink("classcls-phase.htm", "Phase") +
                      "&nbsp;<IMG SRC=\"../../webviewer/operpub.gif\"BORDER=0>phaseAt&nbsp;(const "
                      "int&nbsp;second&nbsp;=&nbsp;0)");
        ClearModelCaches();
    }
    EXPECT_THAT(host.Problems(), IsEmpty());
    EXPECT_THAT(host.Leaks(), IsEmpty());
}

// The prefixes of the pages that the interaction and collaboration writers write.
bool IsInteractionPage(const std::string& name) {
    for (const char* prefix : {"msg", "inst", "clrole", "assrole", "sqd", "colld"}) {
        if (name.starts_with(prefix))
            return true;
    }
    return false;
}

// Every link of the site's pages (href and image-map HREF) to a page of those writers leads to a
// file that is written; gives the number of such links.
int ExpectInteractionLinksResolve(const fs::path& site) {
    int links = 0;
    for (const auto& entry : fs::recursive_directory_iterator(site)) {
        if (entry.path().extension() != ".htm")
            continue;
        const std::string page = ReadFile(entry.path());
        for (const char* marker : {"href=\"", "HREF=\""}) {
            for (std::size_t at = page.find(marker); at != std::string::npos;
                 at = page.find(marker, at + 1)) {
                const std::size_t start = at + std::string(marker).size();
                std::string href = page.substr(start, page.find('"', start) - start);
                for (std::size_t amp = href.find("&amp;"); amp != std::string::npos;
                     amp = href.find("&amp;", amp + 1))
                    href.replace(amp, 5, "&");
                href = testsupport::PathOfHref(href);
                if (IsInteractionPage(fs::path(href).filename().string())) {
                    ++links;
                    EXPECT_TRUE(fs::exists(entry.path().parent_path() / href))
                        << entry.path() << " links " << href;
                }
            }
        }
    }
    return links;
}

TEST(SampleModel, WritesItsInteractionsAndCollaborationsWithPicturesAndMaps) {
    const testsupport::ScopedLocale locale("en_US.UTF-8");
    SetScreenResolution(96);
    simhost::Host host(testsupport::SourceTreeRoot() / "host" / "models" / "junction.json");
    ScratchFolder site;
    CImageConverterDialog converter;
    ASSERT_TRUE(converter.Create(nullptr));
    const std::string control = "logicalview/logpkgpkg-control/";
    {
        FakeRunContext run(site.Folder(), 2);
        run.SetDiagramType(2);
        run.SetImageConverter(&converter);
        const StandInRunningHost running(host.Application(), host.Find("model"));
        std::vector<std::unique_ptr<ElementPublisher>> packages;
        for (const char* id : {"pkg-control", "pkg-signalling"}) {
            packages.push_back(MakePublisher(PublisherKind::LogicalPackage, host.Find(id)));
            packages.back()->SetPublishState(Selected);
            run.Map(*packages.back());
        }
        ScriptedUiDriver ui;

        // A package's collaboration and a capsule's; the interactions of a capsule's structure and
        // of a protocol, as their publishers publish them.
        packages[0]->PublishCollaboration(host.Find("collab-crossing"));
        MakePublisher(PublisherKind::Capsule, host.Find("cap-light"))
            ->PublishCollaboration(host.Find("collab-lamptest"));
        for (const char* role : {"role-ns", "role-ew"})
            MakePublisher(PublisherKind::Capsule, host.Find("cap-junction"))
                ->WriteClassifierRolePage(host.Find(role));
        const std::pair<const char*, const char*> interactions[] = {{"cap-junction", "int-startup"},
                                                                    {"prot-light", "int-handshake"}};
        for (const auto& [owner, id] : interactions) {
            const std::unique_ptr<ElementPublisher> publisher = MakePublisherOfType(
                Ask<ModelElementProxy>(host.Find(owner), &ModelElementProxy::GetTypeName), host.Find(owner));
            InteractionProxy interaction(host.Find(id), FALSE);
            const HostRef diagram(interaction.GetSequenceDiagram());
            publisher->PublishMessagePages(ReadList<&InteractionProxy::GetMessages>(host.Find(id)));
            publisher->PublishInstancePages(ReadList<&InteractionProxy::GetInstances>(host.Find(id)), nullptr);
            const HostRef package(Ask<ClassifierProxy>(host.Find(owner), &ClassifierProxy::GetParentPackage));
            publisher->PublishSequenceDiagram(
                Ask<LogicalPackageProxy>(package.get(), &LogicalPackageProxy::GetName), diagram.get());
        }
        EXPECT_THAT(ui.MessageBoxes(), IsEmpty());

        // The sequence diagram of the capsule's collaboration, its map over the shapes the host drew.
        const std::string stem = control + "sqdsqd-lamptest";
        const std::string page = ReadFile(site / (stem + ".htm"));
        testsupport::ExpectSameAsFile(page, "sample-sequence-lamptest.htm");
        const testsupport::PictureFile picture = testsupport::ReadPicture(site / (stem + ".png"));
        ASSERT_EQ(picture.format, "png");
        std::map<std::string, simhost::ViewShape> shapes;
        ForEachElement(ReadList<&DiagramProxy::GetItemViews>(host.Find("sqd-lamptest")), [&](LPDISPATCH view) {
            const auto* hostView = dynamic_cast<simhost::HostObject*>(view);
            const simhost::HostObject* element =
                hostView->ObjectAt(simhost::OperationDispid("ItemViewProxy", "GetModelElement"));
            const simhost::HostObject* linked =
                hostView->ObjectAt(simhost::OperationDispid("NoteViewProxy", "GetLinkedDiagram"));
            const std::string target =
                element ? (element->Type().name == "Message" ? "msg" : "inst") + element->Id()
                : linked->Id() == "cd-lamptest" ? "colld" + linked->Id()
                                                : "capcolld" + linked->Id();
            shapes[target + ".htm"] = simhost::ShapeOf(*hostView);
        });
        const std::vector<testsupport::MapArea> areas = testsupport::MapAreasOf(page);
        ASSERT_EQ(areas.size(), shapes.size());
        for (const testsupport::MapArea& area : areas) {
            SCOPED_TRACE(area.href);
            const simhost::ViewShape shape = shapes.at(area.href);
            const bool line = shape == simhost::ViewShape::kLine;
            const auto centre = testsupport::CentreOf(area);
            EXPECT_TRUE(testsupport::ShowsColourAt(
                picture, centre, testsupport::RgbOf(simhost::FillOf(shape)), line ? 100 : 0, line))
                << centre.first << "," << centre.second;
        }

        // A role without role folder stands by its name; the one of several roles is the last.
        EXPECT_THAT(ReadFile(site / (control + "instinst-loop.htm")),
                    HasSubstr("<b>Interaction&nbsp;Instance&nbsp;loop : loop</b>"));
        EXPECT_THAT(ReadFile(site / (control + "instinst-lamp.htm")),
                    HasSubstr("red : " + FrameLink("clrolelamplamp%20testcap-light.htm", "lamp")));
        // The capsule's collaboration forms a block of its own, the package's stands beside.
        EXPECT_THAT(ReadFile(site / (control + "contents.cnt")),
                    HasSubstr("(\nLamp Test\n../../webviewer/colldiag.gif\ncolldcd-lamptest.htm\n"));
        ClearModelCaches();
    }
    ExpectBalancedContentsFiles(site.Path());
    ExpectCompletePages(site.Path());
    EXPECT_GT(ExpectInteractionLinksResolve(site.Path()), 100);
    converter.DestroyWindow();
    SetScreenResolution(0);
    EXPECT_THAT(host.Problems(), IsEmpty());
    EXPECT_THAT(host.Leaks(), IsEmpty());
}

} // namespace
} // namespace sectiontests
