// ActiveX controls in dialogs: created with the dialog by their class identifier, called through
// the CWnd bound to their window, released with the window; an unknown class fails the dialog.
#include "ui/controlsite.h"

#include "UiTestModule.h"

#include <gtest/gtest.h>

namespace {

constexpr char kClassId[] = "{0F0F0F0F-1111-2222-3333-444455556666}";
constexpr int kControlId = 20;
constexpr DISPID kAnswer = 7;

// A control that answers kAnswer with 42 and counts the references it holds.
class FakeControl final : public IDispatch {
public:
    static inline ULONG s_references = 0;

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++s_references; }
    ULONG Release() override {
        if (--s_references == 0)
            delete this;
        return s_references;
    }
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                   UINT*) override {
        if (member != kAnswer)
            return DISP_E_MEMBERNOTFOUND;
        VariantInit(result);
        result->vt = VT_I2;
        result->iVal = 42;
        return S_OK;
    }
    static IDispatch* Create() {
        ++s_references;
        return new FakeControl;
    }
};

class HostDialog : public CDialog {
public:
    explicit HostDialog(UINT id) : CDialog(id) {}
    CWnd control;

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, kControlId, control); }
};

class ControlSite : public UiTestModuleTest {
protected:
    void SetUp() override {
        UiTestModuleTest::SetUp();
        RegisterControlClass(kClassId, &FakeControl::Create);
    }
    void TearDown() override {
        RegisterControlClass(kClassId, nullptr);
        UiTestModuleTest::TearDown();
    }
};

TEST_F(ControlSite, TheControlLivesWithItsWindowAndAnswersThroughIt) {
    HostDialog dialog(101);
    ASSERT_TRUE(dialog.Create(101));
    EXPECT_EQ(FakeControl::s_references, 1u);
    ASSERT_NE(dialog.control.GetControlDispatch(), nullptr);
    short answer = 0;
    dialog.control.InvokeHelper(kAnswer, DISPATCH_METHOD, VT_I2, &answer, nullptr);
    EXPECT_EQ(answer, 42);
    dialog.DestroyWindow();
    EXPECT_EQ(FakeControl::s_references, 0u);
    // Without its window the control is not called.
    answer = 0;
    dialog.control.InvokeHelper(kAnswer, DISPATCH_METHOD, VT_I2, &answer, nullptr);
    EXPECT_EQ(answer, 0);
}

TEST_F(ControlSite, ADialogWithAnUnknownControlIsNotCreated) {
    HostDialog dialog(102);
    EXPECT_FALSE(dialog.Create(102));
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    RegisterControlClass(kClassId, nullptr);
    EXPECT_FALSE(dialog.Create(101));
}

} // namespace
