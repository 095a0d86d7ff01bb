// What publishers and section writers ask of the publish run: the output folder and settings, the
// status line and the continue flag, the run's publishers by unique name and its image converter.
// The main dialog is the run (CMainDialog implements this); tests give a stand-in of their own.
#pragma once

#include "afx/afx.h"
#include "core/DocumentCopies.h"
#include "core/TakenNames.h"

#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

class CImageConverterDialog;
class ElementPublisher;

class RunContext {
public:
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

    // Settings as they stand: 0 Basic, 1 Intermediate, 2 Full; 0 no diagrams, 1 bitmap, 2 PNG, 3 JPEG.
    virtual int GetLevelOfDetail() const = 0;
    virtual int GetDiagramType() const = 0;
    virtual BOOL GetPrintInherited() const = 0;
    // The folder of the root page, '/' separators, ending with '/'.
    virtual CString GetOutputFolder() const = 0;

    // Each gives the continue flag. While the flag is set, a text becomes the status line and a
    // step advances the progress; window messages are pumped in any case.
    virtual BOOL SetStatus(LPCTSTR text, BOOL step) = 0;
    // "Publishing %s %s" with the kind word of the string table and the element's name.
    BOOL SetStatusForElement(UINT kindWordId, LPCTSTR name, BOOL step);
    // SetStatus without text or step.
    BOOL ContinuePublishing() { return SetStatus(nullptr, FALSE); }
    virtual CString GetStatusText() const = 0;
    // Clears the continue flag: every writer stops at its next check.
    virtual void StopPublishing() = 0;

    // The run's publisher of a package by its unique name, or null.
    virtual ElementPublisher* FindPublisher(LPCTSTR uniqueName) const = 0;
    // The run's image converter (null while diagrams are not published).
    virtual CImageConverterDialog* GetImageConverter() const = 0;

    // The name a unique name takes in this run's site paths. Site paths are lower case, so a unique
    // name that differs only in case from one the run met first would share its pages and folder:
    // such a name takes "~" and a hash of its own text (and a count, should that be taken too).
    // Every other name stays as it is; a name keeps what it took for the life of the run.
    CString CaseDistinctName(const CString& uniqueName);
    // The name of an element whose composed unique name took an empty name (of the element or of a
    // state above it): such names do not tell siblings apart, so each element takes the composed
    // name followed by "~" and a count of its own, the first not yet taken. The host keeps one
    // object per element while its model is open (the walk of states compares them), so an element
    // is known by its object; it keeps its name for the life of the run.
    CString UnnamedElementName(LPDISPATCH element, const CString& composed);

    // Makes sure a real folder stands at the path (a symbolic link there is replaced, see
    // MakeRealFolder), looking at each folder once in the run: one that is there or was made is
    // taken to stay. A folder that could not be made is tried again the next time.
    void MakeRealFolderOnce(const CString& folder);

    // A host error that a writer passes over to go on without what it could not read (a section
    // left out, a name made of the element's pointer): the run tells it as an error of the run, and
    // the contents records of the publisher it met are checked when that publisher ends. Deletes
    // the error.
    void PassOverHostError(CException* error);
    // The host errors passed over so far in the run.
    int HostErrorsPassedOver() const { return m_hostErrorsPassedOver; }

    // The file documents copied into the site in this run.
    DocumentCopies& Documents() { return m_documents; }

protected:
    // A run is the current one (GetMainDialog) from its construction until it is destroyed or a
    // newer one is constructed.
    RunContext();
    virtual ~RunContext();
    // Tells a host error passed over, and deletes it; a stand-in run only deletes it.
    virtual void TellPassedOverError(CException* error);

private:
    TakenNames m_taken;                               // the names taken, lower case, and by whom
    std::unordered_map<CString, CString> m_caseTwins; // a twin's unique name -> the name it takes
    std::map<std::pair<LPDISPATCH, CString>, CString> m_unnamed; // element, composed -> its name
    std::unordered_map<CString, int> m_unnamedCount;             // composed, lower case -> counts given
    std::unordered_set<CString> m_realFolders;                   // folders made sure of in this run
    int m_hostErrorsPassedOver = 0;
    DocumentCopies m_documents;
};

// The current run: the main dialog while there is one, or null. Publishers take it when they are
// constructed.
RunContext* GetMainDialog();

// RunContext::PassOverHostError of the current run; without a run the error is only deleted.
void PassOverHostError(CException* error);
