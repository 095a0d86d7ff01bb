/*
 * Writes the property settings of model classes to a page that is never saved and compares the
 * whole markup. A simulated host is built from the JSON model, the tool names of its add-ins are
 * collected, and then each test asks for the tables of one class under some language. Small
 * helpers assemble the expected tables from cells, so a difference in order, grouping or escaping
 * shows up as a text difference.
 */
#include "core/ElementPublisher.h"

#include "core/ModelCaches.h"
#include "core/tests/PageTestAids.h"
#include "core/tests/TestAids.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::IsEmpty;

// The settings of C1 are mixed across tools, so the writer has to group them by tool while keeping
// their order within each one. No add-in names the tool "Unknown", so its settings must not
// appear, and C2 has nothing else. "Shared" is named by both add-ins but may give only one table.
constexpr const char* kModel = R"({"application": {"type": "Application",
  "GetAddInManager": {"type": "AddInManager", "GetAddIns": [
    {"id": "deploy", "type": "AddIn", "GetName": "Deploy", "GetToolNames": ["Notes", "Deployment", "Shared", "R&D"]},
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
          {"type": "Property", "GetToolName": "R&D", "GetName": "Lab", "GetValue": "x"},
          {"type": "Property", "GetToolName": "C++ Generator", "GetName": "Guard<T>", "GetValue": "yes"}]},
        {"id": "C2", "type": "Class", "GetName": "B", "GetProperties": [
          {"type": "Property", "GetToolName": "Unknown", "GetName": "Hidden", "GetValue": "x"}]}]}}}})";

const std::string kHeading = "<p><font FACE=\"Verdana, Arial, Helvetica, Geneva, sans-serif\" "
                             "SIZE=3><b>Property Settings</b></font></p>\n";

// A setting's two cells: its name in bold, then its value.
std::string Setting(const std::string& name, const std::string& value) {
    return LabelCellOf(name) + ValueCellOf(value);
}

// One tool's table as it is written: the tool's name, then the rows.
std::string ToolTable(const std::string& tool, const std::vector<std::string>& rows) {
    // Each entry of rows is the finished cells of one table row, which holds two settings and so
    // four cells.
    std::string table = kSmall + "<b>" + tool + "</b></font>\n" + kTableOpenLine;
    for (const std::string& row : rows)
        table += "<TR>" + row + "</TR>\n";
    return table + kTableCloseLine;
}

class PropertyTablesTest : public ::testing::Test {
protected:
    PropertyTablesTest() : host(simhost::Host::FromText(kModel)) {
        // The members are complete before this body runs, so the run context is already in place
        // when the tool names are collected.
        BuildToolNameListsOf(host->Application());
    }
    ~PropertyTablesTest() override {
        // The caches are emptied before the host is asked about leaks, so that nothing they still
        // hold is counted as one.
        ClearModelCaches();
        EXPECT_THAT(host->Problems(), IsEmpty());
        EXPECT_THAT(host->Leaks(), IsEmpty());
    }

    std::string Written(LPCTSTR language, const char* id, BOOL withHeading = TRUE) {
        CPageFile page;
        // The result is 1 even when nothing is written, so it does not tell whether the page has
        // tables. A null id stands for a missing element.
        EXPECT_EQ(ElementPublisher::WritePropertySettings(page, language, id ? host->Find(id) : nullptr,
                                                          withHeading),
                  1);
        // The qualification is needed: inside the class the plain name finds the member, which
        // hides the free function.
        return ::Written(page);
    }

    std::unique_ptr<simhost::Host> host;
    FakeRunContext run;
};

TEST_F(PropertyTablesTest, OneTablePerShownToolInNameOrder) {
    // Fills the second half of a row when a tool has an odd number of settings; five settings need
    // three rows, the last one padded.
    const std::string lone = kEmptyCell + kEmptyCell;
    const std::string common = ToolTable("Deployment", {Setting("Target", "&lt;ppc&gt; &amp; co") + lone}) +
                               ToolTable("Notes", {Setting("Owner", "Kim") + lone}) +
                               ToolTable("R&amp;D", {Setting("Lab", "x") + lone});
    // Five settings: two full rows and a third with two empty cells; an empty value is an empty cell.
    const std::string generator =
        ToolTable("C++ Generator", {Setting("Header", "a.h") + LabelCellOf("Inline") + kEmptyCell,
                                    Setting("Style", "K&amp;R") + Setting("Tabs", "4"),
                                    Setting("Guard&lt;T&gt;", "yes") + lone});
    const std::string shared = ToolTable("Shared", {Setting("Mode", "on") + lone});
    struct Case {
        LPCTSTR language;
        std::string expected;
    };
    // The generator's table appears only for "C++", the name of the language add-in that lists it.
    // "Java" matches no add-in and so gives the same page as "*" or no language at all. "Shared"
    // appears in every case, because the other add-in is not tied to a language.
    const Case cases[] = {
        {"C++", kHeading + generator + common + shared},
        {"*", kHeading + common + shared},
        {nullptr, kHeading + common + shared},
        {"Java", kHeading + common + shared},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Written(c.language, "C1"), c.expected) << (c.language ? c.language : "none");
    // Without the heading the tables themselves stay the same.
    EXPECT_EQ(Written("*", "C1", FALSE), common + shared);
}

TEST_F(PropertyTablesTest, NothingWithoutAShownSetting) {
    // The heading is asked for here but left out, because it is written only when at least one
    // table follows.
    EXPECT_EQ(Written("C++", "C2"), "");
    EXPECT_EQ(Written("C++", "C2", FALSE), "");
    EXPECT_EQ(Written("C++", nullptr), "");
}

} // namespace
