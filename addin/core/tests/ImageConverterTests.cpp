// The image converter: the clipboard picture loaded into the imaging control with every step
// failing in turn and nothing left behind, the mapping records repeated with unsigned words, the
// pictures of the host's drawing saved in each format, the picture's size and the resolution.
#include "core/ImageConverterDialog.h"

#include "DiagramPicture.h"
#include "core/tests/TestAids.h"
#include "hostmodel/HostProxies.h"
#include "imaging/imaging.h"
#include "resources/ResourceIds.h"
#include "testsupport/PictureFiles.h"
#include "ui/controlsite.h"
#include "win/clipboard.h"
#include "win/sysresources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

namespace fs = std::filesystem;

// When another window holds the clipboard open, the call to open it fails and its contents stay as
// they are.
void EmptyTheClipboard() {
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

// The clipboard owns the block once it is set, so callers don't free what they pass in. A failed
// ASSERT returns from this helper only, and the calling test goes on.
void PutOnClipboard(UINT format, HGLOBAL data) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(format, data);
    CloseClipboard();
}

// A metafile picture block holding the metafile.
HGLOBAL PictureOf(HMETAFILE metafile) {
    // The block is moveable, so its handle has to be locked for a pointer to the picture and
    // unlocked again before the handle is passed on.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
    auto* picture = static_cast<METAFILEPICT*>(GlobalLock(block));
    picture->mm = MM_ANISOTROPIC;
    picture->hMF = metafile;
    GlobalUnlock(block);
    return block;
}

// A grey box on a picture of 60 x 40 pixels.
HMETAFILE SmallDrawing() {
    HDC dc = CreateMetaFileA(nullptr);
    SetMapMode(dc, MM_ANISOTROPIC);
    // 300 x 200 units map onto 60 x 40 pixels, five units to a pixel, so the box from 10 to 100
    // covers pixels 2 to 20. The load test expects exactly this 60 x 40 as the picture's size.
    SetWindowExtEx(dc, 300, 200, nullptr);
    SetViewportExtEx(dc, 60, 40, nullptr);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, 10, 10, 100, 100);
    return CloseMetaFile(dc);
}

// Bits whose only record runs past their end.
HMETAFILE DamagedDrawing() {
    const BYTE bits[] = {1, 0, 9, 0, 0, 3,  13, 0, 0, 0,    0,    0, 0,
                         0, 0, 0, 0, 0, 40, 0,  0, 0, 0x1B, 0x04, 0, 0};
    return SetMetaFileBitsEx(sizeof bits, bits);
}

// Every test starts with an empty clipboard and a created converter window that has no parent.
class ImageConverter : public ::testing::Test {
protected:
    void SetUp() override {
        UseResourceLibrary();
        EmptyTheClipboard();
        ASSERT_TRUE(m_converter.Create(nullptr));
    }
    // Resource faults, the screen resolution and the clipboard live outside the fixture. They are
    // reset here, which also runs after a failed ASSERT, so that one test can't disturb the next.
    void TearDown() override {
        m_converter.DestroyWindow();
        ClearResourceFaults();
        SetScreenResolution(0);
        EmptyTheClipboard();
    }
    CImageConverterDialog m_converter;
};

// One way for the load to end: the setup prepares the clipboard and any fault, and the code is
// what LoadClipboardPicture has to return, 0 for success. The afterwards function may be empty.
struct LoadCase {
    const char* name;
    std::function<void()> setup;
    std::function<void()> afterwards; // puts back what the setup took
    int code;
};

