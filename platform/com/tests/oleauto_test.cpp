/*
 * Exercises system error texts, GUID text, BSTRs and VARIANT conversion, copying and clearing.
 * Small builders make tagged VARIANTs, which tables pass to VariantChangeType together with the
 * expected value or error. A counting dispatch object shows through its reference count whether a
 * call took or gave back a reference. VARIANTs that merely borrow that object are not cleared,
 * since clearing would release a reference they never took.
 */
#include "com/oleauto.h"

#include "testsupport/CountingDispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using CountedObject = testsupport::CountingDispatch;

TEST(SystemMessageText, GivesTheSystemTexts) {
    // The last row is a code with no system text, which has to give an empty string.
    const struct {
        HRESULT code;
        const char* text;
    } cases[] = {
        {DISP_E_MEMBERNOTFOUND, "Member not found."},
        {DISP_E_TYPEMISMATCH, "Type mismatch."},
        {DISP_E_BADINDEX, "Invalid index."},
        {DISP_E_EXCEPTION, "Exception occurred."},
        {E_FAIL, "Unspecified error"},
        {DISP_E_OVERFLOW, "Out of present range."},
        {REGDB_E_CLASSNOTREG, "Class not registered"},
        {static_cast<HRESULT>(0x8123ABCDu), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemMessageText(c.code), c.text) << std::hex << c.code;
}

TEST(Guid, RoundTripsThroughText) {
    EXPECT_EQ(GuidToString(IID_IDispatch), "{00020400-0000-0000-C000-000000000046}");
    GUID parsed{};
    // The mixed-case input comes back in upper case: parsing accepts either case, writing uses
    // one.
    ASSERT_TRUE(GuidFromString("{00090000-b1ba-11CE-ABC6-F5B2E79D9E3F}", parsed));
    EXPECT_EQ(GuidToString(parsed), "{00090000-B1BA-11CE-ABC6-F5B2E79D9E3F}");
    EXPECT_EQ(parsed.Data1, 0x00090000u);
    EXPECT_EQ(parsed.Data4[7], 0x3F);
}

TEST(Guid, RejectsMalformedText) {
    // In order: empty, no braces, a digit short, a digit too many, '+' for a hyphen, and a non-hex
    // digit.
    const char* bad[] = {
        "",
        "00090000-B1BA-11CE-ABC6-F5B2E79D9E3F",
        "{00090000-B1BA-11CE-ABC6-F5B2E79D9E3}",
        "{00090000-B1BA-11CE-ABC6-F5B2E79D9E3FF}",
        "{00090000-B1BA-11CE+ABC6-F5B2E79D9E3F}",
        "{0009000G-B1BA-11CE-ABC6-F5B2E79D9E3F}",
    };
    for (const char* text : bad) {
        // Starting from a known GUID makes even a partial write by a failed parse visible.
        GUID guid = IID_IDispatch;
        EXPECT_FALSE(GuidFromString(text, guid)) << text;
        EXPECT_EQ(guid, IID_IDispatch) << "left unchanged: " << text;
    }
}

TEST(Bstr, KeepsItsLengthAndEmbeddedZeros) {
    BSTR text = SysAllocStringLen("a\0b", 3);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 3u);
    // Comparing four bytes for a length of three also checks the terminating zero that follows the
    // counted characters.
    EXPECT_EQ(std::memcmp(text, "a\0b", 4), 0);
    SysFreeString(text);

    BSTR plain = SysAllocString("Motor");
    EXPECT_EQ(SysStringLen(plain), 5u);
    EXPECT_STREQ(plain, "Motor");
    SysFreeString(plain);

    // Null stands for the empty string: it has length 0 and may be freed.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
}

// Sets only the tag; the caller must fill the union member that belongs to it.
VARIANT Make(VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}
VARIANT I2(short value) {
    VARIANT v = Make(VT_I2);
    v.iVal = value;
    return v;
}
VARIANT I4(std::int32_t value) {
    VARIANT v = Make(VT_I4);
    v.lVal = value;
    return v;
}
VARIANT R4(float value) {
    VARIANT v = Make(VT_R4);
    v.fltVal = value;
    return v;
}
VARIANT Bool(bool value) {
    VARIANT v = Make(VT_BOOL);
    // VARIANT_TRUE is -1, not 1, which is why true converts to the short -1 below.
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}
// The VARIANT owns the newly allocated string, so it has to be cleared or converted in place.
VARIANT Str(const char* text) {
    VARIANT v = Make(VT_BSTR);
    v.bstrVal = SysAllocString(text);
    return v;
}

