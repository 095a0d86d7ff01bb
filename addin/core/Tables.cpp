// The list table that lays out a list of texts four cells to a row behind a title cell, and tables
// of cells. The cells and rows themselves are HTML fragments (HtmlFragments.h).
#include "core/ElementPublisher.h"

#include "core/PageFile.h"

namespace {
constexpr int kRowCells = 4;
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
