/*
 * Loads the built resource library as a shared object and checks what a program gets from it
 * through the lookup functions for strings, dialogs, bitmaps and icons. The library handle is
 * shared by the whole suite: it is opened once before the first test, checked before each one and
 * freed after the last. Strings are compared both with the table they are built from and with
 * texts written out here. Dialogs are checked by size, font and control numbers, and pictures by
 * their dimensions and the colours they use.
 */
#include "resources/ResourceIds.h"
#include "win/resource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

using ::testing::IsSupersetOf;

namespace {

class ResourceLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* folder = std::getenv("VHY_BIN_DIR");
        // Without VHY_BIN_DIR the library is looked for in the current folder. A failed load is
        // not reported here but by SetUp.
        module_ = LoadLibrary((std::string(folder ? folder : ".") + "/veskelhyplexivores.so").c_str());
    }
    static void TearDownTestSuite() { FreeLibrary(module_); }
    // A fatal failure in SetUp keeps the test's body from running, so no test does a lookup
    // through a null handle; the message carries the loader's reason.
    void SetUp() override { ASSERT_NE(module_, nullptr) << LastLoadError(); }
    static inline HMODULE module_ = nullptr;
};

// A colour of an image's palette.
std::uint32_t Pixel(const ImageResource& image, int x, int y) {
    const char key = image.pixels[y * image.width + x];
    // The result of the search is used without comparing it with the end. That relies on each
    // pixel having a palette entry, which the library's static checks establish when it is built.
    return std::find_if(image.palette, image.palette + image.paletteSize,
                        [&](const PaletteEntry& entry) { return entry.key == key; })
        ->rgb;
}

TEST_F(ResourceLibrary, EveryStringRowIsInTheTable) {
// Each row of Strings.def becomes one expectation, so a new string is covered without a change
// here.
#define RES_STRING(Name, Id, Text)                                                                           \
    EXPECT_EQ(LoadStringResource(module_, Id), std::string_view(Text)) << #Name;
#include "resources/Strings.def"
#undef RES_STRING
}

// Pins chosen texts literally. The test above takes its expected values from Strings.def itself
// and would follow an altered text without failing.
TEST_F(ResourceLibrary, StringTexts) {
    struct Case {
        UINT id;
        std::optional<std::string_view> text;
    };
    for (const Case& c :
         {Case{IDS_ADDIN_NAME, "VeskelHY Plexivo"}, Case{IDS_SETTINGS_SECTION, "Options"},
          Case{IDS_SETTING_DIAGRAM_TYPE, "DiagramType"}, Case{IDS_SETTING_PRINT_INHERITED, "PrintInherited"},
          Case{IDS_CONTENTS_FILE, "contents.cnt"}, Case{IDS_ANALYSIS_DIAGRAM_PREFIX, "dgm"},
          Case{IDS_DECISIONS, "Decisions"}, Case{IDS_SYNCHRONIZATIONS, "Synchronizations"},
          Case{IDS_OBJECTS, "Objects"}, Case{IDS_MESSAGES, "Messages"},
          Case{IDS_SHARING_VIOLATION,
               "Plexivo has encountered a sharing violation.  \n\nNormally, this is caused by simultaneously "
               "publishing and viewing a model in the same directory.  \nShut down all web browsers that you "
               "are viewing the model with and try again."},
          Case{999999, std::nullopt}}) {
        // An unknown identifier such as 999999 must give no value at all, which differs from an
        // empty string.
        EXPECT_EQ(LoadStringResource(module_, c.id), c.text) << c.id;
    }
}

