/*
 * Checks how the dispatch driver turns C++ calls into IDispatch::Invoke calls and turns the
 * answers back into C++ values or exceptions. FakeObject stands at the other end: a test prepares
 * its result or failure, calls through a driver, then inspects the recorded calls and the
 * reference count. The small VARIANT builders supply the prepared results. The later tests follow
 * ownership, where the count shows whether a driver borrowed, took over or added a reference.
 * Tests that expect an exception catch it by pointer and must call Delete on it.
 */
#include "afx/afxdisp.h"
#include "testsupport/ScopedLocale.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A scripted automation object: records every call and answers with a prepared result or failure.
class FakeObject : public IDispatch {
public:
    // args and texts run in parallel, so index 0 is the last argument of the call. Read strings
    // from texts: the pointers inside args belong to the caller and may be gone once Invoke has
    // returned.
    struct Call {
        DISPID id;
        WORD flags;
        std::vector<VARIANT> args;      // in the order the object received them (reversed)
        std::vector<std::string> texts; // copies of string arguments, same order
        bool resultRequested;
        UINT namedArgs;
    };

    // The object owns result and clears it here, which frees a text or releases an object. The
    // recorded arguments are shallow copies, so their strings must not be freed a second time.
    ~FakeObject() {
        VariantClear(&result);
        for (Call& call : calls)
            for (VARIANT& v : call.args)
                if (v.vt == VT_BSTR)
                    v.vt = VT_EMPTY; // freed by the caller
    }

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    // Release only counts and never deletes. The objects can therefore live on the stack, and a
    // test can still read refs after it has dropped to 0.
    ULONG Release() override { return --refs; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* out, EXCEPINFO* info,
                   UINT*) override {
        Call call{id, flags, {}, {}, out != nullptr, params->cNamedArgs};
        for (UINT i = 0; i < params->cArgs; ++i) {
            call.args.push_back(params->rgvarg[i]);
            const VARIANT& arg = params->rgvarg[i];
            // A null text or an argument of another type adds an empty entry, which keeps texts
            // aligned with args.
            call.texts.push_back(arg.vt == VT_BSTR && arg.bstrVal ? arg.bstrVal : "");
        }
        // The call is recorded before any failure is answered, so failed calls show up in calls as
        // well. After that, fillException takes precedence over failure, and failure over result.
        calls.push_back(call);
        if (fillException) {
            fillException(*info);
            return DISP_E_EXCEPTION;
        }
        if (FAILED(failure))
            return failure;
        if (out)
            VariantCopy(out, &result);
        return S_OK;
    }

    ULONG refs = 1;
    std::vector<Call> calls;
    VARIANT result{VT_EMPTY, {}};
    HRESULT failure = S_OK;
    std::function<void(EXCEPINFO&)> fillException;
};

VARIANT Short(short value) {
    VARIANT v{VT_I2, {}};
    v.iVal = value;
    return v;
}
// The variant owns a newly allocated string. Assigned to FakeObject::result, it is freed by that
// object's destructor; anything that overwrites it earlier has to clear it first.
VARIANT Text(const char* text) {
    VARIANT v{VT_BSTR, {}};
    v.bstrVal = SysAllocString(text);
    return v;
}
// Automation's true is VARIANT_TRUE, which is -1 and not 1, so the value is chosen explicitly and
// not cast from bool.
VARIANT Bool(bool value) {
    VARIANT v{VT_BOOL, {}};
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}
// No reference is added here. Clearing the variant will release one, so whoever stores it in
// result must call AddRef on the object first.
VARIANT Object(IDispatch* object) {
    VARIANT v{VT_DISPATCH, {}};
    v.pdispVal = object;
    return v;
}

