// The modeless progress dialog of a publish run: the status line, a bar of progress steps, the
// elapsed time and a Cancel button that clears the run's continue flag.
#pragma once

#include "afx/afx.h"
#include "ui/ui.h"

// "Elapsed Time: hh:mm:ss" of a number of seconds; the hours wrap at a day.
CString FormatElapsedTime(LONGLONG seconds);

class CProgressDialog : public CDialog {
public:
    CProgressDialog();

    // Creates the window from the template; on success the run is on, the bar is at 0 with steps
    // of 1 and the status reads "Initializing". The start time is now, and the dialog takes the
    // focus. Gives the creation result.
    BOOL Create(UINT templateId, CWnd* parent);

    // The number of steps the run announces. The bar's range is 16 bits wide: a larger number is
    // scaled down, so the bar still moves steadily from empty to full.
    void SetStepCount(int steps);
    // While running: takes the text (when given), advances one step (when asked) and brings the
    // elapsed time up to date. Then, running or not, pumps the waiting messages. Gives the running
    // flag.
    BOOL UpdateStatus(LPCTSTR text, BOOL step);
    // Clears the running flag (a file that cannot be written, Cancel).
    void Stop() { m_running = FALSE; }

    BOOL IsRunning() const { return m_running; }
    CString GetStatusText() const { return m_statusText; }
    CString GetElapsedText() const { return m_elapsedText; }
    CTime GetStartTime() const { return m_start; }

    // Handles every waiting message of the thread's queue, then lets the application idle twice.
    static void PumpMessages();

protected:
    void OnCancel() override; // Cancel and Escape: the run stops at its next check
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CProgressCtrl m_progressBar;
    CString m_statusText;
    CString m_elapsedText;
    BOOL m_running = FALSE;
    CTime m_start;
    // The bar's scale: steps taken and announced, and the bar's upper end.
    long long m_stepsTaken = 0;
    long long m_stepCount = 0;
    int m_barEnd = 0;
};
