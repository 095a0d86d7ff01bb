// The main dialog: settings, package tree, View, browse, Diagram Options and closing. The publish
// run and the services it gives the publishers are in PublishRun.cpp.
#include "core/MainDialog.h"

#include "core/DiagramOptionsDialog.h"
#include "core/ElementPublisher.h"
#include "core/Helpers.h"
#include "core/HostCollections.h"
#include "core/ModelCaches.h"
#include "core/VHYXOInterface.h"
#include "resources/ResourceIds.h"
#include "win/files.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

AddInProxy* AddInEntry() {
    VHYXOInterface* addIn = GetAddInInterface();
    return addIn ? addIn->GetAddIn() : nullptr;
}

} // namespace

// Both kinds of tables below: the numeric settings in the order they are read and written, and
// the three package kinds of the tree.
const CMainDialog::NumericSetting CMainDialog::kNumericSettings[3] = {
    {IDS_SETTING_LEVEL_OF_DETAIL, &CMainDialog::m_detailLevel, 2, 2}, // Full
    {IDS_SETTING_DIAGRAM_TYPE, &CMainDialog::m_diagramType, 2, 3},    // PNG
    {IDS_SETTING_PRINT_INHERITED, &CMainDialog::m_printInherited, 1, 1},
};

namespace {

template <auto SubPackages>
void ForEachSubPackage(LPDISPATCH package, const std::function<void(LPDISPATCH)>& each) {
    ForEachElement(ReadList<SubPackages>(package), each);
}

} // namespace

const CMainDialog::PackageKind CMainDialog::kLogicalPackages = {
    PublisherKind::LogicalPackage, ForEachSubPackage<&LogicalPackageProxy::GetSubPackages>};
const CMainDialog::PackageKind CMainDialog::kComponentPackages = {
    PublisherKind::ComponentPackage, ForEachSubPackage<&ComponentPackageProxy::GetSubPackages>};
const CMainDialog::PackageKind CMainDialog::kDeploymentPackages = {
    PublisherKind::DeploymentPackage, ForEachSubPackage<&DeploymentPackageProxy::GetSubPackages>};

CMainDialog::CMainDialog(CWnd* parent) : CHelpDialog(IDD_MAIN_DIALOG, parent) {}

CMainDialog::~CMainDialog() {
    [[maybe_unused]] CWaitCursor wait;
    for (POSITION pos = m_packagePublishers.GetHeadPosition(); pos;) {
        delete static_cast<ElementPublisher*>(m_packagePublishers.GetNext(pos));
    }
    m_packagePublishers.RemoveAll();
    m_unloadedPackages.clear();
    ClearModelCaches();
}

BOOL CMainDialog::OnInitDialog() {
    CHelpDialog::OnInitDialog();
    if (HICON icon = LoadIcon(AfxGetResourceHandle(), IDI_ADDIN)) {
        SetIcon(icon, ICON_BIG);
    }
    m_packageTree.SetStateImageList();
    // A host error in any of these is reported as it is, and told again by each run; the dialog
    // opens with what could be read.
    ReportComingUp([this] { SetHelpFile(AddInHelpFile()); });
    ReportComingUp([this] { LoadSettings(); });
    FillPackageTree();
    m_comingUp = FALSE;
    m_elapsedText.Format(LoadResString(IDS_ELAPSED_TIME), 0, 0, 0);
    UpdateData(FALSE);
    OnRootFileNameUpdate();
    return TRUE;
}

template <class Work>
BOOL CMainDialog::ReportComingUp(Work&& work) {
    try {
        work();
        return TRUE;
    } catch (CException* error) {
        KeepComingUpError(error);
        error->ReportError();
        error->Delete();
        return FALSE;
    }
}

void CMainDialog::KeepComingUpError(CException* error) {
    const CString message = ErrorMessage(error);
    m_comingUpErrors.push_back(
        {m_comingUpAt == TVI_ROOT ? nullptr : m_comingUpAt, message, IsMemberMissing(message)});
}

void CMainDialog::DoDataExchange(CDataExchange* pDX) {
    CHelpDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_VIEW, m_viewButton);
    DDX_Control(pDX, IDOK, m_publishButton);
    DDX_Control(pDX, IDC_PACKAGE_TREE, m_packageTree);
    DDX_Text(pDX, IDC_ROOT_FILE_NAME, m_rootFileName);
    DDX_Check(pDX, IDC_PRINT_INHERITED, m_printInherited);
    DDX_Radio(pDX, IDC_DETAIL_BASIC, m_detailLevel);
    DDX_Text(pDX, IDC_ELAPSED, m_elapsedText);
}

