// The imaging control through its dispatch interface: metafile bits loaded from global memory,
// the picture's size from the mapping, the three file formats read back, and the failures that
// leave no picture and no file.
#include "imaging/imaging.h"

#include "afx/afxdisp.h"
#include "imaging/Picture.h"
#include "testsupport/PictureFiles.h"
#include "testsupport/ScopedLocale.h"
#include "testsupport/ScratchFolder.h"
#include "win/gdi.h"
#include "win/globalmem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::ColorsNear;

// A COLORREF keeps red in its lowest byte, so this one is 0x281EC8. The tests pass it through
// RgbOf before they compare it with a pixel.
constexpr COLORREF kRed = RGB(200, 30, 40);
constexpr COLORREF kBlue = RGB(20, 60, 220);

// A drawing of 300 x 200 units shown at 150 x 100 pixels: a red box with no outline over the
// left half, a blue disc on the right, a word of text.
std::vector<BYTE> Drawing(const std::function<void(HDC)>& setup = {}) {
    // A null name keeps the metafile in memory instead of writing it to disk.
    HDC dc = CreateMetaFileA(nullptr);
    // A setup replaces the three mapping calls below entirely, so it must set whatever extent its
    // case needs. The shapes keep the same logical coordinates either way.
    if (setup) {
        setup(dc);
    } else {
        // 150/300 and 100/200 halve both axes: the box lands on 10..70 by 10..90, the disc on
        // 90..140 by 20..70 and the text at (90, 75). The pixels sampled in the tests rest on
        // these numbers.
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, 300, 200, nullptr);
        SetViewportExtEx(dc, 150, 100, nullptr);
    }
    HGDIOBJ red = CreateSolidBrush(kRed);
    HGDIOBJ blue = CreateSolidBrush(kBlue);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, red);
    Rectangle(dc, 20, 20, 140, 180);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, blue);
    Ellipse(dc, 180, 40, 280, 140);
    LOGFONTA font;
    // Negative, so it gives the characters' own height: 30 units become 15 pixels under the
    // default mapping.
    font.lfHeight = -30;
    std::snprintf(font.lfFaceName, LF_FACESIZE, "Arial");
    HGDIOBJ face = CreateFontIndirectA(&font);
    SelectObject(dc, face);
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 180, 150, "Lamp\xff", 5); // a byte that is no UTF-8 is drawn as '?'
    // The brushes and the font are deleted only after CloseMetaFile has ended the device context
    // they were selected into.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    HMETAFILE metafile = CloseMetaFile(dc);
    DeleteObject(red);
    DeleteObject(blue);
    DeleteObject(face);
    // Asked with no buffer, the call returns the byte count, which sizes the vector for the second
    // call.
    std::vector<BYTE> bits(GetMetaFileBitsEx(metafile, 0, nullptr));
    GetMetaFileBitsEx(metafile, static_cast<UINT>(bits.size()), bits.data());
    DeleteMetaFile(metafile);
    return bits;
}

// GoogleTest builds a new fixture for each test, so no test starts with a picture that another one
// loaded.
class ImagingControlTest : public ::testing::Test {
protected:
    // TRUE hands the control's single reference to the driver, which releases it when it is
    // destroyed.
    ImagingControlTest() : m_control(CreateImagingControl(), TRUE) {}

    short Load(const std::vector<BYTE>& bits) {
        // A moveable block has no fixed address, so it must be locked before its bytes can be
        // filled in.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bits.size());
        std::copy(bits.begin(), bits.end(), static_cast<BYTE*>(GlobalLock(block)));
        GlobalUnlock(block);
        // These literals join into one type code per argument. InvokeHelper reads its variable
        // arguments by them, so their order and types must match the call exactly.
        static const BYTE params[] = VTS_I4 VTS_I2 VTS_I2 VTS_I4;
        short result = -1;
        m_control.InvokeHelper(imaging::kLoadMemory, DISPATCH_METHOD, VT_I2, &result, params,
                               GlobalHandleToLong(block), 0, 1, static_cast<long>(bits.size()));
        GlobalFree(block); // the control keeps nothing of the block
        return result;
    }
    short Save(const fs::path& path, short format, short bits, short quality) {
        static const BYTE params[] = VTS_BSTR VTS_I2 VTS_I2 VTS_I2 VTS_BOOL;
        // Starts non-zero, so a call that fills in nothing cannot pass for a written file.
        short result = -1;
        m_control.InvokeHelper(imaging::kSave, DISPATCH_METHOD, VT_I2, &result, params, path.c_str(), format,
                               bits, quality, FALSE);
        return result;
    }
    float Property(DISPID id) {
        float value = -1;
        m_control.GetProperty(id, VT_R4, &value);
        return value;
    }

    COleDispatchDriver m_control;
    // One test counts the entries in here and expects just the folder it made itself, so the
    // folder must start out empty.
    testsupport::ScratchFolder m_folder;
};

