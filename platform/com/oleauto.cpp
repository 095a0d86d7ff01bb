// Automation basics: result-code texts, identifiers, byte strings and variants.
#include "com/oleauto.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

struct MessageRow {
    HRESULT code;
    const char* text;
};

// The system's texts of the codes the system meets.
constexpr MessageRow kMessages[] = {
    {S_OK, "The operation completed successfully."},
    {E_NOTIMPL, "Not implemented"},
    {E_NOINTERFACE, "No such interface supported"},
    {E_POINTER, "Invalid pointer"},
    {E_FAIL, "Unspecified error"},
    {E_UNEXPECTED, "Catastrophic failure"},
    {E_OUTOFMEMORY, "Not enough storage is available to complete this operation."},
    {E_INVALIDARG, "The parameter is incorrect."},
    {DISP_E_UNKNOWNINTERFACE, "Unknown interface."},
    {DISP_E_MEMBERNOTFOUND, "Member not found."},
    {DISP_E_PARAMNOTFOUND, "Parameter not found."},
    {DISP_E_TYPEMISMATCH, "Type mismatch."},
    {DISP_E_UNKNOWNNAME, "Unknown name."},
    {DISP_E_NONAMEDARGS, "No named arguments."},
    {DISP_E_BADVARTYPE, "Bad variable type."},
    {DISP_E_EXCEPTION, "Exception occurred."},
    {DISP_E_OVERFLOW, "Out of present range."},
    {DISP_E_BADINDEX, "Invalid index."},
    {DISP_E_BADPARAMCOUNT, "Invalid number of parameters."},
    {CLASS_E_NOAGGREGATION, "Class does not support aggregation (or class object is remote)"},
    {CLASS_E_CLASSNOTAVAILABLE, "ClassFactory cannot supply requested class"},
    {REGDB_E_CLASSNOTREG, "Class not registered"},
};

} // namespace

// Scans from the top and stops at the first match. S_OK has a row of its own, so an empty result
// means an unlisted code, not success.
std::string SystemMessageText(HRESULT hr) {
    for (const MessageRow& row : kMessages)
        if (row.code == hr)
            return row.text;
    return {};
}

// ---- Identifiers

const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

std::string GuidToString(const GUID& g) {
    // The form takes 38 characters, which with the terminator makes 39.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                  g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return text;
}

