// Which package a failure of the host belongs to, as hostsim names it beside the add-in's report.
#include "FailureSite.h"

#include "hostmodel/HostProxies.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

constexpr char kModel[] = R"({"application": {"type": "Application", "GetCurrentModel": {
  "id": "model", "type": "Model", "GetName": "M", "fail": {"GetDocumentation": {"description": "Model locked"}},
  "GetFirstRootLogicalPackage": {"id": "LV", "type": "LogicalPackage", "GetName": "Logical View",
    "GetSubPackages": [{"id": "control", "type": "LogicalPackage", "GetName": "Control",
      "fail": {"GetDocumentation": {"description": "Unit not loaded"}},
      "GetClasses": [{"id": "motor", "type": "Class", "GetName": "Motor",
                      "fail": {"GetDocumentation": {"description": "Unit not loaded"}}}]}]},
  "GetRootComponentPackage": {"id": "CV", "type": "ComponentPackage", "GetName": "Component View",
    "GetComponents": [{"id": "drive", "type": "Component", "GetName": "Drive", "fail": {"GetDocumentation": "missing"}}]}
}}})";

class FailureSite : public ::testing::Test {
protected:
    // Asks the object for its documentation, as the add-in would; the host's error is let go.
    void AskDocumentation(const char* id) {
        ModelElementProxy element;
        element.AttachDispatch(host_->Find(id), FALSE);
        try {
            element.GetDocumentation();
        } catch (CException* e) {
            e->Delete();
        }
    }
    std::optional<std::string> Site() { return PackageOfLastFailure(*host_, seen_); }

    std::unique_ptr<simhost::Host> host_ = simhost::Host::FromText(kModel);
    std::size_t seen_ = 0;
};

TEST_F(FailureSite, IsThePackageOfTheLastFailedCallSinceTheLastLook) {
    EXPECT_EQ(Site(), std::nullopt);
    AskDocumentation("motor");
    EXPECT_EQ(Site(), "Logical View/Control");
    EXPECT_EQ(Site(), std::nullopt); // looked at already
    AskDocumentation("LV");          // answers
    EXPECT_EQ(Site(), std::nullopt);
    AskDocumentation("control"); // the package itself
    EXPECT_EQ(Site(), "Logical View/Control");
    AskDocumentation("drive");
    EXPECT_EQ(Site(), "Component View");
    AskDocumentation("motor");
    AskDocumentation("model"); // the last failure lies in no package
    EXPECT_EQ(Site(), std::nullopt);
    EXPECT_EQ(seen_, host_->Calls().size());
}

} // namespace
