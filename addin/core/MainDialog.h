// The main dialog of the add-in: the package tree, the settings, the root file name, and the
// holder of a publish run with its services to the publishers (RunContext: status, continue flag,
// output folder, the run's publishers by unique name).
//
// The dialog itself, its settings, the tree filling, View, browse, Diagram Options and closing
// are in MainDialog.cpp; the publish run (OnOK and the run's members below) is in PublishRun.cpp.
// Only the automation object and the dialogs know this class: publishers and writers see the run.
#pragma once

#include "afx/afx.h"
#include "core/CheckTreeCtrl.h"
#include "core/HelpDialog.h"
#include "core/PublisherFactory.h"
#include "core/RunContext.h"
#include "ui/ui.h"

#include <functional>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

class ElementPublisher;
class CProgressDialog;
class CImageConverterDialog;

class CMainDialog : public CHelpDialog, public RunContext {
public:
    // Template 129; the dialog is the current run (GetMainDialog) from here on.
    explicit CMainDialog(CWnd* parent = nullptr);
    // Deletes the package publishers and clears the model caches.
    ~CMainDialog() override;

    CMainDialog(const CMainDialog&) = delete;
    CMainDialog& operator=(const CMainDialog&) = delete;

    // ---- The run's services (RunContext; the settings here, the rest in PublishRun.cpp) ----
    int GetLevelOfDetail() const override { return m_detailLevel; }
    int GetDiagramType() const override { return m_diagramType; }
    BOOL GetPrintInherited() const override { return m_printInherited; }
    CString GetOutputFolder() const override { return m_outputFolder; }
    // While a progress dialog is up, status and continue go through it and the bar follows the steps.
    BOOL SetStatus(LPCTSTR text, BOOL step) override;
    CString GetStatusText() const override { return m_statusText; }
    void StopPublishing() override;
    ElementPublisher* FindPublisher(LPCTSTR uniqueName) const override;
    CImageConverterDialog* GetImageConverter() const override { return m_imageConverter; }

    CString GetRootFileName() const { return m_rootFileName; }
    CCheckTreeCtrl& GetPackageTree() { return m_packageTree; }
    // Progress steps reported so far in the run.
    int GetProgressPosition() const { return m_progressPosition; }

protected:
    // ---- The dialog (MainDialog.cpp) ----
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void LoadSettings();
    void SaveSettings();

    void FillPackageTree();
    void AddLogicalPackageItem(HTREEITEM parent, LPDISPATCH package);
    void AddComponentPackageItem(HTREEITEM parent, LPDISPATCH package);
    void AddDeploymentPackageItem(HTREEITEM parent, LPDISPATCH package);
    HTREEITEM InsertPackageItem(HTREEITEM parent, ElementPublisher* publisher, const CString& name);
    // Whether the host says the package is loaded; a host error is reported and gives FALSE.
    BOOL IsPackageLoaded(LPDISPATCH package);
    // Publish of one publisher of the run: a host error inside it is reported, and the contents
    // blocks it left open are closed.
    void PublishGuarded(ElementPublisher& publisher);
    // An error of the class library inside one publisher: an older host's missing member brings up the
    // old-host warning once per run (and nothing after that in the run), any other error its standard
    // box.
    void ReportPublishError(CException* error);
    // The warning that the host lacks a member the add-in asks, the first time in the run.
    void WarnOfOldHost();
    // An error's message, and whether it tells of a member the host does not have.
    static CString ErrorMessage(CException* error);
    static bool IsMemberMissing(const CString& message);
    // The first host error passed over in a publisher is told as one that cuts it short; those
    // after it are only counted.
    void TellPassedOverError(CException* error) override;
    void TellModelError(const CString& text) override;
    // While the dialog comes up, an element of a wrong kind (among the add-ins or sub-packages, or
    // where an element refers to it) is kept, to be told in every run.
    void PassOverWrongKind(const Listing& listing, const std::function<CString()>& text) override;

