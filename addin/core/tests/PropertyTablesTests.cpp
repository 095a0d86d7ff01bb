#include "core/ElementPublisher.h"

#include "core/ModelCaches.h"
#include "core/tests/PageTestAids.h"
#include "core/tests/TestRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using ::testing::IsEmpty;

constexpr const char* kModel = R"({"application": {"type": "Application",
  "GetAddInManager": {"type": "AddInManager", "GetAddIns": [
    {"id": "deploy", "type": "AddIn", "GetName": "Deploy", "GetToolNames": ["Notes", "Deployment", "Shared"]},
    {"id": "cpp", "type": "AddIn", "GetName": "C++", "IsLanguageAddIn": true,
     "GetToolNames": ["C++ Generator", "Shared"]}]},
  "GetCurrentModel": {"id": "model", "type": "Model", "GetName": "M",
    "GetFirstRootLogicalPackage": {"id": "LV", "type": "LogicalPackage", "GetName": "Logical View",
      "IsRootPackage": true,
      "GetClasses": [
        {"id": "C1", "type": "Class", "GetName": "A", "GetProperties": [
          {"type": "Property", "GetToolName": "Notes", "GetName": "Owner", "GetValue": "Kim"},
          {"type": "Property", "GetToolName": "C++ Generator", "GetName": "Header", "GetValue": "a.h"},
          {"type": "Property", "GetToolName": "Unknown", "GetName": "Hidden", "GetValue": "x"},
          {"type": "Property", "GetToolName": "Deployment", "GetName": "Target", "GetValue": "<ppc> & co"},
          {"type": "Property", "GetToolName": "C++ Generator", "GetName": "Inline", "GetValue": ""},
          {"type": "Property", "GetToolName": "Shared", "GetName": "Mode", "GetValue": "on"},
          {"type": "Property", "GetToolName": "C++ Generator", "GetName": "Style", "GetValue": "K&R"},
          {"type": "Property", "GetToolName": "C++ Generator", "GetName": "Tabs", "GetValue": "4"},
          {"type": "Property", "GetToolName": "C++ Generator", "GetName": "Guard<T>", "GetValue": "yes"}]},
        {"id": "C2", "type": "Class", "GetName": "B", "GetProperties": [
          {"type": "Property", "GetToolName": "Unknown", "GetName": "Hidden", "GetValue": "x"}]}]}}}})";

const std::string kSmall = "<font FACE=\"Verdana, Arial, Helvetica, Geneva, sans-serif\" SIZE=2>";
const std::string kEmpty = "<TD>" + kSmall + "&nbsp;</font></TD>";
const std::string kHeading = "<p><font FACE=\"Verdana, Arial, Helvetica, Geneva, sans-serif\" "
                             "SIZE=3><b>Property Settings</b></font></p>\n";

using Setting = std::pair<std::string, std::string>;

// One tool's table as it is written: the tool's name, then its settings two to a row.
std::string ToolTable(const std::string& tool, const std::vector<Setting>& settings) {
    auto cells = [](const Setting& s) {
        return "<TD>" + kSmall + "<b>" + s.first + "</b></font></TD>" +
               (s.second.empty() ? kEmpty : "<TD>" + kSmall + s.second + "</font></TD>");
    };
    std::string table = kSmall + "<b>" + tool + "</b></font>\n<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=3>\n";
    for (std::size_t i = 0; i < settings.size(); i += 2)
        table += "<TR>" + cells(settings[i]) +
                 (i + 1 < settings.size() ? cells(settings[i + 1]) : kEmpty + kEmpty) + "</TR>\n";
    return table + "</TABLE><BR>\n";
}

class PropertyTablesTest : public ::testing::Test {
protected:
    PropertyTablesTest() : host(simhost::Host::FromText(kModel)) {
        BuildToolNameListsOf(host->Application());
    }
    ~PropertyTablesTest() override {
        ClearModelCaches();
        EXPECT_THAT(host->Problems(), IsEmpty());
        EXPECT_THAT(host->Leaks(), IsEmpty());
    }

    std::string Written(LPCTSTR language, const char* id, BOOL withHeading = TRUE) {
        CPageFile page;
        EXPECT_EQ(ElementPublisher::WritePropertySettings(page, language, id ? host->Find(id) : nullptr,
                                                          withHeading),
                  1);
        return ::Written(page);
    }

    std::unique_ptr<simhost::Host> host;
    TestRun run;
};

TEST_F(PropertyTablesTest, OneTablePerShownToolInNameOrder) {
    const std::string common = ToolTable("Deployment", {{"Target", "&lt;ppc&gt; &amp; co"}}) +
                               ToolTable("Notes", {{"Owner", "Kim"}});
    const std::string generator = ToolTable(
        "C++ Generator",
        {{"Header", "a.h"}, {"Inline", ""}, {"Style", "K&amp;R"}, {"Tabs", "4"}, {"Guard&lt;T&gt;", "yes"}});
    const std::string shared = ToolTable("Shared", {{"Mode", "on"}});
    struct Case {
        LPCTSTR language;
        std::string expected;
    };
    const Case cases[] = {
        {"C++", kHeading + generator + common + shared},
        {"*", kHeading + common + shared},
        {nullptr, kHeading + common + shared},
        {"Java", kHeading + common + shared},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Written(c.language, "C1"), c.expected) << (c.language ? c.language : "none");
    EXPECT_EQ(Written("*", "C1", FALSE), common + shared);
}

TEST_F(PropertyTablesTest, NothingWithoutAShownSetting) {
    EXPECT_EQ(Written("C++", "C2"), "");
    EXPECT_EQ(Written("C++", "C2", FALSE), "");
    EXPECT_EQ(Written("C++", nullptr), "");
}

} // namespace
