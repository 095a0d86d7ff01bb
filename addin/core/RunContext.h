// What publishers and section writers ask of the publish run: the output folder and settings, the
// status line and the continue flag, the run's publishers by unique name and its image converter.
// The main dialog is the run (CMainDialog implements this); tests give a stand-in of their own.
#pragma once

#include "afx/afx.h"
#include "core/RunState.h"

#include <functional>
#include <memory>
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
    // "Publishing %s %s" with the kind word of the string table and the element's name. The run is
    // at the element from here on.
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

    // The name an element's unique name (the host's id, or a name composed for a kind without one)
    // takes in this run's site paths. Site paths are case folded and have separators and control
    // characters as '_', so a name that another element took in this run, as it stands or as its
    // site path reads it, takes "~" and a hash of the element's own description (distinguishing:
    // its type and names, separated, and what tells it from its siblings; a count should that be
    // taken too). The element met first keeps the name; an element keeps what it took for the life
    // of the run.
    // The host keeps one object per element while its model is open, so an element is known by
    // its object; the description is asked for only when the name is taken.
    CString ElementDistinctName(LPDISPATCH element, const CString& composed,
                                const std::function<CString()>& distinguishing);
    // The name of an element whose composed unique name took an empty name (of the element or of a
    // state above it): such names do not tell siblings apart, so each element takes the composed
    // name followed by "~" and a count of its own, the first not yet taken. It keeps its name for
    // the life of the run.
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
    // An error of the model that the run goes past (an element left out): told as a run error
    // (TellModelError), so the run ends with errors.
    void PassOverModelError(const CString& text) { TellModelError(text); }
    // Where an element stands in a host list: the list's owner, the operation that gives the list and
    // the element (core/HostCollections.h).
    using Listing = HostListing;
    // An element that a walk of a host list passes over, being of a kind the list does not hold: the
    // first time the run meets it in that listing, the text (made then) is told as an error of the
    // run (PassOverModelError); each later time is left untold.
    virtual void PassOverWrongKind(const Listing& listing, const std::function<CString()>& text);
    // The most levels of one kind of nesting in the model (states, diagrams, packages, classes,
    // machines) that the run follows; what lies deeper is left out. Far deeper than models are
    // drawn, and well within the stack a run has.
    static constexpr int kMaxModelNesting = 256;
    // Tells, the first time in the run, that an element nests something deeper than
    // kMaxModelNesting levels (the kind word names what); every later time is left untold.
    void PassOverTooDeep(const CString& elementName, UINT kindWordId);
    // The host errors passed over so far in the run.
    int HostErrorsPassedOver() const { return m_state->hostErrorsPassedOver; }
    // Whether the warning that the host lacks a member the add-in asks is yet to be shown in this run:
    // true the first time in each run, so that every run that goes without a member says so.
    bool TakeOldHostWarning() { return !std::exchange(m_state->oldHostWarned, true); }

    // The file documents copied into the site in this run.
    DocumentCopies& Documents() { return m_state->documents; }
    // The names of the folders and files the run writes.
    SiteMap& Site() { return m_state->names.site; }
    // The files the run wrote or copied into its site, and the pages it linked.
    const WrittenFiles& Files() const { return m_state->files; }
    // A file the run wrote into its site (a full path): its own (WrittenFiles::NoteWritten), or a
    // copy (WrittenFiles::NoteCopied). A path outside the output folder is no file of the site.
    void NoteFileWritten(const CString& path, bool copied);
    // A file the run wrote (a full path) that is not in its site after all (WrittenFiles::Withdraw).
    void NoteFileWithdrawn(const CString& path);
    // After a run that stopped: the files it wrote that are no longer where it wrote them, reached
    // as the run reaches them (a folder swapped for a symbolic link meanwhile), no longer count as
    // written, so that no link of the run leads to them.
    void WithdrawFilesGone();
    // A link to the page (a site path): the run notes it, with the file being written as the place
    // of a page's first link while the page is not written yet.
    void NoteLinked(const CString& sitePath);
    // The text that names a page's place (WrittenFiles::Place) in what the run tells.
    CString PlaceText(const WrittenFiles::Place& place) const;
    // What page files keep for the run (core/PageFile.h).
    PageFilesOfRun& PageFiles() { return m_state->pageFiles; }
    // The run's number (RunState::number).
    unsigned long RunNumber() const { return m_state->number; }

protected:
    // A run is the current one (GetMainDialog) from its construction until it is destroyed or a
    // newer one is constructed. It starts as a fresh run.
    RunContext();
    virtual ~RunContext();
    // A new run starts from the names given (those the package tree's publishers took): every state
    // of the run before it is let go.
    void BeginRun(const RunNames& startNames);
    // Hands the names taken so far over to the caller; the run keeps none.
    RunNames HandOverNames() { return std::exchange(m_state->names, RunNames()); }
    // Tells a host error passed over, and deletes it; a stand-in run only deletes it.
    virtual void TellPassedOverError(CException* error);
    // Tells an error of the model the run went past; a stand-in run tells nothing.
    virtual void TellModelError(const CString& text);

private:
    // Whether the names that a name's site paths read it as (case folded, and with PathCharsOf)
    // are this owner's: a name not taken yet is taken for it.
    bool OwnsSitePaths(const CString& name, std::uint64_t owner);
    // Whether none of the names that a name's site paths read it as is taken yet.
    bool SitePathsFree(const CString& name) const;
    // Takes the names that a name's site paths read it as for a name the run made.
    void TakeSitePaths(const CString& name);
    // The first of base + "~" + hash of the description (+ "-" count from 2) whose site paths are free,
    // taken.
    CString MakeTwinName(const CString& base, const CString& description);

    std::unique_ptr<RunState> m_state;
};

// The current run: the main dialog while there is one, or null. Publishers take it when they are
// constructed.
RunContext* GetMainDialog();

// RunContext::PassOverHostError of the current run; without a run the error is only deleted.
void PassOverHostError(CException* error);
// RunContext::NoteFileWritten of the current run, if any: a file it wrote itself, or one it copied.
void NoteFileWritten(const CString& path);
void NoteFileCopied(const CString& path);
void NoteFileWithdrawn(const CString& path);