BOOL CMainDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    static constexpr struct {
        int id;
        WORD code;
        void (CMainDialog::*handler)();
    } kCommands[] = {
        {IDC_VIEW, BN_CLICKED, &CMainDialog::OnView},
        {IDC_DIAGRAM_OPTIONS, BN_CLICKED, &CMainDialog::OnDiagramOptions},
        {IDC_BROWSE, BN_CLICKED, &CMainDialog::OnBrowse},
        {IDC_ROOT_FILE_NAME, EN_CHANGE, &CMainDialog::OnRootFileNameUpdate},
    };
    for (const auto& command : kCommands) {
        if (LOWORD(wParam) == command.id && HIWORD(wParam) == command.code) {
            (this->*command.handler)();
            return TRUE;
        }
    }
    return CHelpDialog::OnCommand(wParam, lParam);
}

// ---- Settings ----

// A stored number is taken when it lies in 0 to max; anything else (text that is no number, a
// number out of range) is taken as 0.
static int CheckedSetting(const CString& stored, int maxValue) {
    const int value = StringToInt(stored);
    return value >= 0 && value <= maxValue ? value : 0;
}

void CMainDialog::LoadSettings() {
    AddInProxy* addIn = AddInEntry();
    const CString section = LoadResString(IDS_SETTINGS_SECTION);
    const auto read = [&](UINT key, const CString& defaultText) {
        return addIn ? addIn->ReadSetting(section, LoadResString(key), defaultText) : CString();
    };
    for (const NumericSetting& setting : kNumericSettings) {
        this->*setting.field =
            CheckedSetting(read(setting.key, IntToString(setting.defaultValue)), setting.maxValue);
    }
    m_rootFileName = read(IDS_SETTING_ROOT_FILE_NAME, "");
}

void CMainDialog::SaveSettings() {
    AddInProxy* addIn = AddInEntry();
    if (!addIn) {
        return;
    }
    const CString section = LoadResString(IDS_SETTINGS_SECTION);
    for (const NumericSetting& setting : kNumericSettings) {
        addIn->WriteSetting(section, LoadResString(setting.key), IntToString(this->*setting.field));
    }
    addIn->WriteSetting(section, LoadResString(IDS_SETTING_ROOT_FILE_NAME), m_rootFileName);
}

// ---- The package tree ----

void CMainDialog::FillPackageTree() {
    [[maybe_unused]] CWaitCursor wait;
    ModelProxy* model = GetAddInInterface() ? GetAddInInterface()->GetModel() : nullptr;
    if (!model || !model->m_lpDispatch) {
        return;
    }
    // The model's package roots in the order of the tree, each with the items of its kind.
    static constexpr struct {
        LPDISPATCH (ModelProxy::*root)();
        void (CMainDialog::*add)(HTREEITEM parent, LPDISPATCH package);
    } kRoots[] = {
        {&ModelProxy::GetFirstRootLogicalPackage, &CMainDialog::AddLogicalPackageItem},
        {&ModelProxy::GetSecondRootLogicalPackage, &CMainDialog::AddLogicalPackageItem},
        {&ModelProxy::GetRootComponentPackage, &CMainDialog::AddComponentPackageItem},
        {&ModelProxy::GetRootDeploymentPackage, &CMainDialog::AddDeploymentPackageItem},
    };
    m_packagesInTree.clear();
    m_packagesListedAgain.clear();
    m_comingUpAt = nullptr;
    for (const auto& root : kRoots) {
        HostRef package;
        if (ReportComingUp([&] { package.Reset((model->*root.root)()); }))
            (this->*root.add)(TVI_ROOT, package.get());
    }
    // Every run starts from them (OnOK).
    m_namesOfTree = HandOverNames();
}

void CMainDialog::PassOverWrongKind(const Listing& listing, const std::function<CString()>& text) {
    // What the dialog leaves out while it comes up is told in every run, as the run's own (once, as
    // any listing is).
    if (m_comingUp) {
        if (std::none_of(m_wrongKindsComingUp.begin(), m_wrongKindsComingUp.end(),
                         [&](const auto& kept) { return kept.first == listing; }))
            m_wrongKindsComingUp.emplace_back(listing, text());
        return;
    }
    RunContext::PassOverWrongKind(listing, text);
}

void CMainDialog::AddLogicalPackageItem(HTREEITEM parent, LPDISPATCH package) {
    AddPackageItem(parent, package, kLogicalPackages);
}

void CMainDialog::AddComponentPackageItem(HTREEITEM parent, LPDISPATCH package) {
    AddPackageItem(parent, package, kComponentPackages);
}

void CMainDialog::AddDeploymentPackageItem(HTREEITEM parent, LPDISPATCH package) {
    AddPackageItem(parent, package, kDeploymentPackages);
}

