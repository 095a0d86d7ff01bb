/*
 * Takes the metafile picture from the clipboard, replays it record by record into a metafile of
 * its own, and hands the bits to an imaging control that writes picture files. Create has to come
 * first, since the control is reached through its window, and a picture has to be loaded before
 * its size is asked or it is saved. Each save leaves the control's answer in m_lastSave, from
 * which GetSaveFailureReason later words the cause.
 */
#include "core/ImageConverterDialog.h"

#include "core/Helpers.h"
#include "resources/ResourceIds.h"
#include "win/clipboard.h"

#include <cstring>

namespace {

// Late-bound calls find a member by these numbers alone, so they have to match the control's own.
constexpr DISPID kLoadMemory = 341;
constexpr DISPID kRefresh = 269;
constexpr DISPID kSave = 273;
constexpr DISPID kWidth = 10;
constexpr DISPID kHeight = 11;
// The control's answer to a save of a picture beyond the largest it draws.
constexpr short kSavePictureTooLarge = -2;

// The control's save parameters of each picture format.
struct SaveFormat {
    short format;
    short bitsPerPixel;
    short quality;
};
// Four bits per pixel allow at most 16 colours; the JPEG is saved with 24.
constexpr SaveFormat kBmp{84, 4, 0};
constexpr SaveFormat kPng{75, 4, 0};
constexpr SaveFormat kJpeg{10, 24, 2};

} // namespace

// ---- The imaging control ----

short CLead::LoadMemory(long memory, short first, short second, long bytes) {
    // The adjacent VTS strings join into one list of argument types. InvokeHelper reads its
    // variable arguments by that list, so it must match them in number, order and type.
    static const BYTE params[] = VTS_I4 VTS_I2 VTS_I2 VTS_I4;
    short result = 0;
    InvokeHelper(kLoadMemory, DISPATCH_METHOD, VT_I2, &result, params, memory, first, second, bytes);
    return result;
}

short CLead::Refresh() {
    short result = 0;
    InvokeHelper(kRefresh, DISPATCH_METHOD, VT_I2, &result, nullptr);
    return result;
}

// The starting value -1 is non-zero, so the dialog's Save reports a failure if the control gives
// no answer.
short CLead::Save(LPCTSTR path, short format, short bitsPerPixel, short quality, BOOL flag) {
    static const BYTE params[] = VTS_BSTR VTS_I2 VTS_I2 VTS_I2 VTS_BOOL;
    short result = -1; // a control that is not there writes nothing
    InvokeHelper(kSave, DISPATCH_METHOD, VT_I2, &result, params, path, format, bitsPerPixel, quality, flag);
    return result;
}

float CLead::GetWidth() {
    float result = 0;
    // VT_R4 and the float variable belong together: the value is written through an untyped
    // pointer.
    GetProperty(kWidth, VT_R4, &result);
    return result;
}

float CLead::GetHeight() {
    float result = 0;
    GetProperty(kHeight, VT_R4, &result);
    return result;
}

// ---- The dialog ----

CImageConverterDialog::CImageConverterDialog() : CDialog(IDD_IMAGE_CONVERTER) {}

BOOL CImageConverterDialog::Create(CWnd* parent) {
    const BOOL created = CDialog::Create(IDD_IMAGE_CONVERTER, parent);
    // Hidden after creation, so it stays out of sight even if the template asks for a visible
    // window.
    if (created)
        ShowWindow(SW_HIDE);
    return created;
}

void CImageConverterDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // Ties m_lead to the control's window; until this has run, its calls have no control to reach.
    DDX_Control(pDX, IDC_IMAGING, m_lead);
}

int CImageConverterDialog::LoadClipboardPicture() {
    if (!OpenClipboard(m_hWnd))
        return IDS_PICTURE_CLIPBOARD_CLOSED;
    // The handle stays the clipboard's property: it is locked and unlocked here but never freed.
    HGLOBAL data = GetClipboardData(CF_METAFILEPICT);
    if (!data) {
        CloseClipboard();
        return IDS_PICTURE_NO_METAFILE;
    }
    const auto* picture = static_cast<const METAFILEPICT*>(GlobalLock(data));
    if (!picture) {
        CloseClipboard();
        return IDS_PICTURE_NOT_LOCKED;
    }
    // From here on the clipboard's data is unlocked and the clipboard closed, whatever happens.
    const auto release = [data](int code) {
        GlobalUnlock(data);
        CloseClipboard();
        return code;
    };

    // Without a file name the metafile is recorded in memory.
    HDC recording = CreateMetaFileA(nullptr);
    if (!recording)
        return release(IDS_PICTURE_NO_RECORDING);
    // Extents count only in a mapping mode that lets them be set, so this must be recorded before
    // the picture's own records.
    SetMapMode(recording, MM_ANISOTROPIC);
    if (!EnumMetaFile(recording, picture->hMF, &CImageConverterDialog::CopyMetafileRecord, 0)) {
        DeleteMetaFile(CloseMetaFile(recording)); // the recording is dropped
        return release(IDS_PICTURE_NOT_REPLAYED);
    }
    // Closing ends the recording and gives the handle that the bits are read from; this copy is
    // ours to delete.
    HMETAFILE copy = CloseMetaFile(recording);
    if (!copy)
        return release(IDS_PICTURE_NOT_CLOSED);
    // Without a buffer the call only answers the number of bytes needed.
    const UINT size = GetMetaFileBitsEx(copy, 0, nullptr);
    if (size == 0) {
        DeleteMetaFile(copy);
        return release(IDS_PICTURE_NO_SIZE);
    }
    HGLOBAL buffer = GlobalAlloc(GMEM_FIXED, size);
    if (!buffer) {
        DeleteMetaFile(copy);
        return release(IDS_PICTURE_OUT_OF_MEMORY);
    }
    const UINT copied = GetMetaFileBitsEx(copy, size, GlobalLock(buffer));
    GlobalUnlock(buffer);
    if (copied == 0) {
        GlobalFree(buffer);
        DeleteMetaFile(copy);
        return release(IDS_PICTURE_BITS_NOT_COPIED);
    }

    // The buffer is freed only after both calls. Their answers are not looked at, so a result of 0
    // means that the bits were handed over, not that the control accepted them.
    m_lead.LoadMemory(GlobalHandleToLong(buffer), 0, 1, static_cast<long>(size));
    m_lead.Refresh();
    GlobalFree(buffer);
    DeleteMetaFile(copy);
    return release(0);
}