TEST_F(ImageConverter, EachStepThatFailsGivesItsCodeAndLeavesNothingBehind) {
    const auto picture = [] { PutOnClipboard(CF_METAFILEPICT, PictureOf(SmallDrawing())); };
    // The picture is made before the fault is armed. The other way round, the fault could hit the
    // metafile and memory calls that build the test's own picture instead of those of the load.
    const auto pictureAnd = [picture](ResourceCall call) {
        return [picture, call] {
            picture();
            FailResourceCall(call);
        };
    };
    // This is only a number used as a window handle, different from the converter's, so that the
    // clipboard counts as opened by somebody else.
    const HWND otherWindow = reinterpret_cast<HWND>(std::uintptr_t{0x7000});
    // The cases follow the steps of the load, each failing one step later than the case before. A
    // moveable block of zero bytes has a handle but no memory, which is why locking it fails. The
    // successful case has to stay last, because the size checks after the loop read the picture it
    // leaves in the converter.
    const LoadCase cases[] = {
        {"the clipboard is open elsewhere",
         [picture, otherWindow] {
             picture();
             OpenClipboard(otherWindow);
         },
         [] { CloseClipboard(); }, IDS_PICTURE_CLIPBOARD_CLOSED},
        {"no metafile on the clipboard",
         [] { PutOnClipboard(CF_TEXT, GlobalAlloc(GMEM_FIXED, 4)); },
         {},
         IDS_PICTURE_NO_METAFILE},
        {"a picture that cannot be locked",
         [] { PutOnClipboard(CF_METAFILEPICT, GlobalAlloc(GMEM_MOVEABLE, 0)); },
         {},
         IDS_PICTURE_NOT_LOCKED},
        {"no new metafile", pictureAnd(ResourceCall::CreateMetaFile), {}, IDS_PICTURE_NO_RECORDING},
        {"a damaged metafile",
         [] { PutOnClipboard(CF_METAFILEPICT, PictureOf(DamagedDrawing())); },
         {},
         IDS_PICTURE_NOT_REPLAYED},
        {"the new metafile not closed", pictureAnd(ResourceCall::CloseMetaFile), {}, IDS_PICTURE_NOT_CLOSED},
        {"no size", pictureAnd(ResourceCall::MetaFileBitsSize), {}, IDS_PICTURE_NO_SIZE},
        {"no memory for the bits", pictureAnd(ResourceCall::GlobalAlloc), {}, IDS_PICTURE_OUT_OF_MEMORY},
        {"no bits", pictureAnd(ResourceCall::MetaFileBitsCopy), {}, IDS_PICTURE_BITS_NOT_COPIED},
        {"loaded", picture, {}, 0},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.setup();
        // Counted after the setup, so the objects the test itself put on the clipboard are in both
        // counts and a difference can only come from the load or from the afterwards function.
        const SystemResourceCounts before = CurrentSystemResources();
        EXPECT_EQ(m_converter.LoadClipboardPicture(), c.code);
        // A fault that is still armed must not reach the clean-up and the checks below, which make
        // system calls of their own.
        ClearResourceFaults();
        if (c.afterwards)
            c.afterwards();
        EXPECT_EQ(CurrentSystemResources(), before);
        // This succeeds only if the load closed the clipboard on every way out. In the first case
        // it was the other window's opening, which the afterwards function has just closed.
        ASSERT_TRUE(OpenClipboard(nullptr)) << "the clipboard was left open";
        for (UINT format : {CF_METAFILEPICT, CF_TEXT}) {
            // Each case puts just one of the two formats on the clipboard; the other gives null
            // and is skipped.
            if (HGLOBAL data = GetClipboardData(format)) {
                EXPECT_EQ(GlobalFlags(data) & GMEM_LOCKCOUNT, 0u) << "the clipboard's data was left locked";
            }
        }
        CloseClipboard();
        EmptyTheClipboard();
    }
    EXPECT_EQ(m_converter.GetImageWidth(), 60);
    EXPECT_EQ(m_converter.GetImageHeight(), 40);
}

// One record in storage of its own, as the replay hands it over.
struct Record {
    // DWORD elements give the bytes the alignment that the record's leading 32-bit size field
    // needs.
    std::vector<DWORD> storage;
    METARECORD* Get() { return reinterpret_cast<METARECORD*>(storage.data()); }
};

Record MakeRecord(WORD function, std::vector<WORD> parameters) {
    // A record's size is counted in words and includes its own head: two words of size and one of
    // function. A window extent with two parameters becomes 5, 0, function, then the parameters.
    std::vector<WORD> words = {static_cast<WORD>(3 + parameters.size()), 0, function};
    words.insert(words.end(), parameters.begin(), parameters.end());
    // The division rounds down, so the extra elements make sure that all words fit: 5 words need
    // 10 bytes, and 5 / 2 + 2 = 4 elements give 16.
    Record record{std::vector<DWORD>(words.size() / 2 + 2)};
    std::memcpy(record.storage.data(), words.data(), words.size() * 2);
    return record;
}

