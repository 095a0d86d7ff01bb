#include "win/locale.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

struct LanguageCode {
    std::string_view code; // ISO 639 code, older codes beside the current ones
    LANGID id;
};

constexpr LanguageCode kLanguages[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07},
    {"el", 0x08}, {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C}, {"he", 0x0D}, {"iw", 0x0D},
    {"hu", 0x0E}, {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"no", 0x14},
    {"nb", 0x14}, {"nn", 0x14}, {"pl", 0x15}, {"pt", 0x16}, {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A},
    {"sr", 0x1A}, {"bs", 0x1A}, {"sk", 0x1B}, {"sq", 0x1C}, {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F},
    {"id", 0x21}, {"in", 0x21}, {"uk", 0x22}, {"be", 0x23}, {"sl", 0x24}, {"et", 0x25}, {"lv", 0x26},
    {"lt", 0x27}, {"fa", 0x29}, {"vi", 0x2A}, {"eu", 0x2D}, {"af", 0x36}, {"fo", 0x38}, {"hi", 0x39},
};

// The first of the locale variables that is set and not empty, as setlocale chooses for a category:
// LC_ALL, the category's own variable, LANG.
std::string_view LocaleName(const char* category) {
    for (const char* variable : {"LC_ALL", category, "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return {};
}

} // namespace

LANGID GetSystemDefaultLangID() {
    const std::string_view locale = LocaleName("LC_MESSAGES");
    std::string language;
    for (const char c : locale.substr(0, locale.find_first_of("_.@-")))
        language += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const LanguageCode& entry : kLanguages) {
        if (entry.code == language)
            return entry.id;
    }
    return LANG_INVARIANT; // also "c" and "posix"
}

// ---- Code pages ----

