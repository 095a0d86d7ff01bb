/*
 * Tests automation objects, their class factories and the library entry through the calls a client
 * or loader would make. CShape is the object under test: its dispatch map exposes small members,
 * and its static counters show when objects live and which module state a call ran under. The
 * Invoke helper and the VARIANT makers build the calls, while FactoryTest gives each factory test
 * a class registry file of its own. The module state tests put a local state in force only while a
 * factory or application is constructed, then check that later calls find their way back to it.
 */
#include "afx/afx.h"
#include "testsupport/ScopedLocale.h"
#include "win/registry.h"

#include "testsupport/CountingDispatch.h"
#include "testsupport/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// {0D0E0F10-1112-1314-1516-171819202122}
const IID IID_IShape = {0x0D0E0F10, 0x1112, 0x1314, {0x15, 0x16, 0x17, 0x18, 0x19, 0x20, 0x21, 0x22}};

// A stand-in host object handed to Draw.
using Canvas = testsupport::CountingDispatch;

class CShape : public CCmdTarget {
public:
    CShape() {
        EnableAutomation();
        // Each living shape holds one lock on the module state in force, paired with the unlock in
        // the destructor. The factory tests see it through AfxDllCanUnloadNow and m_nObjectCount.
        AfxOleLockApp();
        ++live;
    }
    ~CShape() override {
        AfxOleUnlockApp();
        --live;
    }

    void Draw(LPDISPATCH canvas) {
        drawnOn = canvas;
        // Lets a test check that the call switched to the state the object belongs to, whatever
        // state the caller had in force.
        lastDrawnUnder = AfxGetModuleState();
    }
    short Scale(short factor) { return static_cast<short>(factor * 2); }
    void Label(LPCTSTR text) { label = text; }
    void Fail(LPDISPATCH) { AfxThrowOleDispatchException(7, "The shape cannot fail here"); }
    LPDISPATCH Self() { return GetIDispatch(FALSE); }

    static inline int live = 0;
    static inline AFX_MODULE_STATE* lastDrawnUnder = nullptr;
    LPDISPATCH drawnOn = nullptr;
    CString label;

    DECLARE_OLECREATE(CShape)
    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()
};

// Members without an explicit number are called by their place in the map: Draw is 1, Scale 2,
// Label 3 and Fail 4. Reordering the lines would change the numbers the tests use. Self is called
// by its given number, 40.
BEGIN_DISPATCH_MAP(CShape, CCmdTarget)
DISP_FUNCTION(CShape, "Draw", Draw, VT_EMPTY, VTS_DISPATCH)
DISP_FUNCTION(CShape, "Scale", Scale, VT_I2, VTS_I2)
DISP_FUNCTION(CShape, "Label", Label, VT_EMPTY, VTS_BSTR)
DISP_FUNCTION(CShape, "Fail", Fail, VT_EMPTY, VTS_DISPATCH)
DISP_FUNCTION_ID(CShape, "Self", 40, Self, VT_DISPATCH, VTS_NONE)
END_DISPATCH_MAP()

BEGIN_INTERFACE_MAP(CShape, CCmdTarget)
INTERFACE_PART(CShape, IID_IShape, Dispatch)
END_INTERFACE_MAP()

IMPLEMENT_OLECREATE(CShape, "Tests.Shape", 0x0A0B0C0D, 0x1112, 0x1314, 0x15, 0x16, 0x17, 0x18, 0x19, 0x20,
                    0x21, 0x22)

struct Call {
    HRESULT hr;
    VARIANT result;
    EXCEPINFO excep;
    UINT argErr;
};

// Calls member with the arguments given first to last.
Call Invoke(IDispatch* object, DISPID member, std::vector<VARIANT> args, WORD flags = DISPATCH_METHOD) {
    // IDispatch expects the arguments last to first. The vector is this function's own copy, but a
    // BSTR or object in it is still the caller's to free.
    std::reverse(args.begin(), args.end());
    DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    Call call{};
    VariantInit(&call.result);
    // A value no call here would report, so that a test can tell whether Invoke wrote the index.
    call.argErr = 99;
    call.hr = object->Invoke(member, IID_NULL, 0, flags, &params, &call.result, &call.excep, &call.argErr);
    return call;
}

VARIANT Short(short value) {
    VARIANT v;
    v.vt = VT_I2;
    v.iVal = value;
    return v;
}

// The caller frees the string with SysFreeString.
VARIANT Text(const char* text) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}

// Takes no reference, so the object must outlive the VARIANT; the tests can then compare the
// reference count before and after a call.
VARIANT Object(IDispatch* object) {
    VARIANT v;
    v.vt = VT_DISPATCH;
    v.pdispVal = object;
    return v;
}