// Checks the length and punctuation first, so the fixed offsets below cannot run past the text.
// Both letter cases are accepted. The digits are gathered in values and copied at the end, so guid
// keeps its old content when the answer is false.
bool GuidFromString(const std::string& text, GUID& guid) {
    // Hex digit groups of the form, as (offset, digits) pairs; the dashes sit between them.
    static constexpr int kOffsets[] = {1, 10, 15, 20, 22, 25, 27, 29, 31, 33, 35};
    // Eight digits at most, so a group fits its 32-bit value. The fourth and fifth groups of two
    // stand together between dashes, at offsets 20 and 22.
    static constexpr int kDigits[] = {8, 4, 4, 2, 2, 2, 2, 2, 2, 2, 2};
    if (text.size() != 38 || text.front() != '{' || text.back() != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-')
        return false;
    std::uint32_t values[11];
    for (int i = 0; i < 11; ++i) {
        std::uint32_t value = 0;
        for (int d = 0; d < kDigits[i]; ++d) {
            char c = text[kOffsets[i] + d];
            int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
            if (digit < 0)
                return false;
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        values[i] = value;
    }
    guid.Data1 = values[0];
    guid.Data2 = static_cast<std::uint16_t>(values[1]);
    guid.Data3 = static_cast<std::uint16_t>(values[2]);
    // Groups 3 to 10 are the eight single bytes of Data4.
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<std::uint8_t>(values[3 + i]);
    return true;
}

// ---- BSTR: a 32-bit byte count, then the bytes, then a zero.

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    auto* block = static_cast<char*>(std::malloc(sizeof(std::uint32_t) + length + 1));
    if (!block)
        return nullptr;
    std::uint32_t count = length;
    std::memcpy(block, &count, sizeof count);
    BSTR bytes = block + sizeof count;
    if (text)
        std::memcpy(bytes, text, length);
    else
        std::memset(bytes, 0, length);
    bytes[length] = 0;
    return bytes;
}

// Stops at the first zero of text. Null stays null, while "" gives an allocated string of length
// 0.
BSTR SysAllocString(const OLECHAR* text) {
    return text ? SysAllocStringLen(text, static_cast<UINT>(std::strlen(text))) : nullptr;
}

void SysFreeString(BSTR text) {
    // Steps back over the count to the address that malloc returned.
    if (text)
        std::free(text - sizeof(std::uint32_t));
}

// Reads the stored count, so bytes after an embedded zero are included. The pointer must come from
// the allocation functions above, because the count is read from just before it.
UINT SysStringLen(BSTR text) {
    if (!text)
        return 0;
    std::uint32_t count;
    std::memcpy(&count, text - sizeof count, sizeof count);
    return count;
}

// ---- Variants

void VariantInit(VARIANT* v) {
    v->vt = VT_EMPTY;
    v->lVal = 0;
}

HRESULT VariantClear(VARIANT* v) {
    if (!v)
        return E_INVALIDARG;
    // Only strings and objects own something; the other types just have their value reset. A null
    // string or object pointer is allowed.
    if (v->vt == VT_BSTR)
        SysFreeString(v->bstrVal);
    else if (v->vt == VT_DISPATCH && v->pdispVal)
        v->pdispVal->Release();
    // Resetting the type keeps a second clear from freeing the string or releasing the object
    // again.
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
    if (!dest || !src)
        return E_INVALIDARG;
    // Without this, copying a variant onto itself would duplicate its string or add a reference
    // for nothing.
    if (dest == src)
        return S_OK;
    // The new value is completed before dest is cleared. If the string cannot be allocated, dest
    // keeps its old value, and an object held by both variants gains its reference before dest
    // gives one up.
    VARIANT copy = *src;
    if (copy.vt == VT_BSTR && copy.bstrVal) {
        copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
        if (!copy.bstrVal)
            return E_OUTOFMEMORY;
    } else if (copy.vt == VT_DISPATCH && copy.pdispVal) {
        copy.pdispVal->AddRef();
    }
    VariantClear(dest);
    *dest = copy;
    return S_OK;
}

namespace {

// VT_EMPTY counts as a number because it converts as 0.
bool IsNumeric(VARTYPE vt) {
    return vt == VT_EMPTY || vt == VT_I2 || vt == VT_I4 || vt == VT_R4 || vt == VT_BOOL;
}

// The value of a numeric variant as a double (a bool is -1 or 0).
double NumberOf(const VARIANT& v) {
    switch (v.vt) {
    case VT_I2:
        return v.iVal;
    case VT_I4:
        return v.lVal;
    case VT_R4:
        return v.fltVal;
    case VT_BOOL:
        // Any nonzero boolVal counts as true and gives -1, so true converted to VT_I4 is -1.
        return v.boolVal ? -1 : 0;
    default:
        return 0;
    }
}

bool EqualsNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if ((*a | 0x20) != (*b | 0x20))
            return false;
    // The loop ends when either text does; both must have ended here, so "Tru" does not equal
    // "True".
    return *a == *b;
}

// Parses decimal text (blanks around it allowed) into value.
bool ParseNumber(const char* text, double& value) {
    if (!text)
        return false;
    // strtod sets errno on a range error but does not reset it on success, so an old ERANGE would
    // spoil the test below.
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text, &end);
    if (end == text)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    // Anything left after the trailing blanks fails, so "12 " parses and "12x" does not. The
    // isfinite test turns away "inf" and "nan", which strtod accepts.
    return *end == 0 && errno != ERANGE && std::isfinite(value);
}

