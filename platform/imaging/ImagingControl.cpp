// The imaging control's dispatch interface over the picture it holds.
#include "imaging/imaging.h"

#include "imaging/Picture.h"
#include "measure/measure.h"
#include "win/gdi.h"
#include "win/globalmem.h"
#include "win/locale.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

namespace {

constexpr int kHighQuality = 90;
constexpr int kStandardQuality = 75;
constexpr short kDone = 0;
constexpr short kFailed = 1;

// Writes the bytes as the whole file; a file that cannot be written completely is removed.
bool WriteWholeFile(const std::string& path, const std::vector<BYTE>& bytes) {
    measure::Charge disk(measure::Account::kDisk);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (out)
            return true;
    }
    std::remove(path.c_str());
    return false;
}

class ImagingControl final : public IDispatch {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG refs = --m_refs;
        if (refs == 0)
            delete this;
        return refs;
    }

    HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT* argErr) override {
        measure::Charge pictures(measure::Account::kPictures);
        const UINT count = params ? params->cArgs : 0;
        switch (member) {
        case imaging::kLoadMemory: {
            if (!(flags & DISPATCH_METHOD))
                return DISP_E_MEMBERNOTFOUND;
            if (count != 4)
                return DISP_E_BADPARAMCOUNT;
            VARIANT handle, bytes;
            if (HRESULT hr = Argument(params, 0, VT_I4, handle, argErr); FAILED(hr))
                return hr;
            if (HRESULT hr = Argument(params, 3, VT_I4, bytes, argErr); FAILED(hr))
                return hr;
            return Short(result, LoadMemory(GlobalHandleFromLong(handle.lVal), bytes.lVal));
        }
        case imaging::kRefresh:
            if (!(flags & DISPATCH_METHOD))
                return DISP_E_MEMBERNOTFOUND;
            return count == 0 ? Short(result, kDone) : DISP_E_BADPARAMCOUNT;
        case imaging::kSave: {
            if (!(flags & DISPATCH_METHOD))
                return DISP_E_MEMBERNOTFOUND;
            if (count != 5)
                return DISP_E_BADPARAMCOUNT;
            VARIANT path, format, bits, quality;
            if (HRESULT hr = Argument(params, 0, VT_BSTR, path, argErr); FAILED(hr))
                return hr;
            // The path comes wide, as an automation string does; the file system names files in the
            // system's code page, as the callers' own files are named.
            const std::string pathText =
                WideToCodePage(std::string_view(path.bstrVal, SysStringLen(path.bstrVal)));
            VariantClear(&path);
            if (HRESULT hr = Argument(params, 1, VT_I2, format, argErr); FAILED(hr))
                return hr;
            if (HRESULT hr = Argument(params, 2, VT_I2, bits, argErr); FAILED(hr))
                return hr;
            if (HRESULT hr = Argument(params, 3, VT_I2, quality, argErr); FAILED(hr))
                return hr;
            return Short(result, Save(pathText, format.iVal, bits.iVal, quality.iVal));
        }
        case imaging::kWidth:
        case imaging::kHeight: {
            if (!(flags & DISPATCH_PROPERTYGET))
                return DISP_E_MEMBERNOTFOUND;
            if (count != 0)
                return DISP_E_BADPARAMCOUNT;
            const int size = !m_picture                  ? 0
                             : member == imaging::kWidth ? m_picture->width
                                                         : m_picture->height;
            if (result) {
                VariantInit(result);
                result->vt = VT_R4;
                result->fltVal = static_cast<float>(size);
            }
            return S_OK;
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    ~ImagingControl() = default;

    // The argument at a position of the call (0: the first), converted to the type.
    static HRESULT Argument(DISPPARAMS* params, UINT position, VARTYPE type, VARIANT& value, UINT* argErr) {
        const UINT index = params->cArgs - 1 - position;
        VariantInit(&value);
        const HRESULT hr = VariantChangeType(&value, &params->rgvarg[index], 0, type);
        if (FAILED(hr) && argErr)
            *argErr = index;
        return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
    }

    static HRESULT Short(VARIANT* result, short value) {
        if (result) {
            VariantInit(result);
            result->vt = VT_I2;
            result->iVal = value;
        }
        return S_OK;
    }

    // The picture of the bits in the block; a load that fails leaves no picture.
    short LoadMemory(HGLOBAL block, long bytes) {
        m_picture.reset();
        const void* data = GlobalLock(block);
        if (!data)
            return kFailed;
        const std::size_t size =
            std::min<std::size_t>(GlobalSize(block), bytes > 0 ? static_cast<std::size_t>(bytes) : 0);
        m_picture = imaging::RasterizeMetafile(static_cast<const BYTE*>(data), size);
        GlobalUnlock(block);
        return m_picture ? kDone : kFailed;
    }

    short Save(const std::string& path, short format, short bitsPerPixel, short quality) const {
        if (!m_picture || path.empty())
            return kFailed;
        std::optional<std::vector<BYTE>> bytes;
        switch (format) {
        case imaging::kFormatBmp:
            bytes = imaging::EncodeBmp(*m_picture, bitsPerPixel, ScreenResolution());
            break;
        case imaging::kFormatPng:
            bytes = imaging::EncodePng(*m_picture);
            break;
        case imaging::kFormatJpeg:
            bytes = imaging::EncodeJpeg(*m_picture, quality == 2 ? kHighQuality : kStandardQuality);
            break;
        default:
            break;
        }
        return bytes && WriteWholeFile(path, *bytes) ? kDone : kFailed;
    }

    ULONG m_refs = 1;
    std::optional<imaging::Picture> m_picture;
};

} // namespace

IDispatch* CreateImagingControl() {
    return new ImagingControl;
}
