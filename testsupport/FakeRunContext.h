// A publish run for tests of publishers and writers, in place of the main dialog: the output folder
// and settings a test gives, status and continue flag kept as the main dialog keeps them between
// its progress dialogs, and the package publishers a test maps. It is the current run
// (GetMainDialog) while it lives, and makes the built resource library the add-in's texts.
#pragma once

#include "core/RunContext.h"

#include <string>
#include <vector>

namespace testsupport {

class FakeRunContext : public RunContext {
public:
    explicit FakeRunContext(const std::string& outputFolder = "", int detailLevel = 2);
    ~FakeRunContext() override;

    int GetLevelOfDetail() const override { return m_detailLevel; }
    int GetDiagramType() const override { return m_diagramType; }
    BOOL GetPrintInherited() const override { return m_printInherited; }
    CString GetOutputFolder() const override { return m_outputFolder; }
    void SetDiagramType(int type) { m_diagramType = type; }
    void SetPrintInherited(BOOL printInherited) { m_printInherited = printInherited; }

    BOOL SetStatus(LPCTSTR text, BOOL step) override;
    CString GetStatusText() const override { return m_statusText; }
    void StopPublishing() override { m_running = FALSE; }
    BOOL Running() const { return m_running; }
    // Progress steps reported so far.
    int GetProgressPosition() const { return m_progressPosition; }

    ElementPublisher* FindPublisher(LPCTSTR uniqueName) const override;
    // As the run maps the package tree's publishers before publishing.
    void Map(ElementPublisher& publisher);
    void Forget(LPCTSTR uniqueName);

    CImageConverterDialog* GetImageConverter() const override { return m_imageConverter; }
    // The converter a run with pictures would have made (borrowed).
    void SetImageConverter(CImageConverterDialog* converter) { m_imageConverter = converter; }

    // A new run in place of the one before, as the main dialog starts one at each Publish.
    void StartAnotherRun() { BeginRun(RunNames()); }
    // The errors of the model the run told (RunContext::PassOverModelError), in order.
    const std::vector<CString>& ModelErrors() const { return m_modelErrors; }

protected:
    void TellModelError(const CString& text) override { m_modelErrors.push_back(text); }

private:
    CString m_outputFolder;
    int m_detailLevel;
    int m_diagramType = 0;
    BOOL m_printInherited = FALSE;
    BOOL m_running = TRUE;
    CString m_statusText;
    int m_progressPosition = 0;
    CMapStringToPtr m_publishers; // unique name to ElementPublisher*, owning nothing
    CImageConverterDialog* m_imageConverter = nullptr;
    std::vector<CString> m_modelErrors;
};

} // namespace testsupport