// Stores a number in the given numeric type, rounding half to even as automation does.
HRESULT StoreNumber(double value, VARTYPE vt, VARIANT& out) {
    out.vt = vt;
    switch (vt) {
    case VT_EMPTY:
        out.lVal = 0;
        return S_OK;
    case VT_BOOL:
        out.boolVal = value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    case VT_R4:
        if (std::fabs(value) > std::numeric_limits<float>::max())
            return DISP_E_OVERFLOW;
        out.fltVal = static_cast<float>(value);
        return S_OK;
    case VT_I2:
    case VT_I4: {
        // Rounds before the range check, in the default mode to even: 2.5 gives 2 and 3.5 gives 4.
        // For VT_I2, 32767.4 becomes 32767 and fits, while 32767.5 becomes 32768 and overflows.
        double rounded = std::nearbyint(value);
        double low =
            vt == VT_I2 ? std::numeric_limits<std::int16_t>::min() : std::numeric_limits<std::int32_t>::min();
        double high =
            vt == VT_I2 ? std::numeric_limits<std::int16_t>::max() : std::numeric_limits<std::int32_t>::max();
        if (rounded < low || rounded > high)
            return DISP_E_OVERFLOW;
        if (vt == VT_I2)
            out.iVal = static_cast<SHORT>(rounded);
        else
            out.lVal = static_cast<std::int32_t>(rounded);
        return S_OK;
    }
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

HRESULT ToText(const VARIANT& v, WORD flags, VARIANT& out) {
    // Starts empty, so VT_EMPTY becomes a string of length 0 and not a null one.
    char text[32] = "";
    switch (v.vt) {
    case VT_EMPTY:
        break;
    case VT_I2:
    case VT_I4:
        std::snprintf(text, sizeof text, "%d", static_cast<int>(NumberOf(v)));
        break;
    case VT_R4:
        // Seven significant digits hide the noise of widening a float: 0.1f prints as "0.1".
        std::snprintf(text, sizeof text, "%.7g", static_cast<double>(v.fltVal));
        break;
    case VT_BOOL:
        std::snprintf(text, sizeof text, "%s",
                      flags & VARIANT_ALPHABOOL ? (v.boolVal ? "True" : "False") : (v.boolVal ? "-1" : "0"));
        break;
    default:
        return DISP_E_TYPEMISMATCH;
    }
    out.vt = VT_BSTR;
    out.bstrVal = SysAllocString(text);
    return out.bstrVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT FromText(const char* text, VARTYPE vt, VARIANT& out) {
    // The words count only when a bool is wanted; "True" converted to VT_I4 goes on to ParseNumber
    // and is a type mismatch. A null string fails there too.
    if (vt == VT_BOOL && text && (EqualsNoCase(text, "True") || EqualsNoCase(text, "False")))
        return StoreNumber(EqualsNoCase(text, "True") ? 1 : 0, vt, out);
    double value;
    if (!ParseNumber(text, value))
        return DISP_E_TYPEMISMATCH;
    return StoreNumber(value, vt, out);
}

} // namespace

// Tries the cases in order: same type, to text, from text, then number to number through a double.
// With an equal type it is a plain copy, the one way a VT_DISPATCH gets through.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, WORD flags, VARTYPE vt) {
    if (!dest || !src)
        return E_INVALIDARG;
    if (src->vt == vt)
        return VariantCopy(dest, src);
    // The result is built apart from dest, so a failure leaves dest as it was, and src is still
    // intact while being read when both are the same variant.
    VARIANT out;
    VariantInit(&out);
    HRESULT hr;
    if (vt == VT_BSTR)
        hr = ToText(*src, flags, out);
    else if (src->vt == VT_BSTR && IsNumeric(vt) && vt != VT_EMPTY)
        hr = FromText(src->bstrVal, vt, out);
    else if (IsNumeric(src->vt) && IsNumeric(vt))
        hr = StoreNumber(NumberOf(*src), vt, out);
    else
        hr = DISP_E_TYPEMISMATCH;
    if (FAILED(hr))
        return hr;
    // Frees what dest held before out is moved in; out's string then belongs to dest, so out is
    // not cleared.
    VariantClear(dest);
    *dest = out;
    return S_OK;
}
