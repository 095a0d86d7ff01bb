// The resource library veskelhyplexivores: the add-in's string table, dialog templates, bitmap and
// icon, found by type and identifier through the one function it exports.
#include "resources/Dialogs.h"
#include "resources/Pictures.h"
#include "resources/ResourceIds.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace resources {
namespace {

constexpr ResourceEntry kEntries[] = {
#define RES_STRING(Name, Id, Text) {RT_STRING, Id, Text, sizeof(Text) - 1},
#include "resources/Strings.def"
#undef RES_STRING
    {RT_DIALOG, IDD_MAIN_DIALOG, &kMainDialog, sizeof kMainDialog},
    {RT_DIALOG, IDD_DIAGRAM_OPTIONS, &kDiagramOptions, sizeof kDiagramOptions},
    {RT_DIALOG, IDD_PROGRESS, &kProgress, sizeof kProgress},
    {RT_DIALOG, IDD_IMAGE_CONVERTER, &kImageConverter, sizeof kImageConverter},
    {RT_BITMAP, IDB_CHECK_STATES, &kCheckStates, sizeof kCheckStates},
    {RT_GROUP_ICON, IDI_ADDIN, &kAddInIcon, sizeof kAddInIcon},
};

// The directory is sorted once, by the compiler.
constexpr auto kDirectoryEntries = [] {
    std::array<ResourceEntry, std::size(kEntries)> entries{};
    std::copy(std::begin(kEntries), std::end(kEntries), entries.begin());
    std::sort(entries.begin(), entries.end(), ResourceBefore);
    return entries;
}();

static_assert(std::adjacent_find(kDirectoryEntries.begin(), kDirectoryEntries.end(),
                                 [](const ResourceEntry& a, const ResourceEntry& b) {
                                     return !ResourceBefore(a, b);
                                 }) == kDirectoryEntries.end(),
              "two resources share a type and an identifier");

// Every pixel is drawn, in a colour of the palette, with no more colours than the image's depth.
constexpr bool Drawn(const ImageResource& image) {
    const std::string_view pixels = image.pixels;
    if (pixels.size() != static_cast<std::size_t>(image.width * image.height) ||
        image.paletteSize > static_cast<std::size_t>(image.colors)) {
        return false;
    }
    return std::all_of(pixels.begin(), pixels.end(), [&](char pixel) {
        return std::any_of(image.palette, image.palette + image.paletteSize,
                           [&](const PaletteEntry& entry) { return entry.key == pixel; });
    });
}

static_assert(Drawn(kCheckStates));
static_assert(std::all_of(std::begin(kIconImages), std::end(kIconImages), Drawn));

constexpr ResourceDirectory kDirectory{kDirectoryEntries.data(), kDirectoryEntries.size()};

} // namespace
} // namespace resources

extern "C" __attribute__((visibility("default"))) const ResourceDirectory* VhyResourceDirectory() {
    return &resources::kDirectory;
}
