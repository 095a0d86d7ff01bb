// The Diagram Options dialog: how diagrams are published (not at all, Windows bitmaps, PNG, JPEG).
#pragma once

#include "core/HelpDialog.h"

class CDiagramOptionsDialog : public CHelpDialog {
public:
    // Template 131.
    explicit CDiagramOptionsDialog(CWnd* parent = nullptr);

    // 0 no diagrams, 1 Windows bitmap, 2 PNG, 3 JPEG; -1 until the caller sets it. Taken from the
    // radio buttons only on OK.
    int m_diagramType = -1;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
};