void CMainDialog::AddPackageItem(HTREEITEM parent, LPDISPATCH package, const PackageKind& kind, int depth) {
    if (!package) {
        return;
    }
    // What is read of a package touches its parent's item until the package has its own; the next
    // package is read at its own parent's again.
    struct Touching {
        HTREEITEM& at;
        HTREEITEM was;
        ~Touching() { at = was; }
    } touching{m_comingUpAt, std::exchange(m_comingUpAt, parent)};
    // Each host error is reported once and costs only what it touches: a package without a name is
    // left out with its sub-packages, one whose loaded state cannot be read or whose publisher cannot
    // be made shows as not loaded, and a package whose sub-packages cannot be read keeps those read
    // before the error.
    CString name;
    if (!ReportComingUp([&] { name = Ask<ModelElementProxy>(package, &ModelElementProxy::GetName); }))
        return;
    // A package listed below itself, or in two places, stands in the tree where it was met first:
    // a second item would publish its pages and records again.
    if (!m_packagesInTree.insert(package).second) {
        CString parentName;
        if (parent != TVI_ROOT)
            parentName = m_packageTree.GetItemText(parent);
        CString text;
        text.Format(LoadResString(IDS_PACKAGE_LISTED_AGAIN), static_cast<LPCTSTR>(name),
                    static_cast<LPCTSTR>(parentName));
        m_packagesListedAgain.push_back(text);
        return;
    }
    // A package whose unique name the host could not give would publish under a name of this run
    // alone, which its elements and its parent's contents do not know.
    const auto makePublisher = [&] {
        std::unique_ptr<ElementPublisher> publisher;
        const int passedOver = HostErrorsPassedOver();
        m_passedOverTold = FALSE;
        ReportComingUp([&] { publisher = MakePublisher(kind.publisher, package); });
        if (HostErrorsPassedOver() != passedOver)
            publisher.reset();
        return publisher;
    };
    const std::size_t keptBefore = m_comingUpErrors.size();
    const BOOL loaded = IsPackageLoaded(package);
    HTREEITEM item = InsertPackageItem(parent, loaded ? makePublisher().release() : nullptr, name);
    // What failed before the package had its item touched the package.
    for (std::size_t at = keptBefore; at < m_comingUpErrors.size(); ++at)
        m_comingUpErrors[at].touched = item;
    m_comingUpAt = item;
    ReportComingUp([&] {
        kind.forEachSubPackage(package, [&](LPDISPATCH sub) {
            if (depth + 1 < RunContext::kMaxModelNesting)
                AddPackageItem(item, sub, kind, depth + 1);
            else if (m_packagesTooDeep.IsEmpty())
                m_packagesTooDeep = name;
        });
    });
    if (!loaded && m_packageTree.ItemHasChildren(item)) {
        if (std::unique_ptr<ElementPublisher> publisher = makePublisher())
            m_unloadedPackages[item] = std::move(publisher);
    }
}

HTREEITEM CMainDialog::InsertPackageItem(HTREEITEM parent, ElementPublisher* publisher, const CString& name) {
    CString text = name;
    if (!publisher) {
        text.Format(LoadResString(IDS_UNLOADED_PACKAGE), static_cast<LPCTSTR>(name));
    }
    TVINSERTSTRUCT insert;
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<LPSTR>(static_cast<LPCTSTR>(text));
    insert.item.lParam = reinterpret_cast<LPARAM>(publisher);
    HTREEITEM item = m_packageTree.InsertItem(&insert, publisher != nullptr);
    if (publisher) {
        m_packagePublishers.AddTail(publisher);
    }
    return item;
}

BOOL CMainDialog::IsPackageLoaded(LPDISPATCH package) {
    BOOL loaded = FALSE;
    ReportComingUp([&] { loaded = Ask<ControlledUnitProxy>(package, &ControlledUnitProxy::IsLoaded); });
    return loaded;
}

// ---- Buttons ----

void CMainDialog::OnRootFileNameUpdate() {
    UpdateData(TRUE);
    m_viewButton.EnableWindow(FileExists(m_rootFileName));
}

void CMainDialog::OnView() {
    if (!FileExists(m_rootFileName)) {
        return;
    }
    VHYXOInterface* addIn = GetAddInInterface();
    const CString url = LoadResString(IDS_FILE_URL_PREFIX) + m_rootFileName;
    if (!addIn || !addIn->GetApplication()->OpenUrl(url)) {
        ShowWarning(IDS_MAIN_DIALOG_CAPTION, IDS_COULD_NOT_OPEN_URL);
    }
}

void CMainDialog::OnBrowse() {
    const CString extension = LoadResString(IDS_ROOT_FILE_DEFAULT_EXTENSION);
    const CString filter = LoadResString(IDS_ROOT_FILE_FILTER);
    const CString title = LoadResString(IDS_ROOT_FILE_DIALOG_TITLE);
    CFileDialog dialog(FALSE, extension, nullptr, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST,
                       filter, this);
    dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() == IDOK && !dialog.GetPathName().IsEmpty()) {
        m_rootFileName = dialog.GetPathName();
        // Only the name goes into its control: the other choices stay as the user left them.
        SetDlgItemText(IDC_ROOT_FILE_NAME, m_rootFileName);
        OnRootFileNameUpdate();
    }
}

void CMainDialog::OnDiagramOptions() {
    CDiagramOptionsDialog options(nullptr);
    options.m_diagramType = m_diagramType;
    options.DoModal();
    m_diagramType = options.m_diagramType;
}

void CMainDialog::OnCancel() {
    UpdateData(TRUE);
    SaveSettings();
    CHelpDialog::OnCancel();
}