// The tolerance is 0 where the format keeps colours exactly and 24 for JPEG, whose compression
// shifts them.
struct FormatCase {
    const char* name;
    short format, bits, quality;
    const char* readAs;
    int tolerance;
};

TEST_F(ImagingControlTest, SavesEachFormatWithItsSizeAndColours) {
    ASSERT_EQ(Load(Drawing()), 0);
    EXPECT_EQ(Property(imaging::kWidth), 150.0f);
    EXPECT_EQ(Property(imaging::kHeight), 100.0f);
    const FormatCase cases[] = {
        {"bitmap, 4 bits", imaging::kFormatBmp, 4, 0, "bmp", 0},
        {"bitmap, 24 bits", imaging::kFormatBmp, 24, 0, "bmp", 0},
        {"png", imaging::kFormatPng, 4, 0, "png", 0},
        {"jpeg", imaging::kFormatJpeg, 24, 2, "jpeg", 24},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's position in the array, 0 to 3, makes the name unique; this needs c to be a
        // reference into the array. No extension is given, since the format argument alone decides
        // what is written.
        const fs::path file = m_folder / (std::string("picture") + std::to_string(&c - cases));
        ASSERT_EQ(Save(file, c.format, c.bits, c.quality), 0);
        const testsupport::PictureFile picture = testsupport::ReadPicture(file);
        EXPECT_EQ(picture.format, c.readAs);
        ASSERT_EQ(picture.width, 150);
        ASSERT_EQ(picture.height, 100);
        ASSERT_EQ(picture.pixels.size(), 150u * 100u);
        // Inside the red box. Red, blue and white cover large areas, so they are among the 16 most
        // used colours and stay exact even at 4 bits.
        EXPECT_TRUE(ColorsNear(picture.At(40, 50), testsupport::RgbOf(kRed), c.tolerance))
            << std::hex << picture.At(40, 50);
        // The disc's centre: (180 + 280) / 2 = 230 and (40 + 140) / 2 = 90, halved to (115, 45).
        EXPECT_TRUE(ColorsNear(picture.At(115, 45), testsupport::RgbOf(kBlue), c.tolerance))
            << std::hex << picture.At(115, 45);
        // Left of and above every shape, so this is the white painted before the records are
        // played.
        EXPECT_TRUE(ColorsNear(picture.At(5, 5), 0xFFFFFF, c.tolerance)) << std::hex << picture.At(5, 5);
        // Checked for bitmaps only: the PNG case asks for 4 bits but is written with 24.
        if (c.format == imaging::kFormatBmp) {
            EXPECT_EQ(picture.bitsPerPixel, c.bits);
        }
    }
}

TEST_F(ImagingControlTest, SavesUnderTheNameTheCallerGaveInItsCodePage) {
    // "\xB8" is one character of ISO-8859-15; the wide path carries it as two UTF-8 bytes, and the
    // file takes the code page's one byte, as every other file of the caller's is named.
    const testsupport::ScopedLocale locale("de_DE.ISO-8859-15");
    ASSERT_EQ(Load(Drawing()), 0);
    ASSERT_EQ(Save(m_folder / "caf\xB8.png", imaging::kFormatPng, 4, 0), 0);
    EXPECT_TRUE(fs::exists(m_folder / "caf\xB8.png"));
    EXPECT_FALSE(fs::exists(m_folder / "caf\xC5\xBE.png"));
}

TEST_F(ImagingControlTest, TextIsDrawnInItsColour) {
    ASSERT_EQ(Load(Drawing()), 0);
    const fs::path file = m_folder / "text.png";
    ASSERT_EQ(Save(file, imaging::kFormatPng, 4, 0), 0);
    const testsupport::PictureFile picture = testsupport::ReadPicture(file);
    int dark = 0;
    // The text hangs down from (90, 75), while the box ends at x 70 and the disc with its black
    // outline at y 70, so dark pixels here come from the letters alone. The tolerance of 100 also
    // counts some of their smoothed edges.
    for (int y = 75; y < 95; ++y)
        for (int x = 88; x < 150; ++x)
            dark += ColorsNear(picture.At(x, y), 0, 100) ? 1 : 0;
    EXPECT_GT(dark, 10);
}

