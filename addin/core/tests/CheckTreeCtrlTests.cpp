// The package tree's check states as a user changes them: clicks on the state image, double
// clicks, the space bar, on a three-level tree with one package the host has not loaded.
#include "core/CheckTreeCtrl.h"

#include "resources/ResourceIds.h"
#include "resources/TestResources.h"
#include "testsupport/ScriptedUiDriver.h"
#include "ui/ui.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using testsupport::ScriptedUiDriver;

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ui::TreeAction;

constexpr char kCaption[] = "Orvane Veskel Halcyne Plexivo";

// The main dialog's template with only the package tree bound.
class TreeDialog : public CDialog {
public:
    TreeDialog() : CDialog(IDD_MAIN_DIALOG) {}
    CCheckTreeCtrl tree;
    std::map<std::string, HTREEITEM> items;

    // Inserts "path" (parent first); loaded packages carry a publisher, here any non-null data.
    void Add(const std::string& path, bool loaded) {
        const auto slash = path.rfind('/');
        TVINSERTSTRUCT insert;
        insert.hParent = slash == std::string::npos ? TVI_ROOT : items.at(path.substr(0, slash));
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM;
        const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
        insert.item.pszText = const_cast<LPSTR>(name.c_str());
        insert.item.lParam = loaded ? 1 : 0;
        items[path] = tree.InsertItem(&insert, loaded);
    }

    // Every item with its state, depth first: "A:SP A/A1:S ...".
    std::string States() const {
        static const char* const kNames[] = {"U", "S", "SP", "UP"};
        std::string text;
        for (const std::string& path : order) {
            text += (text.empty() ? "" : " ") + path + ":" + kNames[tree.GetItemSelection(items.at(path))];
        }
        return text;
    }
    std::vector<std::string> order;

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_PACKAGE_TREE, tree); }
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        tree.SetStateImageList();
        return TRUE;
    }
};

// Takes and handles every message waiting, the user's input among them.
void Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!AfxPreTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

class CheckTree : public ::testing::Test {
protected:
    void SetUp() override {
        UseResourceLibrary();
        dialog_.DestroyWindow();
        dialog_.items.clear();
        dialog_.order.clear();
        ASSERT_TRUE(dialog_.Create(IDD_MAIN_DIALOG));
        // A: A1 (A1a, A1b), A2 not loaded (A2a); B.
        for (const auto& [path, loaded] : std::vector<std::pair<std::string, bool>>{{"A", true},
                                                                                    {"A/A1", true},
                                                                                    {"A/A1/A1a", true},
                                                                                    {"A/A1/A1b", true},
                                                                                    {"A/A2", false},
                                                                                    {"A/A2/A2a", true},
                                                                                    {"B", true}}) {
            dialog_.Add(path, loaded);
            dialog_.order.push_back(path);
        }
    }
    // Plays the user's actions on the tree, then gives the states.
    std::string After(const std::vector<std::pair<std::string, TreeAction>>& actions) {
        ScriptedUiDriver ui;
        for (const auto& [path, action] : actions) {
            ui.ActOnTreeItem(IDC_PACKAGE_TREE, path, action).In(kCaption);
        }
        Pump();
        EXPECT_THAT(ui.Failures(), IsEmpty());
        return dialog_.States();
    }

    static constexpr char kInitial[] = "A:SP A/A1:S A/A1/A1a:S A/A1/A1b:S A/A2:UP A/A2/A2a:S B:S";
    TreeDialog dialog_;
};

TEST_F(CheckTree, InsertingBringsTheAncestorsUpToDate) {
    // An unloaded package with a loaded sub-package starts UnselectedPartly, its parent partly chosen.
    EXPECT_EQ(dialog_.States(), kInitial);
}