namespace {

// A single-byte character set known here.
struct SingleByteSet {
    UINT codePage;
    std::string charset;            // as pages declare it
    std::string iconvName;          // as the C library's converter knows it
    std::vector<std::string> names; // the spellings that name it, folded (see Folded)
};

// ISO-8859-N is code page 28590 + N, as the system numbers them.
std::vector<SingleByteSet> MakeSingleByteSets() {
    std::vector<SingleByteSet> sets;
    for (int n = 1; n <= 16; ++n) {
        if (n == 12)
            continue; // there is no ISO-8859-12
        const std::string number = std::to_string(n);
        if (n == 8) {
            // Hebrew is written in logical order: browsers read plain "iso-8859-8" as visual order
            // and would show each word reversed.
            sets.push_back({28598, "iso-8859-8-i", "ISO-8859-8", {"iso88598", "iso88598i"}});
            continue;
        }
        sets.push_back(
            {static_cast<UINT>(28590 + n), "iso-8859-" + number, "ISO-8859-" + number, {"iso8859" + number}});
    }
    sets.push_back({20866, "koi8-r", "KOI8-R", {"koi8r"}});
    sets.push_back({21866, "koi8-u", "KOI8-U", {"koi8u"}});
    for (int n = 1250; n <= 1258; ++n) {
        const std::string number = std::to_string(n);
        sets.push_back(
            {static_cast<UINT>(n), "windows-" + number, "CP" + number, {"cp" + number, "windows" + number}});
    }
    return sets;
}

const std::vector<SingleByteSet>& SingleByteSets() {
    static const std::vector<SingleByteSet> sets = MakeSingleByteSets();
    return sets;
}

// A character set's name in lower case without punctuation: "ISO_8859-15" and "iso885915" alike.
std::string Folded(std::string_view name) {
    std::string folded;
    for (const char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return folded;
}

const SingleByteSet* SetOfCodePage(UINT codePage) {
    for (const SingleByteSet& set : SingleByteSets()) {
        if (set.codePage == codePage)
            return &set;
    }
    return nullptr;
}

// The characters of the bytes 0x80 to 0xFF of one set (the lower half is ASCII in all of them).
struct ByteTable {
    bool usable = false;                                         // the C library could convert the set
    std::string iconvName;                                       // the set's name for the converter
    std::array<char32_t, 128> upper{};                           // 0: the byte is undefined
    std::vector<std::pair<char32_t, unsigned char>> byCharacter; // sorted by character
};

// The character of each upper byte, by the C library's converter. A converter that composes holds
// back a letter that a combining mark may follow (windows-1255 and -1258 do): each byte is flushed
// out on its own, so the table holds every character of the set, and no byte is read with the next.
ByteTable BuildByteTable(const SingleByteSet& set) {
    ByteTable table;
    table.iconvName = set.iconvName;
    const iconv_t converter = iconv_open("UTF-32LE", set.iconvName.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        return table;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        char in = static_cast<char>(byte);
        unsigned char out[8] = {};
        char* inAt = &in;
        char* outAt = reinterpret_cast<char*>(out);
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        if (iconv(converter, &inAt, &inLeft, &outAt, &outLeft) != static_cast<std::size_t>(-1) &&
            iconv(converter, nullptr, nullptr, &outAt, &outLeft) != static_cast<std::size_t>(-1) &&
            outLeft == sizeof out - 4) {
            const char32_t character =
                out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24;
            table.upper[byte - 0x80] = character;
            table.byCharacter.emplace_back(character, static_cast<unsigned char>(byte));
        }
    }
    iconv_close(converter);
    std::sort(table.byCharacter.begin(), table.byCharacter.end());
    table.usable = true;
    return table;
}

// The byte table of a known single-byte code page, built on first use; null for any other.
const ByteTable* ByteTableOf(UINT codePage) {
    static std::mutex guard;
    static std::map<UINT, ByteTable> tables;
    const SingleByteSet* set = SetOfCodePage(codePage);
    if (set == nullptr)
        return nullptr;
    const std::lock_guard<std::mutex> lock(guard);
    auto found = tables.find(codePage);
    if (found == tables.end())
        found = tables.emplace(codePage, BuildByteTable(*set)).first;
    return found->second.usable ? &found->second : nullptr;
}

// The bytes by which the C library's converter writes a character that no one byte of the set
// stands for: a letter that the set writes as a base letter and combining marks (windows-1258 writes
// U+1EC7, e with circumflex and dot below, as U+00EA and U+0323). Empty when the set cannot write
// the character.
std::string CombinedBytes(const ByteTable& table, char32_t character) {
    const iconv_t converter = iconv_open(table.iconvName.c_str(), "UTF-32LE");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return {};
    char in[4] = {static_cast<char>(character & 0xFF), static_cast<char>(character >> 8 & 0xFF),
                  static_cast<char>(character >> 16 & 0xFF), static_cast<char>(character >> 24)};
    char out[16];
    char* inAt = in;
    char* outAt = out;
    std::size_t inLeft = sizeof in;
    std::size_t outLeft = sizeof out;
    const bool converted =
        iconv(converter, &inAt, &inLeft, &outAt, &outLeft) != static_cast<std::size_t>(-1) &&
        iconv(converter, nullptr, nullptr, &outAt, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(converter);
    return converted ? std::string(out, static_cast<std::size_t>(outAt - out)) : std::string();
}

UINT ResolveCodePage(UINT codePage) {
    return codePage == CP_ACP ? GetACP() : codePage;
}

constexpr char32_t kReplacement = 0xFFFD;

// The next character of UTF-8 text, advancing at; a malformed sequence gives one byte as kInvalid.
constexpr char32_t kInvalid = 0xFFFFFFFF;
char32_t NextCharacter(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    const int length = lead >= 0xF0 && lead <= 0xF4  ? 4
                       : lead >= 0xE0                ? 3
                       : lead >= 0xC2 && lead < 0xE0 ? 2
                                                     : 0;
    char32_t character = length == 4 ? lead & 0x07 : length == 3 ? lead & 0x0F : lead & 0x1F;
    if (length == 0 || at + length > text.size()) {
        ++at;
        return kInvalid;
    }
    for (int i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return kInvalid;
        }
        character = character << 6 | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates and characters beyond U+10FFFF are malformed too.
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (character < least || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) {
        ++at;
        return kInvalid;
    }
    at += length;
    return character;
}

void AppendUtf8(std::string& text, char32_t c) {
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | c >> 6);
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | c >> 12);
        text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | c >> 18);
        text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// ASCII reads the same in every code page known here, so such text needs no code page at all.
bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The C library's case mappings of every character, from a UTF-8 locale of its own (the process's
// locale is left as it is); null when the library has none, and then only ASCII letters fold.
locale_t CaseMappings() {
    static const locale_t mappings = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            if (const locale_t locale = newlocale(LC_CTYPE_MASK, name, nullptr))
                return locale;
        }
        return locale_t{};
    }();
    return mappings;
}