TEST_F(ImagingControlTest, TheMappingSizesThePicture) {
    struct Case {
        const char* name;
        std::function<void(HDC)> setup;
        int width, height;
    };
    const Case cases[] = {
        {"text mode: the window extent", [](HDC dc) { SetWindowExtEx(dc, 40, 30, nullptr); }, 40, 30},
        {"anisotropic without a viewport extent",
         [](HDC dc) {
             // With no viewport extent in a scalable mode, PictureSize takes a scale of 1, so 64 x
             // 48 units give as many pixels.
             SetMapMode(dc, MM_ANISOTROPIC);
             SetWindowExtEx(dc, 64, 48, nullptr);
         },
         64, 48},
        {"isotropic keeps the aspect",
         [](HDC dc) {
             // The scales would be 100/200 = 0.5 and 100/100 = 1; this mode uses the smaller for
             // both, giving 100 x 50. GDI wants the window extent set before the viewport extent
             // here.
             SetMapMode(dc, MM_ISOTROPIC);
             SetWindowExtEx(dc, 200, 100, nullptr);
             SetViewportExtEx(dc, 100, 100, nullptr);
         },
         100, 50},
        {"hundredths of an inch at 96 dots per inch",
         [](HDC dc) {
             // A unit is 0.01 inch, so 100 units are one inch, 96 pixels, and 50 units are 48. The
             // y axis points up in this mode, and PictureSize takes absolute values so the height
             // stays positive.
             SetMapMode(dc, MM_LOENGLISH);
             SetWindowExtEx(dc, 100, 50, nullptr);
         },
         96, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Load(Drawing(c.setup)), 0);
        EXPECT_EQ(Property(imaging::kWidth), static_cast<float>(c.width));
        EXPECT_EQ(Property(imaging::kHeight), static_cast<float>(c.height));
    }
}

TEST_F(ImagingControlTest, AFailedLoadLeavesNoPictureToSave) {
    // A good load comes first, so that there is a picture the failed load has to drop.
    ASSERT_EQ(Load(Drawing()), 0);
    std::vector<BYTE> damaged = Drawing();
    damaged.resize(damaged.size() - 8); // the last records run past the end
    EXPECT_NE(Load(damaged), 0);
    EXPECT_EQ(Property(imaging::kWidth), 0.0f);
    const fs::path file = m_folder / "stale.png";
    EXPECT_NE(Save(file, imaging::kFormatPng, 4, 0), 0);
    EXPECT_FALSE(fs::exists(file));

    // The records themselves are sound, but no window extent is set, so there is no size to draw
    // at.
    const std::vector<BYTE> noExtent = Drawing([](HDC dc) { SetMapMode(dc, MM_ANISOTROPIC); });
    EXPECT_NE(Load(noExtent), 0);
    EXPECT_NE(Load({1, 2, 3}), 0);
}

// A save that writes no file says why: the system's reason, or the control's own code.
TEST_F(ImagingControlTest, ASaveThatCannotBeWrittenFailsAndLeavesNoFile) {
    // With a picture loaded, the failures below come from the path or the format, not from
    // kSaveNoPicture.
    ASSERT_EQ(Load(Drawing()), 0);
    EXPECT_EQ(Save(m_folder / "missing" / "picture.png", imaging::kFormatPng, 4, 0), ENOENT);
    fs::create_directory(m_folder / "folder.png");
    EXPECT_EQ(Save(m_folder / "folder.png", imaging::kFormatPng, 4, 0), EISDIR);
    EXPECT_EQ(Save(m_folder / "odd.bmp", imaging::kFormatBmp, 8, 0), imaging::kSaveUnknownFormat);
    EXPECT_EQ(Save(m_folder / "odd.gif", 99, 8, 0), imaging::kSaveUnknownFormat);
    EXPECT_FALSE(fs::exists(m_folder / "odd.bmp"));
    EXPECT_FALSE(fs::exists(m_folder / "odd.gif"));
    EXPECT_TRUE(fs::is_directory(m_folder / "folder.png"));
    // Only folder.png may remain; counting entries also catches leftovers under names the test
    // does not know.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder.Path()), fs::directory_iterator()), 1);

    // A picture beyond the largest side is not drawn, and its save says so.
    EXPECT_NE(Load(Drawing([](HDC dc) { SetWindowExtEx(dc, imaging::kMaxPictureSide + 1, 10, nullptr); })),
              0);
    EXPECT_EQ(Save(m_folder / "large.png", imaging::kFormatPng, 4, 0), imaging::kSavePictureTooLarge);
    // The reason follows the latest load: after this one the save answers kSaveNoPicture, no
    // longer kSavePictureTooLarge.
    EXPECT_NE(Load({1, 2, 3}), 0);
    EXPECT_EQ(Save(m_folder / "large.png", imaging::kFormatPng, 4, 0), imaging::kSaveNoPicture);
    EXPECT_FALSE(fs::exists(m_folder / "large.png"));
}

TEST_F(ImagingControlTest, AnswersOnlyItsMembers) {
    short result = -1;
    m_control.InvokeHelper(imaging::kRefresh, DISPATCH_METHOD, VT_I2, &result, nullptr);
    EXPECT_EQ(result, 0);
    try {
        // InvokeHelper reports a failed call by throwing, so the next line is reached only if the
        // control accepted the unknown id.
        m_control.InvokeHelper(12345, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
        ADD_FAILURE() << "an unknown member was answered";
    } catch (COleException* e) {
        EXPECT_EQ(e->m_sc, DISP_E_MEMBERNOTFOUND);
        // MFC exceptions are caught by pointer and freed through their own Delete, not with the
        // delete operator.
        e->Delete();
    }
}

} // namespace
