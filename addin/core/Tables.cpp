// Cells, rows and tables of the element pages, and the list table that lays out a list of texts
// four cells to a row behind a title cell.
#include "core/ElementPublisher.h"

#include "core/Helpers.h"
#include "core/PageFile.h"
#include "resources/ResourceIds.h"

namespace {
constexpr int kRowCells = 4;
}

CString ElementPublisher::WrapCell(const CString& text) {
    return "<TD>" + text + "</TD>";
}

CString ElementPublisher::WrapRow(const CString& text) {
    return "<TR>" + text + "</TR>";
}

CString ElementPublisher::ValueCell(const CString& text) {
    return text.IsEmpty() ? EmptyCell() : WrapCell(SmallText(text));
}

CString ElementPublisher::EmptyCell() {
    return ValueCell("&nbsp;");
}

CString ElementPublisher::LabelCell(const CString& text) {
    return WrapCell(SmallText(BoldText(text)));
}

CString ElementPublisher::FourCellRow(const CString& label1, const CString& value1, const CString& label2,
                                      const CString& value2) {
    return WrapRow(LabelCell(label1) + ValueCell(value1) + LabelCell(label2) + ValueCell(value2));
}

CString ElementPublisher::LabelValueRow(const CString& label, const CString& value) {
    return WrapRow(LabelCell(label) + ValueCell(value) + EmptyCell() + EmptyCell());
}

CString ElementPublisher::TableOpen() {
    return "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=3>";
}

CString ElementPublisher::TableClose() {
    return "</TABLE><BR>";
}

CString ElementPublisher::WrapTable(const CString& rows) {
    return TableOpen() + rows + TableClose();
}

CString ElementPublisher::YesNoText(BOOL flag) {
    return LoadResString(flag ? IDS_YES : IDS_NO);
}

void ElementPublisher::WriteListTable(CPageFile& file, const CStringList& items, const CString& title) {
    if (items.IsEmpty())
        return;
    CStringList cells;
    cells.AddTail(LabelCell(EscapeAndNbsp(title)));
    for (POSITION pos = items.GetHeadPosition(); pos;)
        cells.AddTail(ValueCell(items.GetNext(pos)));
    // A list of one or two items stays a short single row.
    WriteCellTable(file, cells, kRowCells, FALSE);
}

void ElementPublisher::WriteCellTable(CPageFile& file, const CStringList& cells, int rowCells,
                                      BOOL padSingleRow) {
    WriteLine(file, TableOpen());
    CString row;
    int inRow = 0;
    for (POSITION pos = cells.GetHeadPosition(); pos;) {
        row += cells.GetNext(pos);
        if (++inRow == rowCells) {
            WriteLine(file, WrapRow(row));
            row.Empty();
            inRow = 0;
        }
    }
    if (inRow != 0) {
        if (padSingleRow || cells.GetCount() > rowCells) {
            for (; inRow < rowCells; ++inRow)
                row += EmptyCell();
        }
        WriteLine(file, WrapRow(row));
    }
    WriteLine(file, TableClose());
}
