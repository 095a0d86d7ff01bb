// Resources of a module: strings, dialog templates, bitmaps and icons.
//
// A module with resources exports kResourceDirectorySymbol, a function that gives its directory:
// every entry with its type and identifier, sorted by type, then identifier, each pair once. The
// data of the entries stays in the module, so it is valid while the module is loaded.
#pragma once

#include "win/module.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

enum ResourceType : std::uint16_t {
    RT_BITMAP = 2,
    RT_DIALOG = 5,
    RT_STRING = 6,
    RT_GROUP_ICON = 14,
};

// One resource. A string's data is its text, ended by a zero that size does not count; the other
// types point to the structures below.
struct ResourceEntry {
    std::uint16_t type;
    std::uint32_t id;
    const void* data;
    std::size_t size;
};

struct ResourceDirectory {
    const ResourceEntry* entries;
    std::size_t count;
};

extern "C" {
typedef const ResourceDirectory* (*ResourceDirectoryFunction)();
}
inline constexpr char kResourceDirectorySymbol[] = "VhyResourceDirectory";

constexpr bool ResourceBefore(const ResourceEntry& a, const ResourceEntry& b) {
    return a.type != b.type ? a.type < b.type : a.id < b.id;
}

// Window and control styles of dialog templates.
enum : std::uint32_t {
    WS_GROUP = 0x00020000,
    WS_TABSTOP = 0x00010000,
    WS_BORDER = 0x00800000,
    WS_SYSMENU = 0x00080000,
    WS_CAPTION = 0x00C00000,
    WS_VISIBLE = 0x10000000,
    WS_POPUP = 0x80000000,
    DS_MODALFRAME = 0x0080,
    DS_CENTER = 0x0800,
    DS_CONTEXTHELP = 0x2000,
    ES_AUTOHSCROLL = 0x0080,
    TVS_HASBUTTONS = 0x0001,
    TVS_HASLINES = 0x0002,
    TVS_LINESATROOT = 0x0004,
    TVS_SHOWSELALWAYS = 0x0020,
};

enum class DialogControl : std::uint8_t {
    Label,
    GroupBox,
    PushButton,
    DefPushButton,
    RadioButton,
    AutoCheckBox,
    Edit,
    TreeView,
    ProgressBar,
    ActiveX, // text: the control's class identifier
};

// Positions and sizes are in dialog units. Controls without an identifier have id -1.
struct DialogItemTemplate {
    int id;
    DialogControl kind;
    const char* text;
    short x, y, cx, cy;
    std::uint32_t style;
};

struct DialogTemplate {
    const char* caption;
    const char* fontName;
    short pointSize;
    short cx, cy;
    std::uint32_t style;
    const DialogItemTemplate* items;
    std::size_t itemCount;
};

// Pictures are drawn as text: one character per pixel, rows top to bottom, each colour named by
// a palette character.
inline constexpr std::uint32_t kTransparentColor = 0xFF000000u;

struct PaletteEntry {
    char key;
    std::uint32_t rgb; // 0xRRGGBB, or kTransparentColor
};

struct ImageResource {
    short width, height;
    short colors; // the colour depth the image is drawn for: 16 or 256
    const PaletteEntry* palette;
    std::size_t paletteSize;
    const char* pixels; // width * height palette characters
};

using BitmapResource = ImageResource;

struct IconResource {
    const ImageResource* images;
    std::size_t count;
};

// The entry of a type and identifier among the module's resources, or null.
const ResourceEntry* FindResource(HMODULE module, std::uint16_t type, std::uint32_t id);

// Typed look-ups; null (nullopt for strings) when the module has no such resource.
std::optional<std::string_view> LoadStringResource(HMODULE module, std::uint32_t id);
const DialogTemplate* LoadDialogResource(HMODULE module, std::uint32_t id);
const BitmapResource* LoadBitmapResource(HMODULE module, std::uint32_t id);
const IconResource* LoadIconResource(HMODULE module, std::uint32_t id);