TEST_F(ResourceLibrary, DialogTemplatesWithTheirControls) {
    struct Case {
        UINT id;
        const char* caption;
        short cx, cy;
        std::set<int> controls;
    };
    // The controls are given as numbers, not by their IDC names, so renumbering one in
    // ResourceIds.h shows up here.
    const Case cases[] = {
        {IDD_MAIN_DIALOG,
         "Orvane Veskel Halcyne Plexivo",
         329,
         165,
         {1000, 1001, 1002, 1003, 1004, 1007, 1011, 1012, 1013, 1027, 1, 2}},
        {IDD_DIAGRAM_OPTIONS, "Diagram Options", 167, 109, {1016, 1017, 1018, 1019, 1, 2}},
        {IDD_PROGRESS, "Publishing HTML", 198, 101, {1023, 1024, 1027, 2}},
        {IDD_IMAGE_CONVERTER, "Image Converter", 114, 74, {1026}},
    };
    for (const Case& c : cases) {
        const DialogTemplate* dialog = LoadDialogResource(module_, c.id);
        ASSERT_NE(dialog, nullptr) << c.id;
        EXPECT_STREQ(dialog->caption, c.caption);
        EXPECT_STREQ(dialog->fontName, "MS Sans Serif");
        EXPECT_EQ(dialog->pointSize, 8);
        EXPECT_EQ(dialog->cx, c.cx);
        EXPECT_EQ(dialog->cy, c.cy);
        std::set<int> controls;
        for (std::size_t i = 0; i < dialog->itemCount; ++i) {
            // Inserting into the set fails for a number already present. Only -1, the mark of
            // labels and group boxes without an identifier, may repeat.
            EXPECT_TRUE(controls.insert(dialog->items[i].id).second || dialog->items[i].id == -1)
                << c.id << ": control " << dialog->items[i].id << " twice";
        }
        // Taken out because the expected sets name only controls that have an identifier.
        controls.erase(-1);
        EXPECT_EQ(controls, c.controls) << c.id;
    }
    // Radio groups start with a control that begins a group.
    EXPECT_TRUE(LoadDialogResource(module_, IDD_MAIN_DIALOG)->items[3].style & WS_GROUP);
    // 130 exists, but as the bitmap: a lookup must match the type as well as the number.
    EXPECT_EQ(LoadDialogResource(module_, 130), nullptr);
}

TEST_F(ResourceLibrary, CheckStateBitmap) {
    const BitmapResource* strip = LoadBitmapResource(module_, IDB_CHECK_STATES);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->width, 80);
    EXPECT_EQ(strip->height, 16);
    EXPECT_EQ(strip->colors, 16);
    // Which colours each image uses: 0 blank, 1 an empty box, 2 a black check, 3 a grey check over
    // light grey, 4 light grey without a check.
    constexpr std::uint32_t white = 0xFFFFFF, grey = 0x808080, light = 0xC0C0C0, black = 0x000000;
    const std::set<std::uint32_t> expected[] = {
        {white}, {white, grey}, {white, grey, black}, {white, grey, light}, {white, grey, light}};
    for (int image = 0; image < 5; ++image) {
        std::set<std::uint32_t> colours;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // The five images lie side by side, so image 3 starts at column 48.
                colours.insert(Pixel(*strip, image * 16 + x, y));
            }
        }
        EXPECT_EQ(colours, expected[image]) << "image " << image;
    }
    // The partly checked image has its check mark above the light grey half, in grey.
    EXPECT_NE(Pixel(*strip, 3 * 16 + 10, 5), Pixel(*strip, 4 * 16 + 10, 5));
}

TEST_F(ResourceLibrary, IconInTwoSizesAndTwoDepths) {
    const IconResource* icon = LoadIconResource(module_, IDI_ADDIN);
    ASSERT_NE(icon, nullptr);
    std::set<std::pair<int, int>> forms;
    for (std::size_t i = 0; i < icon->count; ++i) {
        EXPECT_EQ(icon->images[i].width, icon->images[i].height);
        forms.insert({icon->images[i].width, icon->images[i].colors});
    }
    // Comparing sets leaves the order of the images free.
    EXPECT_EQ(forms, (std::set<std::pair<int, int>>{{16, 16}, {16, 256}, {32, 16}, {32, 256}}));
}

} // namespace