TEST(CopyMetafileRecord, RepeatsTheMappingSettingsWithTheirWordsUnsigned) {
    struct Case {
        const char* name;
        WORD function;
        std::vector<WORD> parameters;
        std::function<void(const DcAttributes&)> check;
        int records; // written into the new metafile
    };
    // The parameters stand in the record in reverse order, y before x. The rectangle is the
    // counter-check: its window extent stays at 1, and it adds one record where the mapping
    // settings add two or three.
    const Case cases[] = {
        {"map mode",
         META_SETMAPMODE,
         {MM_ANISOTROPIC},
         [](const DcAttributes& a) { EXPECT_EQ(a.mapMode, 8); },
         2},
        {"window extent",
         META_SETWINDOWEXT,
         {0x0010, 0xFFFF},
         [](const DcAttributes& a) {
             // The words {0x0010, 0xFFFF} are height 16 and width 65535; read as signed, the width
             // would be -1.
             EXPECT_EQ(a.windowExt.cx, 65535);
             EXPECT_EQ(a.windowExt.cy, 16);
             EXPECT_EQ(a.viewportOrg.x, 0); // moved back to the corner first
             EXPECT_EQ(a.viewportOrg.y, 0);
         },
         3},
        {"viewport origin",
         META_SETVIEWPORTORG,
         {0xFFFE, 3},
         [](const DcAttributes& a) {
             EXPECT_EQ(a.viewportOrg.x, 3);
             // 0xFFFE has to arrive as 65534, not as -2.
             EXPECT_EQ(a.viewportOrg.y, 65534);
         },
         2},
        {"viewport extent",
         META_SETVIEWPORTEXT,
         {5, 0xFFFF},
         [](const DcAttributes& a) {
             EXPECT_EQ(a.viewportExt.cx, 65535);
             EXPECT_EQ(a.viewportExt.cy, 5);
         },
         2},
        {"any other record is only played",
         META_RECTANGLE,
         {4, 3, 2, 1},
         [](const DcAttributes& a) { EXPECT_EQ(a.windowExt.cx, 1); },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HDC dc = CreateMetaFileA(nullptr);
        // An origin other than 0, 0 makes it visible that the window extent case moves it back.
        SetViewportOrgEx(dc, 9, 9, nullptr); // not recorded below: counted apart
        Record record = MakeRecord(c.function, c.parameters);
        HANDLETABLE table;
        // The handle count is 0, so the table needs no contents. A result other than zero tells
        // the replay to go on with the next record.
        EXPECT_EQ(CImageConverterDialog::CopyMetafileRecord(dc, &table, record.Get(), 0, 0), 1);
        // The attributes have to be checked before CloseMetaFile, which ends the device context.
        c.check(dc->Attributes());
        HMETAFILE metafile = CloseMetaFile(dc);
        // The first call, without a buffer, only gives the size; the second one copies the bits.
        std::vector<BYTE> bits(GetMetaFileBitsEx(metafile, 0, nullptr));
        GetMetaFileBitsEx(metafile, static_cast<UINT>(bits.size()), bits.data());
        int records = -1; // the viewport origin set above
        // Records start after the 18-byte header, and each begins with its size in words, so the
        // step is twice that size: a record of 5 words at 18 leads to the next at 28. The limit
        // keeps the 6 bytes of size and function inside the bits.
        for (std::size_t at = 18; at + 6 <= bits.size(); at += 2 * (bits[at] | (bits[at + 1] << 8))) {
            if ((bits[at + 4] | (bits[at + 5] << 8)) == META_EOF)
                break;
            ++records;
        }
        EXPECT_EQ(records, c.records);
        DeleteMetaFile(metafile);
    }
}

// The host's drawing of one class box saved in each format.
TEST_F(ImageConverter, SavesTheHostsDrawingInEachFormat) {
    const auto host = simhost::Host::FromText(R"({"application": {"type": "Application", "GetCurrentModel": {
        "type": "Model", "GetAllClasses": [{"id": "lamp", "type": "Class", "GetName": "Lamp"},
        {"id": "diagram", "type": "ClassDiagram", "GetItemViews": [{"type": "ItemView",
         "GetModelElement": "lamp", "GetXPosition": 200, "GetYPosition": 150, "GetWidth": 300, "GetHeight": 200}]}]}}})");
    // The clipboard is the only way from the host's drawing to the converter, so the copy has to
    // come before the load.
    DiagramProxy(host->Find("diagram"), FALSE).CopyToClipboard();
    ASSERT_EQ(m_converter.LoadClipboardPicture(), 0);
    // 370 x 270 units at 0.32 pixels each.
    EXPECT_EQ(m_converter.GetImageWidth(), 118);
    EXPECT_EQ(m_converter.GetImageHeight(), 86);
    // Below the name, above the name compartment's line: the box's own colour.
    const std::uint32_t box = testsupport::RgbOf(simhost::FillOf(simhost::ViewShape::kBox));
    // The point is 64, 49 in pixels. Multiplying comes first, since 32 / 100 alone is 0 in whole
    // numbers.
    const int x = 200 * 32 / 100, y = (150 + 4) * 32 / 100;

    ScratchFolder folder;
    struct Case {
        const char* file;
        int (CImageConverterDialog::*save)(LPCTSTR);
        const char* format;
        int tolerance;
    };
    // PNG and BMP have to give the exact colour; JPEG is lossy and may differ a little.
    const Case cases[] = {{"lamp.bmp", &CImageConverterDialog::SaveAsBmp, "bmp", 0},
                          {"lamp.png", &CImageConverterDialog::SaveAsPng, "png", 0},
                          {"lamp.jpg", &CImageConverterDialog::SaveAsJpeg, "jpeg", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ((m_converter.*c.save)((folder / c.file).c_str()), 0);
        const testsupport::PictureFile picture = testsupport::ReadPicture(folder / c.file);
        EXPECT_EQ(picture.format, c.format);
        EXPECT_EQ(picture.width, 118);
        EXPECT_EQ(picture.height, 86);
        // Checked with ASSERT, because the pixel look-ups below rely on a full picture of 118 x
        // 86.
        ASSERT_EQ(picture.pixels.size(), 118u * 86u); // decoded
        EXPECT_TRUE(testsupport::ColorsNear(picture.At(x, y), box, c.tolerance))
            << std::hex << picture.At(x, y);
        // The box begins at 200 - 150 = 50 units, which is pixel 16, so pixel 2, 2 shows the white
        // background.
        EXPECT_TRUE(testsupport::ColorsNear(picture.At(2, 2), 0xFFFFFF, c.tolerance));
    }
    // The folder "missing" was never made, so the file can't be created and the save returns its
    // code.
    EXPECT_EQ(m_converter.SaveAsPng((folder / "missing" / "lamp.png").c_str()),
              static_cast<int>(IDS_PICTURE_NOT_SAVED));
}