// A character in the one case that all its case forms share: the lower case of its upper case, so
// that final and medial sigma meet their capital, and dotless i and long s meet I and S, as on a
// file system that compares names by their upper case.
char32_t FoldedCharacter(char32_t c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
    const locale_t mappings = CaseMappings();
    if (mappings == locale_t{})
        return c;
    return static_cast<char32_t>(towlower_l(towupper_l(static_cast<wint_t>(c), mappings), mappings));
}

} // namespace

UINT GetACP() {
    const std::string_view locale = LocaleName("LC_CTYPE");
    const std::size_t dot = locale.find('.');
    if (dot == std::string_view::npos)
        return CP_UTF8;
    const std::string_view codeset = locale.substr(dot + 1, locale.find('@', dot) - dot - 1);
    const UINT codePage = CharsetCodePage(codeset);
    // A set the C library cannot convert is no use: the text stays UTF-8.
    return codePage != CP_UTF8 && ByteTableOf(codePage) != nullptr ? codePage : CP_UTF8;
}

std::string CodePageCharset(UINT codePage) {
    if (codePage == CP_UTF8)
        return "UTF-8";
    const SingleByteSet* set = SetOfCodePage(codePage);
    return set ? set->charset : std::string();
}

UINT CharsetCodePage(std::string_view charset) {
    const std::string folded = Folded(charset);
    if (folded == "utf8")
        return CP_UTF8;
    for (const SingleByteSet& set : SingleByteSets()) {
        if (std::find(set.names.begin(), set.names.end(), folded) != set.names.end())
            return set.codePage;
    }
    return 0;
}

std::string WideToCodePage(std::string_view wide, UINT codePage) {
    if (IsAscii(wide))
        return std::string(wide);
    const ByteTable* table = ByteTableOf(ResolveCodePage(codePage));
    if (table == nullptr)
        return std::string(wide);
    std::string text;
    text.reserve(wide.size());
    for (std::size_t at = 0; at < wide.size();) {
        const char32_t character = NextCharacter(wide, at);
        if (character < 0x80) {
            text += static_cast<char>(character);
            continue;
        }
        const auto found = std::lower_bound(table->byCharacter.begin(), table->byCharacter.end(),
                                            std::make_pair(character, static_cast<unsigned char>(0)));
        if (found != table->byCharacter.end() && found->first == character) {
            text += static_cast<char>(found->second);
        } else if (const std::string combined = character != kInvalid ? CombinedBytes(*table, character) : "";
                   !combined.empty()) {
            text += combined;
        } else {
            text += '?';
        }
    }
    return text;
}

std::string CodePageToWide(std::string_view text, UINT codePage) {
    if (IsAscii(text))
        return std::string(text);
    const ByteTable* table = ByteTableOf(ResolveCodePage(codePage));
    if (table == nullptr)
        return std::string(text);
    std::string wide;
    wide.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const char32_t character = byte < 0x80 ? byte : table->upper[byte - 0x80];
        AppendUtf8(wide, character != 0 ? character : kReplacement);
    }
    return wide;
}

std::string FoldedCase(std::string_view text, UINT codePage) {
    std::string folded(text);
    if (IsAscii(text)) {
        for (char& c : folded)
            c = static_cast<char>(FoldedCharacter(static_cast<unsigned char>(c)));
        return folded;
    }
    folded.clear();
    const std::string wide = CodePageToWide(text, codePage);
    folded.reserve(wide.size());
    for (std::size_t at = 0; at < wide.size();) {
        const std::size_t start = at;
        const char32_t character = NextCharacter(wide, at);
        if (character == kInvalid)
            folded += wide[start]; // a byte of malformed UTF-8 stands for itself
        else
            AppendUtf8(folded, FoldedCharacter(character));
    }
    return folded;
}