    // ---- What the dialog met while it came up (MainDialog.cpp) ----
    // Runs work while the dialog comes up: a host error is reported as the class library reports it,
    // and kept (KeepComingUpError). FALSE when one was raised.
    template <class Work>
    BOOL ReportComingUp(Work&& work);
    // Keeps a host error met while the dialog came up, with the tree item of what it touched, to be
    // told again by every run that publishes that.
    void KeepComingUpError(CException* error);
    // Tells the host errors met while the dialog came up that touched what this run publishes: a
    // missing member by the old-host warning, any other error by its text (PublishRun.cpp).
    void TellComingUpErrors();

    void OnView();
    void OnDiagramOptions();
    void OnBrowse();
    void OnRootFileNameUpdate();
    void OnCancel() override; // Close, Escape: saves the settings

    // ---- The publish run (PublishRun.cpp) ----
    void OnOK() override; // Publish
    BOOL ValidatePublish();
    BOOL PrepareRun();
    void BuildKeyMap(HTREEITEM item);
    void PublishTree(HTREEITEM item);
    void WriteFrameFiles();

    // Fields, in the dialog's order.
    CButton m_viewButton;
    CButton m_publishButton;
    CCheckTreeCtrl m_packageTree;
    CString m_rootFileName;
    BOOL m_printInherited = FALSE;
    int m_detailLevel = -1;
    CString m_elapsedText;
    int m_diagramType = -1;
    CPtrList m_packagePublishers; // ElementPublisher*, owned
    // The publishers of unloaded packages that hold sub-packages, by tree item. Such a package is
    // never chosen itself; while some of its sub-packages are, it writes only its own record, through
    // which the viewer reaches theirs.
    std::map<HTREEITEM, std::unique_ptr<ElementPublisher>> m_unloadedPackages;
    CString m_outputFolder;
    CString m_viewerFiles; // the run's source of the viewer's files (ViewerFilesFolder), or empty
    // The run's dialogs: created and destroyed by the run, null between runs.
    CProgressDialog* m_progressDialog = nullptr;
    CImageConverterDialog* m_imageConverter = nullptr;
    CMapStringToPtr m_publisherMap; // unique name to ElementPublisher*, owning nothing

    // The continue flag and the run's status as the services report them.
    BOOL m_running = TRUE;
    CString m_statusText;
    int m_progressPosition = 0;
    BOOL m_passedOverTold = FALSE; // in the publisher at work

private:
    // A numeric setting: its key, its field, the default stored when the host has none, and its
    // largest value (the smallest is 0).
    struct NumericSetting {
        UINT key;
        int CMainDialog::*field;
        int defaultValue;
        int maxValue;
    };
    static const NumericSetting kNumericSettings[3];

    // How the tree is filled with the packages of one kind.
    struct PackageKind {
        PublisherKind publisher;
        // Calls each(sub-package) for the sub-packages of a package, in order.
        void (*forEachSubPackage)(LPDISPATCH package, const std::function<void(LPDISPATCH)>& each);
    };
    static const PackageKind kLogicalPackages;
    static const PackageKind kComponentPackages;
    static const PackageKind kDeploymentPackages;
    // Sub-packages nested deeper than a run follows (RunContext::kMaxModelNesting) are left out of
    // the tree; the package that holds them is kept to tell each run.
    void AddPackageItem(HTREEITEM parent, LPDISPATCH package, const PackageKind& kind, int depth = 0);
    CString m_packagesTooDeep; // the name of a package whose sub-packages are left out, or empty
    std::unordered_set<LPDISPATCH> m_packagesInTree; // each package stands once in the tree
    std::vector<CString> m_packagesListedAgain;      // what the run tells of those left out again
    // Elements of wrong kinds met while the dialog came up (among the add-ins and sub-packages, or
    // where an element refers to them): what each run tells.
    std::vector<std::pair<Listing, CString>> m_wrongKindsComingUp;
    // A host error met while the dialog came up: the tree item of what it touched (null for the tree
    // as a whole and the dialog's settings), its message, and whether it was a missing member.
    struct ComingUpError {
        HTREEITEM touched;
        CString message;
        bool memberMissing;
    };
    std::vector<ComingUpError> m_comingUpErrors;
    HTREEITEM m_comingUpAt = nullptr; // the item that what the dialog reads now touches
    BOOL m_comingUp = TRUE;           // from construction to the end of OnInitDialog
    // The names the tree's publishers took for their folders and pages: every run starts from them.
    RunNames m_namesOfTree;
};