TEST_F(CheckTree, ClicksAndKeysChangeTheItemAndItsAncestors) {
    const TreeAction icon = TreeAction::ClickStateIcon;
    const TreeAction twice = TreeAction::DoubleClickStateIcon;
    struct Case {
        std::vector<std::pair<std::string, TreeAction>> actions;
        const char* states;
    };
    const Case cases[] = {
        // A selected leaf is cleared; its parent is then only partly chosen, up to the top.
        {{{"A/A1/A1a", icon}}, "A:SP A/A1:SP A/A1/A1a:U A/A1/A1b:S A/A2:UP A/A2/A2a:S B:S"},
        {{{"A/A1/A1a", TreeAction::SpaceKey}}, "A:SP A/A1:SP A/A1/A1a:U A/A1/A1b:S A/A2:UP A/A2/A2a:S B:S"},
        // A selected package with selected children keeps them: UnselectedPartly.
        {{{"A/A1", icon}}, "A:SP A/A1:UP A/A1/A1a:S A/A1/A1b:S A/A2:UP A/A2/A2a:S B:S"},
        {{{"A/A1", icon}, {"A/A1", icon}}, kInitial},
        // With all children cleared it becomes Unselected, and clicked again SelectedPartly.
        {{{"A/A1/A1a", icon}, {"A/A1/A1b", icon}, {"A/A1", icon}},
         "A:SP A/A1:U A/A1/A1a:U A/A1/A1b:U A/A2:UP A/A2/A2a:S B:S"},
        {{{"A/A1/A1a", icon}, {"A/A1/A1b", icon}, {"A/A1", icon}, {"A/A1", icon}},
         "A:SP A/A1:SP A/A1/A1a:U A/A1/A1b:U A/A2:UP A/A2/A2a:S B:S"},
        // An unloaded package never becomes selected.
        {{{"A/A2", icon}}, kInitial},
        {{{"A/A2", TreeAction::SpaceKey}}, kInitial},
        {{{"A/A2/A2a", icon}}, "A:SP A/A1:S A/A1/A1a:S A/A1/A1b:S A/A2:U A/A2/A2a:U B:S"},
        {{{"A", icon}}, "A:UP A/A1:S A/A1/A1a:S A/A1/A1b:S A/A2:UP A/A2/A2a:S B:S"},
        {{{"B", icon}}, "A:SP A/A1:S A/A1/A1a:S A/A1/A1b:S A/A2:UP A/A2/A2a:S B:U"},
        // A double click makes the subtree follow the item's own choice, unloaded packages aside.
        {{{"A", twice}}, "A:S A/A1:S A/A1/A1a:S A/A1/A1b:S A/A2:UP A/A2/A2a:S B:S"},
        {{{"A/A2", twice}}, "A:SP A/A1:S A/A1/A1a:S A/A1/A1b:S A/A2:U A/A2/A2a:U B:S"},
        {{{"A", icon}, {"A", twice}}, "A:U A/A1:U A/A1/A1a:U A/A1/A1b:U A/A2:U A/A2/A2a:U B:S"},
        // Clicks beside the image change nothing.
        {{{"A/A1", TreeAction::ClickLabel}}, kInitial},
        {{{"A/A1", TreeAction::DoubleClickLabel}}, kInitial},
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_EQ(After(c.actions), c.states)
            << c.actions.front().first << " and " << c.actions.size() - 1 << " more";
    }
}