TEST(COleDispatchDriver, PacksArgumentsInReverseOrder) {
    FakeObject object, argument;
    {
        COleDispatchDriver driver(&object, FALSE);
        // The VTS macros are adjacent string literals, which the compiler joins into one
        // zero-terminated list with a type code per argument.
        static const BYTE params[] = VTS_BSTR VTS_I2 VTS_DISPATCH VTS_BOOL VTS_I4 VTS_R4;
        driver.InvokeHelper(7100, DISPATCH_METHOD, VT_EMPTY, nullptr, params, "Tools", short(-3), &argument,
                            TRUE, std::int32_t(70000), 1.5f);
    }
    ASSERT_EQ(object.calls.size(), 1u);
    const FakeObject::Call& call = object.calls[0];
    EXPECT_EQ(call.id, 7100);
    EXPECT_EQ(call.flags, DISPATCH_METHOD);
    EXPECT_FALSE(call.resultRequested);
    EXPECT_EQ(call.namedArgs, 0u);
    // The six arguments arrive last first: the text passed first is at index 5 and the float
    // passed last at index 0. TRUE, which is 1 as a BOOL, has to arrive as VARIANT_TRUE.
    ASSERT_EQ(call.args.size(), 6u);
    EXPECT_EQ(call.args[5].vt, VT_BSTR);
    EXPECT_EQ(call.texts[5], "Tools");
    EXPECT_EQ(call.args[4].vt, VT_I2);
    EXPECT_EQ(call.args[4].iVal, -3);
    EXPECT_EQ(call.args[3].vt, VT_DISPATCH);
    EXPECT_EQ(call.args[3].pdispVal, &argument);
    EXPECT_EQ(call.args[2].vt, VT_BOOL);
    EXPECT_EQ(call.args[2].boolVal, VARIANT_TRUE);
    EXPECT_EQ(call.args[1].vt, VT_I4);
    EXPECT_EQ(call.args[1].lVal, 70000);
    EXPECT_EQ(call.args[0].vt, VT_R4);
    EXPECT_EQ(call.args[0].fltVal, 1.5f);
    EXPECT_EQ(argument.refs, 1u) << "an object argument is only borrowed";
    EXPECT_EQ(object.refs, 1u);
}

