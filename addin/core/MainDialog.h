// The main dialog of the add-in: the package tree, the settings, the root file name, and the
// holder of a publish run with its services to the publishers (status, continue flag, output
// folder, the run's publishers by unique name).
//
// The dialog itself, its settings, the tree filling, View, browse, Diagram Options and closing
// are in MainDialog.cpp; the publish run (OnOK and the run's members below) is in PublishRun.cpp.
#pragma once

#include "afx/afx.h"
#include "core/CheckTreeCtrl.h"
#include "core/HelpDialog.h"
#include "ui/ui.h"

#include <functional>

class ElementPublisher;
class CProgressDialog;
class CImageConverterDialog;

class CMainDialog : public CHelpDialog {
public:
    // Template 129; sets the process-wide pointer that GetMainDialog gives.
    explicit CMainDialog(CWnd* parent = nullptr);
    // Deletes the package publishers and clears the model caches.
    ~CMainDialog() override;

    CMainDialog(const CMainDialog&) = delete;
    CMainDialog& operator=(const CMainDialog&) = delete;

    // Settings as they stand: 0 Basic, 1 Intermediate, 2 Full; 0 no diagrams, 1 bitmap, 2 PNG, 3 JPEG.
    int GetLevelOfDetail() const { return m_detailLevel; }
    int GetDiagramType() const { return m_diagramType; }
    BOOL GetPrintInherited() const { return m_printInherited; }
    // The folder of the root page, '/' separators, ending with '/'.
    CString GetOutputFolder() const { return m_outputFolder; }
    CString GetRootFileName() const { return m_rootFileName; }
    CCheckTreeCtrl& GetPackageTree() { return m_packageTree; }

    // ---- Run services for the publishers (PublishRun.cpp) ----
    // Each gives the continue flag. While the flag is set, a text becomes the status line and a
    // step advances the bar; window messages are pumped in any case.
    BOOL SetStatus(LPCTSTR text, BOOL step);
    // "Publishing %s %s" with the kind word of the string table and the element's name.
    BOOL SetStatusForElement(UINT kindWordId, LPCTSTR name, BOOL step);
    BOOL ContinuePublishing();
    CString GetStatusText() const { return m_statusText; }
    // Progress steps reported so far in the run.
    int GetProgressPosition() const { return m_progressPosition; }
    // Clears the continue flag: every writer stops at its next check.
    void StopPublishing();
    // The run's publisher of a package by its unique name, or null.
    ElementPublisher* FindPublisher(LPCTSTR uniqueName) const;
    // The run's image converter (null while diagrams are not published).
    CImageConverterDialog* GetImageConverter() const { return m_imageConverter; }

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
    static BOOL IsPackageLoaded(LPDISPATCH package);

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
    CString m_outputFolder;
    // The run's dialogs: created and destroyed by the run, null between runs.
    CProgressDialog* m_progressDialog = nullptr;
    CImageConverterDialog* m_imageConverter = nullptr;
    CMapStringToPtr m_publisherMap; // unique name to ElementPublisher*, owning nothing

    // The continue flag and the run's status as the services report them.
    BOOL m_running = TRUE;
    CString m_statusText;
    int m_progressPosition = 0;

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
        ElementPublisher* (*createPublisher)(LPDISPATCH package);
        LPDISPATCH (*subPackages)(LPDISPATCH package); // a counted reference
        void (*forEachSubPackage)(LPDISPATCH collection, const std::function<void(LPDISPATCH)>& each);
    };
    static const PackageKind kLogicalPackages;
    static const PackageKind kComponentPackages;
    static const PackageKind kDeploymentPackages;
    void AddPackageItem(HTREEITEM parent, LPDISPATCH package, const PackageKind& kind);
};

// The main dialog of the add-in, or null while there is none.
CMainDialog* GetMainDialog();