int CImageConverterDialog::CopyMetafileRecord(HDC dc, HANDLETABLE* table, METARECORD* record, int objects,
                                              LPARAM) {
    PlayMetaFileRecord(dc, table, record, static_cast<UINT>(objects));
    // The parameters as the metafile stores them, y before x, each an unsigned word. A record too
    // short for them repeats nothing.
    const WORD* words = record->rdParm;
    // The size counts 16-bit words, with three for the record's header: a size of 5 leaves two
    // parameters. The comparison keeps the unsigned subtraction from wrapping on a smaller size.
    const DWORD parameters = record->rdSize > 3 ? record->rdSize - 3 : 0;
    if (parameters < (record->rdFunction == META_SETMAPMODE ? 1u : 2u))
        return 1;
    switch (record->rdFunction) {
    case META_SETMAPMODE:
        SetMapMode(dc, words[0]);
        break;
    case META_SETWINDOWEXT:
        // A new window extent also puts the viewport origin back to zero, so an origin set by an
        // earlier record no longer applies.
        SetViewportOrgEx(dc, 0, 0, nullptr);
        // The words 300, 400 give an extent 400 wide and 300 high. Read unsigned, 40000 stays
        // 40000 instead of turning into -25536.
        SetWindowExtEx(dc, words[1], words[0], nullptr);
        break;
    case META_SETVIEWPORTORG:
        SetViewportOrgEx(dc, words[1], words[0], nullptr);
        break;
    case META_SETVIEWPORTEXT:
        SetViewportExtEx(dc, words[1], words[0], nullptr);
        break;
    default:
        break;
    }
    // A zero here would stop the enumeration, and LoadClipboardPicture would report the replay as
    // failed.
    return 1;
}

int CImageConverterDialog::Save(LPCTSTR path, short format, short bitsPerPixel, short quality) {
    // The answer is kept because callers get just one failure code, whatever the cause.
    m_lastSave = m_lead.Save(path, format, bitsPerPixel, quality, FALSE);
    return m_lastSave == 0 ? 0 : static_cast<int>(IDS_PICTURE_NOT_SAVED);
}

CString CImageConverterDialog::GetSaveFailureReason() const {
    // The control answers the system's error number, or a code of its own below zero.
    if (m_lastSave > 0)
        return std::strerror(m_lastSave);
    // Only meaningful after a failed save: 0, also the value before the first save, and -1 both
    // read as not drawn.
    return LoadResString(m_lastSave == kSavePictureTooLarge ? IDS_PICTURE_TOO_LARGE : IDS_PICTURE_NOT_DRAWN);
}

int CImageConverterDialog::SaveAsBmp(LPCTSTR path) {
    return Save(path, kBmp.format, kBmp.bitsPerPixel, kBmp.quality);
}

int CImageConverterDialog::SaveAsPng(LPCTSTR path) {
    return Save(path, kPng.format, kPng.bitsPerPixel, kPng.quality);
}

int CImageConverterDialog::SaveAsJpeg(LPCTSTR path) {
    return Save(path, kJpeg.format, kJpeg.bitsPerPixel, kJpeg.quality);
}

int CImageConverterDialog::GetImageWidth() {
    return static_cast<int>(m_lead.GetWidth());
}

int CImageConverterDialog::GetImageHeight() {
    return static_cast<int>(m_lead.GetHeight());
}

int CImageConverterDialog::DeviceCaps(int index) {
    // The global function is named because the window class has a GetDC of its own. The context
    // has to be released after the value is read.
    HDC dc = ::GetDC(m_hWnd);
    const int value = GetDeviceCaps(dc, index);
    ::ReleaseDC(m_hWnd, dc);
    return value;
}

int CImageConverterDialog::GetDpiX() {
    return DeviceCaps(LOGPIXELSX);
}

int CImageConverterDialog::GetDpiY() {
    return DeviceCaps(LOGPIXELSY);
}
