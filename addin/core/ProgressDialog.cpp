/*
 * Shows a publish run's progress and keeps its window alive without a message loop of its own. The
 * run calls SetStepCount once the total is known, then UpdateStatus again and again; each call
 * redraws the fields and pumps messages, which is how a click on Cancel gets handled. The running
 * flag links both sides: OnCancel clears it and UpdateStatus returns it.
 */
#include "core/ProgressDialog.h"

#include "core/Helpers.h"
#include "resources/ResourceIds.h"

#include <algorithm>

namespace {
// The upper end of a 16-bit progress range.
constexpr int kBarLimit = 32767;
} // namespace

CString FormatElapsedTime(LONGLONG seconds) {
    // The day wrap comes from the % 24: 90061 seconds, which is 25 hours, 1 minute and 1 second,
    // gives 1, 1 and 1.
    CString text;
    text.Format(LoadResString(IDS_ELAPSED_TIME), static_cast<int>(seconds / 3600 % 24),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

CProgressDialog::CProgressDialog() : CDialog(IDD_PROGRESS) {}

BOOL CProgressDialog::Create(UINT templateId, CWnd* parent) {
    const BOOL created = CDialog::Create(templateId, parent);
    if (created) {
        m_running = TRUE;
        m_progressBar.SetPos(0);
        m_progressBar.SetStep(1);
        m_statusText = LoadResString(IDS_INITIALIZING);
        UpdateData(FALSE);
        ShowWindow(SW_SHOW);
    }
    m_start = CTime::GetCurrentTime();
    SetFocus();
    return created;
}

void CProgressDialog::SetStepCount(int steps) {
    // At least 1, as UpdateStatus divides by this count.
    m_stepCount = std::max(steps, 1);
    m_stepsTaken = 0;
    m_barEnd = static_cast<int>(std::min<long long>(m_stepCount, kBarLimit));
    m_progressBar.SetRange(0, static_cast<short>(m_barEnd));
    m_progressBar.SetPos(0);
}

BOOL CProgressDialog::UpdateStatus(LPCTSTR text, BOOL step) {
    if (m_running) {
        if (text != nullptr)
            m_statusText = text;
        if (step && m_stepCount > 0) {
            // With 100000 steps announced the bar ends at 32767, and step 50000 sets it to 50000 *
            // 32767 / 100000 = 16383.
            ++m_stepsTaken;
            // More steps than announced leave the bar full.
            m_progressBar.SetPos(
                static_cast<int>(std::min<long long>(m_barEnd, m_stepsTaken * m_barEnd / m_stepCount)));
        }
        m_elapsedText = FormatElapsedTime((CTime::GetCurrentTime() - m_start).GetTotalSeconds());
        UpdateData(FALSE);
    }
    PumpMessages();
    return m_running;
}

void CProgressDialog::PumpMessages() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // PeekMessage has taken WM_QUIT off the queue, so it is posted again for the
            // application's own loop to end on.
            PostQuitMessage(0);
            break;
        }
        if (!AfxPreTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    AfxIdleProcessing(0);
    AfxIdleProcessing(1);
}

// The window stays up, since the base class is not called; its owner destroys it.
void CProgressDialog::OnCancel() {
    m_running = FALSE;
}

void CProgressDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROGRESS_BAR, m_progressBar);
    DDX_Text(pDX, IDC_STATUS, m_statusText);
    DDX_Text(pDX, IDC_ELAPSED, m_elapsedText);
}
