/*
 * Shows a group of radio buttons and exchanges the checked one's position, counted from
 * IDC_DIAGRAMS_NONE as 0, with m_diagramType.
 */
#include "core/DiagramOptionsDialog.h"

#include "resources/ResourceIds.h"

CDiagramOptionsDialog::CDiagramOptionsDialog(CWnd* parent) : CHelpDialog(IDD_DIAGRAM_OPTIONS, parent) {}

BOOL CDiagramOptionsDialog::OnInitDialog() {
    CHelpDialog::OnInitDialog();
    SetHelpFile(AddInHelpFile());
    return TRUE;
}

void CDiagramOptionsDialog::DoDataExchange(CDataExchange* pDX) {
    CHelpDialog::DoDataExchange(pDX);
    DDX_Radio(pDX, IDC_DIAGRAMS_NONE, m_diagramType);
}