TEST(CCmdTarget, CallsMembersByPosition) {
    CShape* shape = new CShape;
    // FALSE asks for the interface without a further reference. The one the new shape starts with
    // is given back by the Release that ends the test.
    IDispatch* dispatch = shape->GetIDispatch(FALSE);
    Canvas canvas;

    EXPECT_EQ(Invoke(dispatch, 1, {Object(&canvas)}).hr, S_OK);
    EXPECT_EQ(shape->drawnOn, &canvas);
    EXPECT_EQ(canvas.refs, 1u); // borrowed for the call only

    Call scaled = Invoke(dispatch, 2, {Short(21)});
    EXPECT_EQ(scaled.hr, S_OK);
    EXPECT_EQ(scaled.result.vt, VT_I2);
    EXPECT_EQ(scaled.result.iVal, 42);

    // Arguments are converted to the parameter's type.
    VARIANT seven = Text("7");
    // The text "7" is converted to the short 7, and Scale doubles it to 14.
    EXPECT_EQ(Invoke(dispatch, 2, {seven}).result.iVal, 14);
    SysFreeString(seven.bstrVal);
    VARIANT label = Text("Motor");
    EXPECT_EQ(Invoke(dispatch, 3, {label}).hr, S_OK);
    EXPECT_EQ(shape->label, "Motor");
    SysFreeString(label.bstrVal);
    // A member takes its text in the system's code page.
    {
        testsupport::ScopedLocale locale("de_DE.ISO-8859-15");
        // The literals are split because an "e" directly after \x9F or \xDF would be read as one
        // more hex digit. In this locale the two bytes C3 9F become the single byte DF, and the
        // three bytes E2 82 AC become A4.
        label = Text("Stra\xC3\x9F"
                     "e \xE2\x82\xAC");
        EXPECT_EQ(Invoke(dispatch, 3, {label}).hr, S_OK);
        EXPECT_EQ(shape->label, "Stra\xDF"
                                "e \xA4");
        SysFreeString(label.bstrVal);
    }

    Call self = Invoke(dispatch, 40, {});
    ASSERT_EQ(self.hr, S_OK);
    EXPECT_EQ(self.result.pdispVal, dispatch);
    VariantClear(&self.result);

    // Zero shows that none of the calls above left a reference on the shape.
    EXPECT_EQ(dispatch->Release(), 0u);
}

