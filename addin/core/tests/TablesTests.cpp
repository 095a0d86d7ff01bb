/*
 * Checks the HTML that ElementPublisher builds for table cells, rows and list tables. Single cells
 * and rows are compared with literal markup or with text built by the helpers of PageTestAids.h.
 * For list tables, a fresh CPageFile takes the output of WriteListTable, and Layout boils the
 * written text down to one short string per line, so that the cases show only how the cells are
 * placed. The last test compares the full text instead, including line ends and escaping.
 */
#include "core/ElementPublisher.h"

#include "core/tests/PageTestAids.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(TableCells, HaveTheirMarkup) {
    struct Case {
        CString actual;
        std::string expected;
    };
    // Value cells take text that is already escaped: "v&lt;" goes in unchanged. An empty value
    // gives the empty cell, while an empty label keeps the label's markup. Any non-zero number,
    // negative ones too, reads as "Yes".
    const Case cases[] = {
        {ElementPublisher::WrapCell("x"), "<TD>x</TD>"},
        {ElementPublisher::WrapRow("x"), "<TR>x</TR>"},
        {ElementPublisher::ValueCell("v&lt;"), ValueCellOf("v&lt;")},
        {ElementPublisher::ValueCell(""), kEmptyCell},
        {ElementPublisher::EmptyCell(), kEmptyCell},
        {ElementPublisher::LabelCell("Name"), LabelCellOf("Name")},
        {ElementPublisher::LabelCell(""), LabelCellOf("")},
        {ElementPublisher::FourCellRow("A", "1", "B", ""),
         "<TR>" + LabelCellOf("A") + ValueCellOf("1") + LabelCellOf("B") + kEmptyCell + "</TR>"},
        {ElementPublisher::LabelValueRow("A", "1"),
         "<TR>" + LabelCellOf("A") + ValueCellOf("1") + kEmptyCell + kEmptyCell + "</TR>"},
        {ElementPublisher::WrapTable("R"), "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=3>R</TABLE><BR>"},
        {ElementPublisher::YesNoText(1), "Yes"},
        {ElementPublisher::YesNoText(-7), "Yes"},
        {ElementPublisher::YesNoText(0), "No"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(c.actual), c.expected);
}

// A list table as one word per cell: the title cell "T", a value cell its text, an empty cell "_";
// the opening and closing lines as "open" and "close".
std::vector<std::string> Layout(const std::string& written) {
    std::vector<std::string> lines;
    std::istringstream in(written);
    for (std::string line; std::getline(in, line);) {
        if (line == "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=3>") {
            lines.push_back("open");
        } else if (line == "</TABLE><BR>") {
            lines.push_back("close");
        } else {
            std::string row;
            for (std::size_t at = line.find("<TD>"); at != std::string::npos;
                 at = line.find("<TD>", at + 1)) {
                const std::string cell = line.substr(at, line.find("</TD>", at) + 5 - at);
                // A value's text starts after "<TD>" (4 characters) and kSmall; the 12 characters
                // cut from the end are the closing markup, "</TD>" being the last 5. The title is
                // recognised only as "Title", so a table with another title would be trimmed here
                // as if it were a value cell.
                const std::size_t textAt = 4 + kSmall.size();
                const std::string word = cell == kEmptyCell ? "_"
                                         : cell == LabelCellOf("Title")
                                             ? "T"
                                             : cell.substr(textAt, cell.size() - textAt - 12);
                row += (row.empty() ? "" : " ") + word;
            }
            // The middle is copied from the line itself, so this checks just the two ends: 4
            // characters of "<TR>" and 5 of "</TR>" make the 9. A line shorter than 4 characters
            // makes substr throw, which fails the test too.
            EXPECT_EQ(line, "<TR>" + line.substr(4, line.size() - 9) + "</TR>");
            lines.push_back(row);
        }
    }
    return lines;
}

TEST(ListTable, LaysOutItemsFourCellsToARowBehindTheTitle) {
    struct Case {
        const char* items;
        std::vector<std::string> layout;
    };
    // The title takes the first of four places, so row one holds three items and later rows four.
    // A lone first row stays short ("T a"), but a later row is filled up with empty cells: "abcd"
    // leaves d alone, followed by three. No items means nothing is written, not even the opening
    // line.
    const Case cases[] = {
        {"", {}},
        {"a", {"open", "T a", "close"}},
        {"ab", {"open", "T a b", "close"}},
        {"abc", {"open", "T a b c", "close"}},
        {"abcd", {"open", "T a b c", "d _ _ _", "close"}},
        {"abcde", {"open", "T a b c", "d e _ _", "close"}},
        {"abcdefg", {"open", "T a b c", "d e f g", "close"}},
        {"abcdefgh", {"open", "T a b c", "d e f g", "h _ _ _", "close"}},
    };
    for (const Case& c : cases) {
        CStringList items;
        // Each character of the string becomes one item.
        for (const char* item = c.items; *item; ++item)
            items.AddTail(CString(*item));
        CPageFile page;
        ElementPublisher::WriteListTable(page, items, "Title");
        EXPECT_EQ(Layout(Written(page)), c.layout) << c.items;
    }
}

TEST(ListTable, EscapesItsTitleButNotItsItems) {
    CStringList items;
    items.AddTail("<a href=\"x.htm\">X</a>");
    // An empty item still takes its place as an empty cell. With the title and the link it makes
    // three cells, and the row is not filled up to four.
    items.AddTail("");
    CPageFile page;
    ElementPublisher::WriteListTable(page, items, "Sub <Packages>");
    EXPECT_EQ(Written(page), "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=3>\n<TR>" +
                                 LabelCellOf("Sub&nbsp;&lt;Packages&gt;") +
                                 ValueCellOf("<a href=\"x.htm\">X</a>") + kEmptyCell +
                                 "</TR>\n</TABLE><BR>\n");
}

} // namespace
