// The pictures of the resource library, drawn one character per pixel (see win/resource.h).
#pragma once

#include "win/resource.h"

#include <iterator>

namespace resources {

// Tables of data, laid out by hand.
// clang-format off

// Bitmap 130: the package tree's check-state images, five of 16 x 16 pixels in one strip; white is
// the mask colour. 0 blank, 1 unselected, 2 selected, 3 selected partly, 4 unselected partly.
inline constexpr PaletteEntry kCheckPalette[] = {
    {'w', 0xFFFFFF}, // white
    {'g', 0x808080}, // grey: frame and the partly check mark
    {'l', 0xC0C0C0}, // light grey: the lower half of the partly states
    {'k', 0x000000}, // black: check mark
};
// The literals join into one string read row by row, 80 characters to a row, so pixel (x, y) of
// image i is at y * 80 + i * 16 + x. For example, pixel (10, 5) of image 3 is at 5 * 80 + 48 + 10
// = 458. The whole must come to 80 * 16 = 1280 characters: one missing or extra would shift all
// the pixels after it, and the length check in ResourceLibrary.cpp stops the build.
inline constexpr char kCheckPixels[] =
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"
    "wwwwwwwwwwwwwwwwwgggggggggggggwwwgggggggggggggwwwgggggggggggggwwwgggggggggggggww"
    "wwwwwwwwwwwwwwwwwgwwwwwwwwwwwgwwwgwwwwwwwwwwwgwwwgwwwwwwwwwwwgwwwgwwwwwwwwwwwgww"
    "wwwwwwwwwwwwwwwwwgwwwwwwwwwwwgwwwgwwwwwwwwwwwgwwwgwwwwwwwwwwwgwwwgwwwwwwwwwwwgww"
    "wwwwwwwwwwwwwwwwwgwwwwwwwwwwwgwwwgwwwwwwwwwwwgwwwgwwwwwwwwwwwgwwwgwwwwwwwwwwwgww"
    "wwwwwwwwwwwwwwwwwgwwwwwwwwwwwgwwwgwwwwwwwwkwwgwwwgwwwwwwwwgwwgwwwgwwwwwwwwwwwgww"
    "wwwwwwwwwwwwwwwwwgwwwwwwwwwwwgwwwgwwwwwwwkkwwgwwwgwwwwwwwggwwgwwwgwwwwwwwwwwwgww"
    "wwwwwwwwwwwwwwwwwgwwwwwwwwwwwgwwwgwwkwwwkkkwwgwwwgwwgwwwgggwwgwwwgwwwwwwwwwwwgww"
    "wwwwwwwwwwwwwwwwwgwwwwwwwwwwwgwwwgwwkkwkkkwwwgwwwgllgglggglllgwwwglllllllllllgww"
    "wwwwwwwwwwwwwwwwwgwwwwwwwwwwwgwwwgwwkkkkkwwwwgwwwgllgggggllllgwwwglllllllllllgww"
    "wwwwwwwwwwwwwwwwwgwwwwwwwwwwwgwwwgwwwkkkwwwwwgwwwglllggglllllgwwwglllllllllllgww"
    "wwwwwwwwwwwwwwwwwgwwwwwwwwwwwgwwwgwwwwkwwwwwwgwwwgllllgllllllgwwwglllllllllllgww"
    "wwwwwwwwwwwwwwwwwgwwwwwwwwwwwgwwwgwwwwwwwwwwwgwwwglllllllllllgwwwglllllllllllgww"
    "wwwwwwwwwwwwwwwwwgggggggggggggwwwgggggggggggggwwwgggggggggggggwwwgggggggggggggww"
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"
    "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww";

// Width and height are those of the whole strip, five images of 16 pixels side by side, and the
// third number is the colour depth. The palette may have fewer entries than the depth allows, here
// 4 of 16, but not more. A sixth image would need a width of 96 and 16 more characters in each
// row.
inline constexpr BitmapResource kCheckStates{80, 16, 16, kCheckPalette, std::size(kCheckPalette), kCheckPixels};

// Icon 138: a page with a globe, 16 x 16 and 32 x 32, each in 16 and in 256 colours.
inline constexpr PaletteEntry kIconPalette16[] = {
    {'.', kTransparentColor},
    {'k', 0x000000}, // page outline
    {'w', 0xFFFFFF}, // page
    {'n', 0x000080}, // globe rim
    {'b', 0x0000FF}, // sea
    {'c', 0x00FFFF}, // meridian and equator
};
// The keys of the 16-colour palette keep their roles here, with softer shades for the globe, and
// 'h' and 'm' are added for light and shadow. A drawing that uses those two can therefore be
// paired only with this palette.
inline constexpr PaletteEntry kIconPalette256[] = {
    {'.', kTransparentColor},
    {'k', 0x000000}, // page outline
    {'w', 0xFFFFFF}, // page
    {'n', 0x1C2A6B}, // globe rim
    {'b', 0x2F6FD8}, // sea
    {'h', 0x7FB2F5}, // lit side
    {'m', 0x1F4A9E}, // shaded side
    {'c', 0x9BE7F0}, // meridian and equator
};
// The globe covers the lower right of the page and interrupts its outline. Its rim spans columns 6
// to 14 and rows 6 to 14, which puts the meridian in column 10 and the equator in row 10. With an
// odd width of 9 pixels, a line one pixel wide can lie exactly in the middle.
inline constexpr char kIcon16Colors16[] =
    "................"
    "..kkkkkkk......."
    "..kwwwwwwk......"
    "..kwwwwwwwk....."
    "..kwwwwwwwwk...."
    "..kwwwwwwwwk...."
    "..kwwwwwnnnnn..."
    "..kwwwwnnbcbnn.."
    "..kwwwnnbbcbbnn."
    "..kwwwnbbbcbbbn."
    "..kwwwncccccccn."
    "..kwwwnbbbcbbbn."
    "..kwwwnnbbcbbnn."
    "..kwwwwnnbcbnn.."
    "..kkkkkknnnnn..."
    "................";
// The light falls from the upper left: 'h' fills that side of the sea, and 'm' darkens the lower
// right. Rim, meridian and equator stay where the 16-colour drawing has them, so a change of shape
// has to be made in both.
inline constexpr char kIcon16Colors256[] =
    "................"
    "..kkkkkkk......."
    "..kwwwwwwk......"
    "..kwwwwwwwk....."
    "..kwwwwwwwwk...."
    "..kwwwwwwwwk...."
    "..kwwwwwnnnnn..."
    "..kwwwwnnhcbnn.."
    "..kwwwnnhhcbbnn."
    "..kwwwnhhbcbbbn."
    "..kwwwncccccccn."
    "..kwwwnbbbcbbmn."
    "..kwwwnnbbcbmnn."
    "..kwwwwnnbcmnn.."
    "..kkkkkknnnnn..."
    "................";
// The globe is twice as large as in the small icon, 18 pixels across, with its rim from 12 to 29
// in both directions. An even width has no middle pixel, so the meridian takes columns 20 and 21
// and the equator rows 20 and 21. The string must hold 32 * 32 = 1024 characters.
inline constexpr char kIcon32Colors16[] =
    "................................"
    "................................"
    "....kkkkkkkkkkkkkk.............."
    "....kwwwwwwwwwwwwwk............."
    "....kwwwwwwwwwwwwwwk............"
    "....kwwwwwwwwwwwwwwwk..........."
    "....kwwwwwwwwwwwwwwwwk.........."
    "....kwwwwwwwwwwwwwwwwwk........."
    "....kwwwwwwwwwwwwwwwwwwk........"
    "....kwwwwwwwwwwwwwwwwwwk........"
    "....kwwwwwwwwwwwwwwwwwwk........"
    "....kwwwwwwwwwwwwwwwwwwk........"
    "....kwwwwwwwwwwwwnnnnnnnn......."
    "....kwwwwwwwwwwwnnbbccbbnn......"
    "....kwwwwwwwwwnnbbbbccbbbbnn...."
    "....kwwwwwwwwwnbbbbbccbbbbbn...."
    "....kwwwwwwwwnbbbbbbccbbbbbbn..."
    "....kwwwwwwwnnbbbbbbccbbbbbbnn.."
    "....kwwwwwwwnbbbbbbbccbbbbbbbn.."
    "....kwwwwwwwnbbbbbbbccbbbbbbbn.."
    "....kwwwwwwwnccccccccccccccccn.."
    "....kwwwwwwwnccccccccccccccccn.."
    "....kwwwwwwwnbbbbbbbccbbbbbbbn.."
    "....kwwwwwwwnbbbbbbbccbbbbbbbn.."
    "....kwwwwwwwnnbbbbbbccbbbbbbnn.."
    "....kwwwwwwwwnbbbbbbccbbbbbbn..."
    "....kwwwwwwwwwnbbbbbccbbbbbn...."
    "....kwwwwwwwwwnnbbbbccbbbbnn...."
    "....kwwwwwwwwwwwnnbbccbbnn......"
    "....kkkkkkkkkkkkknnnnnnnn......."
    "................................"
    "................................";
// Shaded like the small 256-colour drawing, with more pixels for the change from 'h' through 'b'
// to 'm'.
inline constexpr char kIcon32Colors256[] =
    "................................"
    "................................"
    "....kkkkkkkkkkkkkk.............."
    "....kwwwwwwwwwwwwwk............."
    "....kwwwwwwwwwwwwwwk............"
    "....kwwwwwwwwwwwwwwwk..........."
    "....kwwwwwwwwwwwwwwwwk.........."
    "....kwwwwwwwwwwwwwwwwwk........."
    "....kwwwwwwwwwwwwwwwwwwk........"
    "....kwwwwwwwwwwwwwwwwwwk........"
    "....kwwwwwwwwwwwwwwwwwwk........"
    "....kwwwwwwwwwwwwwwwwwwk........"
    "....kwwwwwwwwwwwwnnnnnnnn......."
    "....kwwwwwwwwwwwnnhhcchbnn......"
    "....kwwwwwwwwwnnhhhhccbbbbnn...."
    "....kwwwwwwwwwnhhhhhccbbbbbn...."
    "....kwwwwwwwwnhhhhhhccbbbbbbn..."
    "....kwwwwwwwnnhhhhhbccbbbbbbnn.."
    "....kwwwwwwwnhhhhhbbccbbbbbbbn.."
    "....kwwwwwwwnhhhhbbbccbbbbbbbn.."
    "....kwwwwwwwnccccccccccccccccn.."
    "....kwwwwwwwnccccccccccccccccn.."
    "....kwwwwwwwnhbbbbbbccbbbbmmmn.."
    "....kwwwwwwwnbbbbbbbccbbbmmmmn.."
    "....kwwwwwwwnnbbbbbbccbbmmmmnn.."
    "....kwwwwwwwwnbbbbbbccbmmmmmn..."
    "....kwwwwwwwwwnbbbbbccmmmmmn...."
    "....kwwwwwwwwwnnbbbbccmmmmnn...."
    "....kwwwwwwwwwwwnnbbccmmnn......"
    "....kkkkkkkkkkkkknnnnnnnn......."
    "................................"
    "................................";

// Each row gives width, height and colour depth, then the palette with its size, then the pixels.
// Depth, palette and drawing belong together: a 256-colour drawing beside the 16-colour palette
// would contain keys without an entry, and the static check over this array would fail.
inline constexpr ImageResource kIconImages[] = {
    {16, 16, 16, kIconPalette16, std::size(kIconPalette16), kIcon16Colors16},
    {16, 16, 256, kIconPalette256, std::size(kIconPalette256), kIcon16Colors256},
    {32, 32, 16, kIconPalette16, std::size(kIconPalette16), kIcon32Colors16},
    {32, 32, 256, kIconPalette256, std::size(kIconPalette256), kIcon32Colors256},
};
// Holds only a pointer to the images and their number. The array has static storage, so the
// pointer stays valid for as long as the library is loaded.
inline constexpr IconResource kAddInIcon{kIconImages, std::size(kIconImages)};

// clang-format on

} // namespace resources
