// The imaging control's dispatch interface over the picture it holds.
#include "imaging/imaging.h"

#include "imaging/Picture.h"
#include "measure/measure.h"
#include "win/gdi.h"
#include "win/globalmem.h"
#include "win/locale.h"

#include "win/files.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>

namespace {

// Save uses this for quality 2 and the standard one for any other value.
constexpr int kHighQuality = 90;
constexpr int kStandardQuality = 75;
constexpr short kDone = 0;
constexpr short kFailed = 1;

// Keeps at most one picture between calls: a load replaces it, and saves and size queries read it.
// Lifetime is by reference count alone.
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
        // The count is kept in a local because the member is gone once the object deletes itself.
        const ULONG refs = --m_refs;
        if (refs == 0)
            delete this;
        return refs;
    }

    // Checks the kind of call, then the argument count, then converts the arguments. A malformed
    // call fails through the HRESULT, whereas a load or save that fails still gives S_OK and puts
    // its code in the result, so callers have to look at both.
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT* argErr) override {
        measure::Charge pictures(measure::Account::kPictures);
        const UINT count = params ? params->cArgs : 0;
        switch (member) {
        case imaging::kLoadMemory: {
            if (!(flags & DISPATCH_METHOD))
                return DISP_E_MEMBERNOTFOUND;
            // Four arguments are required, but only the first and the last are read.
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
            // Nothing is redrawn; a correct call is simply answered as done.
            return count == 0 ? Short(result, kDone) : DISP_E_BADPARAMCOUNT;
        case imaging::kSave: {
            if (!(flags & DISPATCH_METHOD))
                return DISP_E_MEMBERNOTFOUND;
            // The fifth argument is required but not read.
            if (count != 5)
                return DISP_E_BADPARAMCOUNT;
            VARIANT path, format, bits, quality;
            if (HRESULT hr = Argument(params, 0, VT_BSTR, path, argErr); FAILED(hr))
                return hr;
            // The path comes wide, as an automation string does; the file system names files in the
            // system's code page, as the callers' own files are named.
            const std::string pathText =
                WideToCodePage(std::string_view(path.bstrVal, SysStringLen(path.bstrVal)));
            // Freed as soon as its text is copied, so the early returns below have no string to
            // release; the remaining arguments are shorts and own nothing.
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
            // Without a picture both sizes are 0, not an error.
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
    // Private, so that outside code has to go through Release.
    ~ImagingControl() = default;

    // The argument at a position of the call (0: the first), converted to the type.
    static HRESULT Argument(DISPPARAMS* params, UINT position, VARTYPE type, VARIANT& value, UINT* argErr) {
        // Automation passes arguments last to first: of four, position 0 is at index 3 and
        // position 3 at index 0. The callers check the count beforehand, which keeps the index
        // within the array.
        const UINT index = params->cArgs - 1 - position;
        VariantInit(&value);
        const HRESULT hr = VariantChangeType(&value, &params->rgvarg[index], 0, type);
        if (FAILED(hr) && argErr)
            *argErr = index;
        // Every failed conversion is reported as a type mismatch, so 40000 passed for a short
        // gives that and not an overflow. The argument error is the index in the reversed array,
        // not the position.
        return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
    }

    // A caller that passes no result still gets S_OK, and the value is dropped.
    static HRESULT Short(VARIANT* result, short value) {
        if (result) {
            VariantInit(result);
            result->vt = VT_I2;
            result->iVal = value;
        }
        return S_OK;
    }

    // The picture of the bits in the block; a load that fails leaves no picture, and the save tells
    // why.
    short LoadMemory(HGLOBAL block, long bytes) {
        // The old picture goes first, so its pixels are freed before new ones are needed and a
        // failed load cannot leave it to be saved by mistake.
        m_picture.reset();
        m_noPicture = imaging::kSaveNoPicture;
        const void* data = GlobalLock(block);
        if (!data)
            return kFailed;
        // The smaller of the block's real size and the caller's count: a count of 5000 for a
        // 4096-byte block gives 4096, and a zero or negative count gives 0.
        const std::size_t size =
            std::min<std::size_t>(GlobalSize(block), bytes > 0 ? static_cast<std::size_t>(bytes) : 0);
        imaging::RasterFailure failure = imaging::RasterFailure::kNone;
        m_picture = imaging::RasterizeMetafile(static_cast<const BYTE*>(data), size, &failure);
        GlobalUnlock(block);
        // Other failures keep the general "no picture" code set at the start.
        if (failure == imaging::RasterFailure::kTooLarge)
            m_noPicture = imaging::kSavePictureTooLarge;
        else if (failure == imaging::RasterFailure::kOutOfMemory)
            m_noPicture = ENOMEM;
        return m_picture ? kDone : kFailed;
    }

    // Encodes the picture straight into its file, through the one file layer (a whole-file
    // replace that never follows a symbolic link), piece by piece: the picture's pixels are the
    // only buffer of its size.
    short Save(const std::string& path, short format, short bitsPerPixel, short quality) const {
        // The picture, the format and the path are checked before the writer is made. The results
        // are kDone, the control's own codes or errno values.
        if (!m_picture)
            return m_noPicture;
        // The depth counts for bitmaps only; PNG and JPEG ignore it.
        const bool known = format == imaging::kFormatPng || format == imaging::kFormatJpeg ||
                           (format == imaging::kFormatBmp && imaging::IsBmpDepth(bitsPerPixel));
        if (!known)
            return imaging::kSaveUnknownFormat;
        if (path.empty())
            return ENOENT;
        WholeFileWriter file(path.c_str());
        // Captures the writer by reference, which is fine because the encoders use the sink only
        // while they run.
        const imaging::ByteSink sink = [&file](const BYTE* bytes, std::size_t length) {
            return file.Write(bytes, length);
        };
        bool encoded = false;
        switch (format) {
        case imaging::kFormatBmp:
            encoded = imaging::EncodeBmp(*m_picture, bitsPerPixel, ScreenResolution(), sink);
            break;
        case imaging::kFormatPng:
            encoded = imaging::EncodePng(*m_picture, sink);
            break;
        default:
            encoded = imaging::EncodeJpeg(*m_picture, quality == 2 ? kHighQuality : kStandardQuality, sink);
            break;
        }
        // A file the encoding stopped short of is removed with its writer.
        const int failure = encoded ? file.Finish() : file.Failure() != 0 ? file.Failure() : EIO;
        // When the encoder stops without a failure of the file, the code is EIO. Larger codes are
        // capped at 0x7FFF, as they would not fit a positive short.
        return failure == 0 ? kDone : static_cast<short>(std::min(failure, 0x7FFF));
    }

    // The first reference belongs to whoever called CreateImagingControl, who gives it back with
    // Release.
    ULONG m_refs = 1;
    std::optional<imaging::Picture> m_picture;
    short m_noPicture = imaging::kSaveNoPicture; // what a save without a picture answers
};

} // namespace

IDispatch* CreateImagingControl() {
    return new ImagingControl;
}