TEST_F(ImageConverter, GivesTheScreenResolution) {
    SetScreenResolution(120);
    EXPECT_EQ(m_converter.GetDpiX(), 120);
    EXPECT_EQ(m_converter.GetDpiY(), 120);
    EXPECT_EQ(CurrentSystemResources().deviceContexts, 0u); // the window's context was given back
}

// A control that reports a picture 612.9 pixels wide and 0.99 high.
class FractionalControl final : public IDispatch {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++m_refs; }
    // The count starts at 1 for the caller of Create. After the deletion the members are gone, so
    // 0 is returned directly and not read from the count.
    ULONG Release() override {
        if (--m_refs == 0) {
            delete this;
            return 0;
        }
        return m_refs;
    }
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                   UINT*) override {
        VariantInit(result);
        result->vt = VT_R4;
        // Member 10 is the one read for the width; any other member gets the height's value.
        result->fltVal = member == 10 ? 612.9f : 0.99f;
        return S_OK;
    }
    static IDispatch* Create() { return new FractionalControl; }

private:
    ULONG m_refs = 1;
};

TEST(ImageConverterSize, IsTruncatedToWholePixels) {
    UseResourceLibrary();
    // The registration returns the factory it replaces, which is put back at the end. The inner
    // block destroys the converter, and with it its use of this control, before that happens.
    const ControlFactory imaging = RegisterControlClass(kImagingControlClassId, &FractionalControl::Create);
    {
        CImageConverterDialog converter;
        ASSERT_TRUE(converter.Create(nullptr));
        // Rounding would give 613 and 1 instead of 612 and 0.
        EXPECT_EQ(converter.GetImageWidth(), 612);
        EXPECT_EQ(converter.GetImageHeight(), 0);
    }
    RegisterControlClass(kImagingControlClassId, imaging);
}

} // namespace
