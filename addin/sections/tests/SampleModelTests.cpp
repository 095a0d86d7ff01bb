// The sample model that the demo publishes holds the cases the member writers branch on; here with
// its package Control published.
#include "sections/tests/SectionTestAids.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sectiontests {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

TEST(SampleModel, HoldsTheCasesOfTheMemberWriters) {
    const testsupport::ScopedLocale locale("en_US.UTF-8");
    simhost::Host host(kTestFolder / "../../../host/models/junction.json");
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

} // namespace
} // namespace sectiontests