// After a click or the space bar on a package, the state of each package above it is what a scan of
// its children in tree order gives: the scan keeps their common state until a partly chosen child
// or a differing one ends it, and the package keeps its own choice, partly chosen unless the scan
// ends in that same choice. (The clicked package itself follows its children's summary code.)
TEST_F(CheckTree, EveryStateFollowsAScanOfTheChildren) {
    const auto scanned = [&](HTREEITEM parent) {
        CCheckTreeCtrl& tree = dialog_.tree;
        SelectionState summary = Unselected;
        bool first = true;
        for (HTREEITEM child = tree.GetChildItem(parent); child; child = tree.GetNextSiblingItem(child)) {
            const SelectionState state = tree.GetItemSelection(child);
            if (state == SelectedPartly || state == UnselectedPartly) {
                summary = state;
                break;
            }
            if (!first && state != summary) {
                summary = SelectedPartly;
                break;
            }
            summary = state;
            first = false;
        }
        const SelectionState own = tree.GetItemSelection(parent);
        if (own == Selected || own == SelectedPartly)
            return summary == Selected ? Selected : SelectedPartly;
        return summary == Unselected ? Unselected : UnselectedPartly;
    };
    const TreeAction actions[] = {TreeAction::ClickStateIcon, TreeAction::SpaceKey};
    unsigned seed = 7;
    const auto next = [&seed](unsigned below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    for (int step = 0; step < 60; ++step) {
        const std::string& path = dialog_.order[next(static_cast<unsigned>(dialog_.order.size()))];
        After({{path, actions[next(2)]}});
        for (std::size_t slash = path.find('/'); slash != std::string::npos;
             slash = path.find('/', slash + 1)) {
            const std::string above = path.substr(0, slash);
            EXPECT_EQ(dialog_.tree.GetItemSelection(dialog_.items.at(above)),
                      scanned(dialog_.items.at(above)))
                << above << " after step " << step << ": " << dialog_.States();
        }
    }
}

TEST_F(CheckTree, DoubleClicksNeverExpandOrCollapse) {
    HTREEITEM a1 = dialog_.items.at("A/A1");
    After({{"A/A1", TreeAction::DoubleClickLabel}, {"A/A1", TreeAction::DoubleClickStateIcon}});
    EXPECT_EQ(dialog_.tree.GetItemState(a1, TVIS_EXPANDED), 0u);
    // A click on the item's button still does.
    RECT label;
    ASSERT_TRUE(dialog_.tree.GetItemRect(a1, &label, TRUE));
    ScriptedUiDriver ui;
    ui.Act("click A1's button", [&](CWnd&) {
          const LONG x = label.left - CTreeCtrl::kStateImageWidth - CTreeCtrl::kIndent / 2;
          return PostMessage(dialog_.tree.m_hWnd, WM_LBUTTONDOWN, 0,
                             MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(label.top + 4))) != FALSE;
      }).In(kCaption);
    Pump();
    EXPECT_NE(dialog_.tree.GetItemState(a1, TVIS_EXPANDED), 0u);
}

TEST_F(CheckTree, ChildrenSummaryCodes) {
    CCheckTreeCtrl& tree = dialog_.tree;
    EXPECT_EQ(tree.ChildrenSummary(nullptr), 3);
    EXPECT_EQ(tree.ChildrenSummary(tree.GetChildItem(dialog_.items.at("A/A1"))), 2);
    tree.SetItemSelection(dialog_.items.at("A/A1/A1b"), Unselected);
    EXPECT_EQ(tree.ChildrenSummary(tree.GetChildItem(dialog_.items.at("A/A1"))), 1);
    tree.SetItemSelection(dialog_.items.at("A/A1/A1a"), Unselected);
    EXPECT_EQ(tree.ChildrenSummary(tree.GetChildItem(dialog_.items.at("A/A1"))), 0);
}

TEST_F(CheckTree, SelectedItemsListDescendantsBeforeTheirPackage) {
    CPtrList selected;
    selected.AddTail(nullptr); // emptied first
    dialog_.tree.GetSelectedItems(selected);
    std::vector<std::string> names;
    for (POSITION pos = selected.GetHeadPosition(); pos;) {
        names.push_back(
            static_cast<LPCTSTR>(dialog_.tree.GetItemText(static_cast<HTREEITEM>(selected.GetNext(pos)))));
    }
    EXPECT_THAT(names, ElementsAre("A1a", "A1b", "A1", "A2a", "A", "B"));

    // Nothing below an Unselected item is listed.
    After({{"A", TreeAction::ClickStateIcon}, {"A", TreeAction::DoubleClickStateIcon}});
    dialog_.tree.GetSelectedItems(selected);
    ASSERT_EQ(selected.GetCount(), 1);
    EXPECT_EQ(dialog_.tree.GetItemText(static_cast<HTREEITEM>(selected.GetHead())), "B");
}

} // namespace