TEST(VariantChangeType, ConvertsBetweenTheSimpleTypes) {
    // Halves round to the even neighbour (2.5 gives 2), any non-zero number becomes the boolean -1
    // (5 does), and blanks around a number are accepted.
    const struct {
        const char* name;
        VARIANT src;
        VARTYPE to;
        double number; // expected value for numeric targets
    } numeric[] = {
        {"empty to short", Make(VT_EMPTY), VT_I2, 0},    {"short to long", I2(-7), VT_I4, -7},
        {"long to short", I4(32767), VT_I2, 32767},      {"float rounds half even", R4(2.5f), VT_I2, 2},
        {"float rounds", R4(-3.6f), VT_I4, -4},          {"true to short", Bool(true), VT_I2, -1},
        {"short to bool", I2(5), VT_BOOL, -1},           {"zero to bool", I4(0), VT_BOOL, 0},
        {"text to short", Str(" 42 "), VT_I2, 42},       {"text to float", Str("1.25"), VT_R4, 1.25},
        {"text True to bool", Str("true"), VT_BOOL, -1}, {"text 0 to bool", Str("0"), VT_BOOL, 0},
    };
    // The row is copied so that its source can be cleared; the copy shares the table's string
    // pointer, so each string is freed once, through the copy.
    for (auto c : numeric) {
        VARIANT out;
        VariantInit(&out);
        ASSERT_EQ(VariantChangeType(&out, &c.src, 0, c.to), S_OK) << c.name;
        EXPECT_EQ(out.vt, c.to) << c.name;
        // The arms' common type is float, which holds every expected value here exactly.
        double got = c.to == VT_I2   ? out.iVal
                     : c.to == VT_I4 ? out.lVal
                     : c.to == VT_R4 ? out.fltVal
                                     : out.boolVal;
        EXPECT_EQ(got, c.number) << c.name;
        VariantClear(&c.src);
    }

    // VARIANT_ALPHABOOL turns a boolean's text from "-1" into "True"; an empty VARIANT gives empty
    // text, not an error.
    const struct {
        VARIANT src;
        WORD flags;
        const char* text;
    } toText[] = {
        {I2(-12), 0, "-12"},     {I4(100000), 0, "100000"}, {R4(1.5f), 0, "1.5"},
        {Bool(true), 0, "-1"},   {Bool(false), 0, "0"},     {Bool(true), VARIANT_ALPHABOOL, "True"},
        {Make(VT_EMPTY), 0, ""},
    };
    for (const auto& c : toText) {
        VARIANT out;
        VariantInit(&out);
        ASSERT_EQ(VariantChangeType(&out, &c.src, c.flags, VT_BSTR), S_OK) << c.text;
        ASSERT_EQ(out.vt, VT_BSTR);
        EXPECT_STREQ(out.bstrVal, c.text);
        VariantClear(&out);
    }
}

TEST(VariantChangeType, ReportsWhatCannotConvert) {
    CountedObject object;
    VARIANT dispatch = Make(VT_DISPATCH);
    dispatch.pdispVal = &object;
    // A number outside the target's range is an overflow: 40000 is above 32767 and -32769 is one
    // below -32768. Text that is not wholly a number is a type mismatch.
    const struct {
        const char* name;
        VARIANT src;
        VARTYPE to;
        HRESULT expected;
    } cases[] = {
        {"long beyond short", I4(40000), VT_I2, DISP_E_OVERFLOW},
        {"text beyond short", Str("-32769"), VT_I2, DISP_E_OVERFLOW},
        {"words to short", Str("many"), VT_I2, DISP_E_TYPEMISMATCH},
        {"trailing junk", Str("12x"), VT_I4, DISP_E_TYPEMISMATCH},
        {"empty text to long", Str(""), VT_I4, DISP_E_TYPEMISMATCH},
        {"object to text", dispatch, VT_BSTR, DISP_E_TYPEMISMATCH},
        {"object to bool", dispatch, VT_BOOL, DISP_E_TYPEMISMATCH},
        {"short to object", I2(1), VT_DISPATCH, DISP_E_TYPEMISMATCH},
        {"null to text", Make(VT_NULL), VT_BSTR, DISP_E_TYPEMISMATCH},
    };
    for (auto c : cases) {
        VARIANT out = I2(99);
        EXPECT_EQ(VariantChangeType(&out, &c.src, 0, c.to), c.expected) << c.name;
        EXPECT_EQ(out.vt, VT_I2) << "destination untouched: " << c.name;
        // Only strings are owned by their rows. Both object rows borrow the same pointer, so
        // clearing them would release references that were never added.
        if (c.src.vt == VT_BSTR)
            VariantClear(&c.src);
    }
    EXPECT_EQ(object.refs, 1u);
}

TEST(VariantChangeType, ConvertsInPlace) {
    // With one VARIANT as source and destination, the text must be read before it is freed. The
    // result is a short, so nothing is left to clear.
    VARIANT v = Str("17");
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I2), S_OK);
    EXPECT_EQ(v.vt, VT_I2);
    EXPECT_EQ(v.iVal, 17);
}

TEST(VariantCopyAndClear, ManageStringsAndReferences) {
    CountedObject object;
    VARIANT src = Make(VT_DISPATCH);
    // Borrows the object's first reference; the copy adds the second.
    src.pdispVal = &object;
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &src), S_OK);
    EXPECT_EQ(object.refs, 2u);
    EXPECT_EQ(VariantClear(&copy), S_OK);
    EXPECT_EQ(copy.vt, VT_EMPTY);
    EXPECT_EQ(object.refs, 1u);

    VARIANT text = Str("Motor");
    ASSERT_EQ(VariantCopy(&copy, &text), S_OK);
    // Distinct pointers prove that the string was duplicated, so both VARIANTs need their own
    // clear.
    EXPECT_NE(copy.bstrVal, text.bstrVal);
    EXPECT_STREQ(copy.bstrVal, "Motor");
    // Copying over a held object releases it.
    VARIANT again = Make(VT_DISPATCH);
    // This VARIANT takes over the object's remaining reference, so overwriting it brings the count
    // from 1 to 0.
    again.pdispVal = &object;
    ASSERT_EQ(VariantCopy(&again, &text), S_OK);
    EXPECT_EQ(object.refs, 0u);
    VariantClear(&again);
    VariantClear(&copy);
    VariantClear(&text);
}

} // namespace