TEST(COleDispatchDriver, TakesParameterListsAsLiteralsOrNothing) {
    FakeObject object;
    COleDispatchDriver driver(&object, FALSE);
    driver.InvokeHelper(1, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_BSTR VTS_BSTR VTS_BSTR, "s", "k", "v");
    // An empty list and a null list both mean a call without arguments.
    driver.InvokeHelper(2, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_NONE);
    driver.InvokeHelper(3, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
    ASSERT_EQ(object.calls.size(), 3u);
    EXPECT_EQ(object.calls[0].texts, (std::vector<std::string>{"v", "k", "s"}));
    EXPECT_TRUE(object.calls[1].args.empty());
    EXPECT_TRUE(object.calls[2].args.empty());
}

TEST(COleDispatchDriver, ConvertsEachResultType) {
    FakeObject object;
    COleDispatchDriver driver(&object, FALSE);

    object.result = Text("Motor");
    CString text;
    driver.GetProperty(5260, VT_BSTR, &text);
    EXPECT_STREQ(text, "Motor");
    EXPECT_EQ(object.calls.back().flags, DISPATCH_PROPERTYGET);
    EXPECT_TRUE(object.calls.back().resultRequested);
    // The text is freed by hand because the assignment below would overwrite its pointer. The
    // numeric results that follow own nothing and can simply be replaced.
    VariantClear(&object.result);

    object.result = Bool(true);
    // The stored VARIANT_TRUE is -1, but the caller's BOOL has to become exactly TRUE, which is 1.
    BOOL flag = FALSE;
    driver.GetProperty(1, VT_BOOL, &flag);
    EXPECT_EQ(flag, TRUE);

    object.result = Short(12);
    short count = 0;
    driver.GetProperty(5030, VT_I2, &count);
    EXPECT_EQ(count, 12);

    // Results of another type are converted.
    std::int32_t number = 0;
    // The prepared result is still the short 12. The type passed to GetProperty decides what the
    // caller receives: 12 as a long, 12.0f as a float and "12" as text.
    driver.GetProperty(1, VT_I4, &number);
    EXPECT_EQ(number, 12);
    float size = 0;
    driver.GetProperty(10, VT_R4, &size);
    EXPECT_EQ(size, 12.0f);
    driver.GetProperty(1, VT_BSTR, &text);
    EXPECT_STREQ(text, "12");

    // A missing text reads empty.
    object.result.vt = VT_EMPTY;
    text = "old";
    driver.GetProperty(1, VT_BSTR, &text);
    EXPECT_STREQ(text, "");
}

TEST(COleDispatchDriver, HandsOverAnObjectResultWithItsReference) {
    // Locals are destroyed in reverse order, so object goes first and can still release child
    // while clearing its prepared result.
    FakeObject child, object; // object's prepared result refers to child
    COleDispatchDriver driver(&object, FALSE);
    object.result = Object(&child);
    // The count goes from 1 to 2 here, to 3 when the answer is copied for the caller, and back to
    // 2 when owner, which releases by default, leaves its scope. The driver must pass the copied
    // reference on without adding or dropping one.
    child.AddRef(); // the reference the prepared result holds
    LPDISPATCH got = nullptr;
    driver.InvokeHelper(7030, DISPATCH_METHOD, VT_DISPATCH, &got, VTS_I2, short(1));
    EXPECT_EQ(got, &child);
    EXPECT_EQ(child.refs, 3u) << "one for the object, one held by the prepared result, one for the caller";
    {
        COleDispatchDriver owner(got);
        EXPECT_EQ(owner.m_lpDispatch, &child);
    }
    EXPECT_EQ(child.refs, 2u);
}

TEST(COleDispatchDriver, ReportedErrorsBecomeDispatchExceptions) {
    FakeObject object;
    COleDispatchDriver driver(&object, FALSE);
    object.fillException = [](EXCEPINFO& info) {
        // wCode and scode are both set, and both must reach the exception, in m_wCode and
        // m_scError. The strings are allocated for the receiver of the EXCEPINFO to free, as
        // Automation requires.
        info.wCode = 1001;
        info.bstrDescription = SysAllocString("The element is locked");
        info.bstrSource = SysAllocString("Host");
        info.bstrHelpFile = SysAllocString("host.hlp");
        info.dwHelpContext = 42;
        info.scode = E_FAIL;
    };
    CString text("unchanged");
    try {
        driver.GetProperty(5260, VT_BSTR, &text);
        FAIL() << "no exception";
    } catch (COleDispatchException* e) {
        EXPECT_EQ(e->m_wCode, 1001);
        EXPECT_STREQ(e->m_strDescription, "The element is locked");
        EXPECT_STREQ(e->m_strSource, "Host");
        EXPECT_STREQ(e->m_strHelpFile, "host.hlp");
        EXPECT_EQ(e->m_dwHelpContext, 42u);
        EXPECT_EQ(e->m_scError, E_FAIL);
        char message[100];
        UINT help = 0;
        EXPECT_TRUE(e->GetErrorMessage(message, sizeof message, &help));
        EXPECT_STREQ(message, "The element is locked");
        EXPECT_EQ(help, 42u);
        e->Delete();
    }
    // The output variable is written only after a successful call, so its old value survives the
    // exception.
    EXPECT_STREQ(text, "unchanged");
}

// The object's wide text is UTF-8; the driver's strings are in the system's code page.
TEST(COleDispatchDriver, TextCrossesInTheSystemsCodePage) {
    // The literals are split because a hex escape takes in as many hex digits as follow: joined
    // up, the "e" after \x9F would become part of the escape.
    const char* const wide = "Stra\xC3\x9F"
                             "e \xE2\x82\xAC \xE4\xBA\xA4";
    for (const bool latin9 : {true, false}) {
        testsupport::ScopedLocale locale(latin9 ? "de_DE.ISO-8859-15" : "de_DE.UTF-8");
        // In ISO-8859-15, \xC3\x9F becomes the single byte \xDF and \xE2\x82\xAC becomes \xA4. The
        // last character has no byte in that code page and comes out as '?'. Under UTF-8 the text
        // passes unchanged.
        const std::string ansi = latin9 ? "Stra\xDF"
                                          "e \xA4 ?"
                                        : wide;
        FakeObject object;
        COleDispatchDriver driver(&object, FALSE);
        object.result = Text(wide);
        CString text;
        driver.GetProperty(5260, VT_BSTR, &text);
        EXPECT_EQ(text.View(), ansi);

        // The opposite direction: an argument in the code page must reach the object as UTF-8. The
        // ISO-8859-15 variant leaves out the last character, since that code page cannot express
        // it.
        driver.InvokeHelper(1, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_BSTR,
                            latin9 ? "Stra\xDF"
                                     "e \xA4"
                                   : wide);
        EXPECT_EQ(object.calls.back().texts[0], latin9 ? "Stra\xC3\x9F"
                                                         "e \xE2\x82\xAC"
                                                       : wide);

        // This comes last in the round because every call on the object fails once fillException
        // is set. Error descriptions must be converted just as results are.
        object.fillException = [&](EXCEPINFO& info) { info.bstrDescription = SysAllocString(wide); };
        try {
            driver.InvokeHelper(1, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_NONE);
            ADD_FAILURE() << "no exception";
        } catch (COleDispatchException* e) {
            EXPECT_EQ(e->m_strDescription.View(), ansi);
            e->Delete();
        }
    }
}

TEST(COleDispatchDriver, DeferredExceptionInformationIsFilledIn) {
    FakeObject object;
    COleDispatchDriver driver(&object, FALSE);
    object.fillException = [](EXCEPINFO& info) {
        // The description is still unset when Invoke returns, so the driver must call this
        // function before it reads the EXCEPINFO. The lambda captures nothing, which lets it
        // convert to the plain function pointer the field needs.
        info.pfnDeferredFillIn = [](EXCEPINFO* later) {
            later->bstrDescription = SysAllocString("filled later");
            return S_OK;
        };
    };
    try {
        driver.InvokeHelper(1, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_NONE);
        FAIL() << "no exception";
    } catch (COleDispatchException* e) {
        EXPECT_STREQ(e->m_strDescription, "filled later");
        e->Delete();
    }
}

TEST(COleDispatchDriver, OtherFailuresBecomeOleExceptionsWithTheSystemText) {
    const struct {
        HRESULT failure;
        VARIANT result; // what the object answers when it does not fail
        HRESULT code;
        const char* message;
    } cases[] = {
        {DISP_E_MEMBERNOTFOUND, Short(0), DISP_E_MEMBERNOTFOUND, "Member not found."},
        {DISP_E_BADINDEX, Short(0), DISP_E_BADINDEX, "Invalid index."},
        {E_FAIL, Short(0), E_FAIL, "Unspecified error"},
        {S_OK, Text("many"), DISP_E_TYPEMISMATCH, "Type mismatch."},
        {S_OK, VARIANT{VT_I4, {.lVal = 100000}}, DISP_E_OVERFLOW, "Out of present range."},
    };
    for (auto c : cases) {
        FakeObject object;
        object.failure = c.failure;
        // This is a shallow copy: the object takes over the text of the "many" row and frees it in
        // its destructor, so the table must not clear it too.
        object.result = c.result;
        COleDispatchDriver driver(&object, FALSE);
        short value = 5;
        try {
            driver.GetProperty(1, VT_I2, &value);
            // ADD_FAILURE lets the loop go on to the remaining rows, where FAIL would leave the
            // test.
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (CException* e) {
            auto* ole = dynamic_cast<COleException*>(e);
            ASSERT_NE(ole, nullptr) << c.message;
            EXPECT_EQ(ole->m_sc, c.code) << c.message;
            char message[100];
            EXPECT_TRUE(e->GetErrorMessage(message, sizeof message));
            EXPECT_STREQ(message, c.message);
            e->Delete();
        }
        EXPECT_EQ(value, 5) << c.message;
    }
}

TEST(COleDispatchDriver, AcceptsTheUsualArgumentForms) {
    FakeObject object, argument;
    COleDispatchDriver driver(&object, FALSE);
    COleDispatchDriver holder(&argument, FALSE);
    CString name("Motor");
    // Arguments need not have the exact type in the list: a CString serves as text, another driver
    // stands for the object it holds, the int 2 arrives as the float 2.0f, and a bool works for
    // VTS_BOOL.
    driver.InvokeHelper(1, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_BSTR VTS_DISPATCH VTS_R4 VTS_BOOL, name,
                        holder, 2, true);
    driver.InvokeHelper(2, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_BSTR VTS_DISPATCH, nullptr, nullptr);
    ASSERT_EQ(object.calls.size(), 2u);
    const auto& first = object.calls[0];
    EXPECT_EQ(first.texts[3], "Motor");
    EXPECT_EQ(first.args[2].pdispVal, &argument);
    EXPECT_EQ(first.args[1].fltVal, 2.0f);
    EXPECT_EQ(first.args[0].boolVal, VARIANT_TRUE);
    const auto& second = object.calls[1];
    // A null pointer keeps the declared type. The object sees an empty BSTR or a null IDispatch
    // pointer, not a missing argument.
    EXPECT_EQ(second.args[1].vt, VT_BSTR);
    EXPECT_EQ(second.args[1].bstrVal, nullptr);
    EXPECT_EQ(second.args[0].vt, VT_DISPATCH);
    EXPECT_EQ(second.args[0].pdispVal, nullptr);
}

TEST(COleDispatchDriver, ArgumentsThatDoNotFitFailWithoutCalling) {
    FakeObject object;
    COleDispatchDriver driver(&object, FALSE);
    // The trailing 0 ends the list, as the terminator does in the VTS literals. VT_NULL is a real
    // variant type but not one the driver accepts as a parameter.
    static const BYTE unknownCode[] = {VT_NULL, 0};
    const struct {
        const char* name;
        std::function<void()> call;
        HRESULT code;
    } cases[] = {
        {"too few", [&] { driver.InvokeHelper(1, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_I2 VTS_I2, 1); },
         DISP_E_BADPARAMCOUNT},
        {"too many", [&] { driver.InvokeHelper(1, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_NONE, 1); },
         DISP_E_BADPARAMCOUNT},
        {"text for short", [&] { driver.InvokeHelper(1, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_I2, "1"); },
         DISP_E_TYPEMISMATCH},
        {"number for text", [&] { driver.InvokeHelper(1, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_BSTR, 5); },
         DISP_E_TYPEMISMATCH},
        {"text for object",
         [&] { driver.InvokeHelper(1, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_DISPATCH, "x"); },
         DISP_E_TYPEMISMATCH},
        {"unknown code", [&] { driver.InvokeHelper(1, DISPATCH_METHOD, VT_EMPTY, nullptr, unknownCode, 0); },
         DISP_E_BADVARTYPE},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no exception: " << c.name;
        } catch (COleException* e) {
            EXPECT_EQ(e->m_sc, c.code) << c.name;
            e->Delete();
        }
    }
    // Count and types are checked before Invoke, so the object never sees a partly valid call.
    EXPECT_TRUE(object.calls.empty());
}

TEST(COleDispatchDriver, AnEmptyDriverMakesNoCall) {
    COleDispatchDriver driver;
    CString text("stale");
    // With no object attached, calls return quietly and throw nothing. A text result is emptied,
    // while number and object results keep what the caller had in them.
    driver.GetProperty(5260, VT_BSTR, &text);
    EXPECT_STREQ(text, "");
    short count = 9;
    driver.GetProperty(5030, VT_I2, &count);
    EXPECT_EQ(count, 9);
    // The odd pointer is only a marker that shows whether the variable was written; it is never
    // dereferenced.
    LPDISPATCH object = reinterpret_cast<LPDISPATCH>(0x1);
    driver.InvokeHelper(7030, DISPATCH_METHOD, VT_DISPATCH, &object, VTS_I2, short(1));
    EXPECT_EQ(object, reinterpret_cast<LPDISPATCH>(0x1));
    driver.InvokeHelper(7, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_BSTR VTS_BSTR VTS_BSTR, "a", "b", "c");
}

TEST(COleDispatchDriver, ReleasesOnlyWhatItOwns) {
    FakeObject object;
    // Starting at 5 makes a single extra or missing release visible in either direction.
    object.refs = 5;
    {
        // The constructor takes over an existing reference and does not add one: the count stays
        // at 5 inside the block and falls to 4 when owning is destroyed.
        COleDispatchDriver owning(&object);
        COleDispatchDriver borrowing;
        borrowing.AttachDispatch(&object, FALSE);
        borrowing.ReleaseDispatch();
        EXPECT_EQ(borrowing.m_lpDispatch, nullptr);
        EXPECT_EQ(object.refs, 5u) << "a borrowed object is not released";
    }
    EXPECT_EQ(object.refs, 4u) << "the owning driver released on destruction";

    COleDispatchDriver driver(&object);
    driver.ReleaseDispatch();
    EXPECT_EQ(object.refs, 3u);
    EXPECT_EQ(driver.m_lpDispatch, nullptr);
    // The first release cleared m_lpDispatch, so this call has nothing to release, and neither has
    // the destructor afterwards.
    driver.ReleaseDispatch();
    EXPECT_EQ(object.refs, 3u) << "releasing twice releases once";
}

TEST(COleDispatchDriver, AttachReleasesThePreviousObject) {
    FakeObject first, second, third;
    COleDispatchDriver driver(&first);
    // Attaching releases the object held before, if the driver owned it. The FALSE applies to
    // second alone: first was owned and drops to 0, and third is owned again by default.
    driver.AttachDispatch(&second, FALSE);
    EXPECT_EQ(first.refs, 0u);
    driver.AttachDispatch(&third);
    EXPECT_EQ(second.refs, 1u) << "the borrowed object is not released";
    // Detaching clears the pointer without releasing, so the caller now holds the reference and
    // the driver's destructor leaves third alone.
    LPDISPATCH detached = driver.DetachDispatch();
    EXPECT_EQ(detached, &third);
    EXPECT_EQ(driver.m_lpDispatch, nullptr);
    EXPECT_EQ(third.refs, 1u) << "detaching hands the reference over";
}

TEST(COleDispatchDriver, CopiesHoldTheirOwnReference) {
    FakeObject object;
    {
        COleDispatchDriver original(&object, FALSE);
        // A copy adds its own reference and owns it, even when the original only borrows. The
        // count goes 1, 2, 3 with the copy and the assignment, and returns to 1 because original
        // releases nothing.
        COleDispatchDriver copy(original);
        EXPECT_EQ(object.refs, 2u);
        EXPECT_EQ(copy.m_bAutoRelease, TRUE);
        COleDispatchDriver assigned;
        assigned = copy;
        EXPECT_EQ(object.refs, 3u);
        // Assigning a driver to itself must leave the count at 3: the reference it holds may be
        // neither lost nor doubled.
        assigned = assigned;
        EXPECT_EQ(object.refs, 3u);
    }
    EXPECT_EQ(object.refs, 1u);
}

TEST(COleDispatchDriver, SetPropertyPutsANamedValue) {
    FakeObject object;
    COleDispatchDriver driver(&object, FALSE);
    driver.SetProperty(5260, VT_BSTR, "Pump");
    ASSERT_EQ(object.calls.size(), 1u);
    EXPECT_EQ(object.calls[0].flags, DISPATCH_PROPERTYPUT);
    // Automation passes the value of a property put as a named argument, hence 1 here, where a
    // plain method call sends 0.
    EXPECT_EQ(object.calls[0].namedArgs, 1u);
    EXPECT_EQ(object.calls[0].texts, (std::vector<std::string>{"Pump"}));
}

} // namespace