TEST(CCmdTarget, RefusesCallsItCannotMake) {
    CShape* shape = new CShape;
    IDispatch* dispatch = shape->GetIDispatch(FALSE);
    VARIANT word = Text("seven");
    struct Case {
        const char* what;
        DISPID member;
        std::vector<VARIANT> args;
        WORD flags;
        HRESULT hr;
    };
    // Each case breaks one rule only, so the code that comes back names that rule. The two cases
    // with word share its one BSTR with the call after the loop, which is why it is freed at the
    // end.
    const Case cases[] = {
        {"unknown member", 5, {}, DISPATCH_METHOD, DISP_E_MEMBERNOTFOUND},
        {"property get", 1, {}, DISPATCH_PROPERTYGET, DISP_E_MEMBERNOTFOUND},
        {"too few arguments", 1, {}, DISPATCH_METHOD, DISP_E_BADPARAMCOUNT},
        {"too many arguments", 2, {Short(1), Short(2)}, DISPATCH_METHOD, DISP_E_BADPARAMCOUNT},
        {"not a number", 2, {word}, DISPATCH_METHOD, DISP_E_TYPEMISMATCH},
        {"not an object", 1, {Short(3)}, DISPATCH_METHOD, DISP_E_TYPEMISMATCH},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Invoke(dispatch, c.member, c.args, c.flags).hr, c.hr) << c.what;
    }
    // The single argument has index 0, which differs from the 99 the helper put there.
    EXPECT_EQ(Invoke(dispatch, 2, {word}).argErr, 0u);

    VARIANT arg = Short(1);
    // One argument, and that one passed by name: the call is refused though its type and count
    // would suit Scale.
    DISPID named = 1;
    DISPPARAMS params{&arg, &named, 1, 1};
    EXPECT_EQ(dispatch->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
              DISP_E_NONAMEDARGS);
    // The parameters still hold the named argument, so this answer also shows that the interface
    // identifier is checked first.
    EXPECT_EQ(dispatch->Invoke(2, IID_IDispatch, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
    SysFreeString(word.bstrVal);
    dispatch->Release();
}

TEST(CCmdTarget, ExceptionsBecomeExceptionInformation) {
    CShape* shape = new CShape;
    IDispatch* dispatch = shape->GetIDispatch(FALSE);
    Canvas canvas;
    Call failed = Invoke(dispatch, 4, {Object(&canvas)});
    EXPECT_EQ(failed.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(canvas.refs, 1u); // the argument's reference is given back all the same
    // The number and text given to AfxThrowOleDispatchException in Fail arrive here; the
    // description is then the caller's to free.
    EXPECT_EQ(failed.excep.wCode, 7);
    EXPECT_STREQ(failed.excep.bstrDescription, "The shape cannot fail here");
    SysFreeString(failed.excep.bstrDescription);
    dispatch->Release();
}

TEST(CCmdTarget, InterfacesAndLifetime) {
    // The counter is shared by all tests in the program, so the checks compare with its value at
    // the start, not with zero.
    const int before = CShape::live;
    CShape* shape = new CShape;
    IDispatch* dispatch = shape->GetIDispatch(FALSE);
    // IID_IShape has no interface of its own: the interface map answers it with the dispatch
    // interface, so all three give the same pointer.
    for (const IID* iid : {&IID_IUnknown, &IID_IDispatch, &IID_IShape}) {
        void* object = nullptr;
        ASSERT_EQ(dispatch->QueryInterface(*iid, &object), S_OK);
        EXPECT_EQ(object, dispatch);
        static_cast<IUnknown*>(object)->Release();
    }
    // Starts as a non-null pointer to prove that a failed query writes null.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(dispatch->QueryInterface(IID_IClassFactory, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);

    // The count goes from 1 to 2, back to 1 with the shape still alive, and then to 0, which
    // destroys it.
    dispatch->AddRef();
    EXPECT_EQ(dispatch->Release(), 1u);
    EXPECT_EQ(CShape::live, before + 1);
    EXPECT_EQ(dispatch->Release(), 0u);
    EXPECT_EQ(CShape::live, before);
}

TEST(CCmdTarget, WithoutAutomationNoInterface) {
    CCmdTarget plain;
    void* object = nullptr;
    EXPECT_EQ(plain.GetIDispatch(FALSE), nullptr);
    EXPECT_EQ(plain.InternalQueryInterface(IID_IDispatch, &object), E_NOINTERFACE);
}

class FactoryTest : public ::testing::Test {
protected:
    // Points the class registry at a file in the scratch folder, so registering here leaves the
    // user's own registry alone.
    void SetUp() override { setenv("VHY_CLASS_REGISTRY", (scratch_ / "classes.json").c_str(), 1); }
    void TearDown() override {
        // CShape::factory is static and outlives the test; left registered, it would break the
        // next test's check that an unregistered class is refused.
        COleObjectFactory::RevokeAll();
        unsetenv("VHY_CLASS_REGISTRY");
    }
    testsupport::ScratchFolder scratch_;
};

TEST_F(FactoryTest, HandsOutRegisteredFactoriesOnly) {
    void* object = nullptr;
    EXPECT_EQ(AfxDllGetClassObject(CShape::guid, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    ASSERT_TRUE(COleObjectFactory::RegisterAll());
    ASSERT_EQ(AfxDllGetClassObject(CShape::guid, IID_IClassFactory, &object), S_OK);
    EXPECT_EQ(object, static_cast<IClassFactory*>(&CShape::factory));
    static_cast<IUnknown*>(object)->Release();
    EXPECT_EQ(AfxDllGetClassObject(IID_IShape, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
}

TEST_F(FactoryTest, ObjectsAndLocksKeepTheServer) {
    ASSERT_EQ(AfxDllCanUnloadNow(), S_OK);
    IClassFactory& factory = CShape::factory;
    void* object = nullptr;
    // Any non-null outer object is refused, so the factory itself serves as one.
    EXPECT_EQ(factory.CreateInstance(reinterpret_cast<IUnknown*>(&factory), IID_IDispatch, &object),
              CLASS_E_NOAGGREGATION);
    ASSERT_EQ(factory.CreateInstance(nullptr, IID_IShape, &object), S_OK);
    // The cast from void* is right only because IID_IShape is answered with the IDispatch pointer.
    auto* dispatch = static_cast<IDispatch*>(object);
    EXPECT_EQ(AfxDllCanUnloadNow(), S_FALSE);
    EXPECT_EQ(dispatch->Release(), 0u);
    EXPECT_EQ(AfxDllCanUnloadNow(), S_OK);

    // An interface the object lacks: nothing is created for good.
    const int before = CShape::live;
    // The counter and the unload answer are both back at their earlier values, so a shape made for
    // the query is destroyed again when it lacks the interface.
    EXPECT_EQ(factory.CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
    EXPECT_EQ(CShape::live, before);
    EXPECT_EQ(AfxDllCanUnloadNow(), S_OK);

    // A server lock holds the module as a living object does, with no object needed.
    factory.LockServer(TRUE);
    EXPECT_EQ(AfxDllCanUnloadNow(), S_FALSE);
    factory.LockServer(FALSE);
    EXPECT_EQ(AfxDllCanUnloadNow(), S_OK);
}

TEST_F(FactoryTest, RegistryRoundTrip) {
    ASSERT_TRUE(COleObjectFactory::UpdateRegistryAll());
    auto entry = FindClassByProgId("Tests.Shape");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->clsid, "{0A0B0C0D-1112-1314-1516-171819202122}");
    // Null asks for the running program, which is the module that holds the factory in this test.
    EXPECT_EQ(entry->server, ModuleFileName(nullptr));
    ASSERT_TRUE(COleObjectFactory::UpdateRegistryAll(FALSE));
    EXPECT_FALSE(FindClassByProgId("Tests.Shape"));
}

TEST_F(FactoryTest, WorksUnderItsOwnModuleState) {
    // Declared before the factory so that it is destroyed after it; the factory belongs to this
    // state.
    AFX_MODULE_STATE library{};
    std::unique_ptr<COleObjectFactory> factory;
    {
        AFX_MANAGE_STATE(&library);
        factory = std::make_unique<COleObjectFactory>(
            IID_IShape, []() -> CCmdTarget* { return new CShape; }, FALSE, nullptr);
        EXPECT_TRUE(COleObjectFactory::RegisterAll());
    }
    void* object = nullptr;
    // The scope has ended and the program's state is in force again, where this class was not
    // registered.
    EXPECT_EQ(AfxDllGetClassObject(IID_IShape, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);

    // Called under the program's state, yet the new shape is counted in the library's: the factory
    // switches to the state it was constructed under.
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, &object), S_OK);
    auto* dispatch = static_cast<IDispatch*>(object);
    EXPECT_EQ(library.m_nObjectCount, 1);
    EXPECT_EQ(AfxDllCanUnloadNow(), S_OK); // the program's own state holds nothing

    Canvas canvas;
    ASSERT_EQ(Invoke(dispatch, 1, {Object(&canvas)}).hr, S_OK);
    EXPECT_EQ(CShape::lastDrawnUnder, &library);
    // The destructor's unlock must reach the same state as the constructor's lock, or the count
    // would stay at 1.
    dispatch->Release();
    EXPECT_EQ(library.m_nObjectCount, 0);
}

// An application whose start can be made to succeed, return FALSE or throw, and which records the
// state it ran under and how often it was ended.
class TestApp : public CWinApp {
public:
    BOOL InitInstance() override {
        initialisedUnder = AfxGetModuleState();
        if (mode == 2) {
            AfxThrowOleException(E_FAIL);
        }
        return mode == 0;
    }
    int ExitInstance() override {
        ++exits;
        return 0;
    }
    int mode = 0; // 0 succeeds, 1 fails, 2 throws
    int exits = 0;
    AFX_MODULE_STATE* initialisedUnder = nullptr;
};

TEST(CWinApp, EntryRunsTheApplicationUnderItsState) {
    struct Case {
        int mode;
        BOOL attached;
        int exitsAfterAttach;
    };
    // The entry needs the handle of some loaded module; the address of a known function supplies
    // one.
    HINSTANCE module = ModuleFromAddress(reinterpret_cast<void*>(&AfxDllMain));
    // A successful start leaves ExitInstance for the detach. Returning FALSE and throwing are
    // treated alike: the attach fails and has already run ExitInstance once.
    for (const Case& c : {Case{0, TRUE, 0}, Case{1, FALSE, 1}, Case{2, FALSE, 1}}) {
        AFX_MODULE_STATE library{};
        std::unique_ptr<TestApp> app;
        {
            // Plays the part of a library's static construction: the application joins the state
            // in force at this moment.
            AFX_MANAGE_STATE(&library);
            app = std::make_unique<TestApp>();
        }
        EXPECT_EQ(library.m_pCurrentWinApp, app.get());
        app->mode = c.mode;
        AFX_MODULE_STATE* program = AfxGetModuleState();
        EXPECT_EQ(AfxDllMain(&library, module, DLL_PROCESS_ATTACH), c.attached) << c.mode;
        // The caller's state is back in force after the attach, even when InitInstance threw.
        EXPECT_EQ(AfxGetModuleState(), program);
        EXPECT_EQ(app->initialisedUnder, &library);
        EXPECT_EQ(app->m_hInstance, module);
        EXPECT_EQ(library.m_hCurrentResourceHandle, module);
        EXPECT_EQ(app->exits, c.exitsAfterAttach);
        // Detaching runs ExitInstance whether or not the attach succeeded, so the counts end at 1,
        // 2 and 2.
        AfxDllMain(&library, module, DLL_PROCESS_DETACH);
        EXPECT_EQ(app->exits, c.exitsAfterAttach + 1);
    }
}

} // namespace
