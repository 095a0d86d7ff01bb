/*
 * Implements drawing contexts, pens, brushes, fonts and metafiles in memory, with no pixel ever
 * drawn. The free functions check their handle against the sets of live things and pass the call
 * to a virtual method of DeviceContext, which keeps the attributes; MetaFileRecorder overrides
 * those methods to append a metafile record as well. CreateMetaFileA starts a recording,
 * CloseMetaFile ends it and turns the recorder's words into a MetaFile, and that handle lives
 * until DeleteMetaFile. Playing goes the other way: EnumMetaFile walks the records and
 * PlayMetaFileRecord turns each one back into a call of the same free functions, so a metafile
 * played into another recorder is recorded again. Recorder and player must agree on parameter
 * order and on how object slots are numbered.
 */
#include "win/gdi.h"

#include "win/internal.h"
#include "win/sysresources.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unordered_set>
#include <utility>

// Finish copies its 16-bit words into the bytes with memcpy, and EnumMetaFile copies bytes back
// over a METARECORD. Both give the file format's byte order only on a little endian machine;
// ReadWord alone would work on either.
static_assert(std::endian::native == std::endian::little, "metafile bits are read in place as little endian");

class MetaFileRecorder;

// What a pen, brush or font handle points to. Only the description that matches `kind` is filled
// in by the create functions, so `kind` has to be looked at before `pen`, `brush` or `font` is
// read.
class GdiObject {
public:
    // The values also index DeviceContext's m_selected, so a new kind needs a place there and a
    // case in SelectObject and RecordCreation.
    enum Kind { kPen, kBrush, kFont };
    explicit GdiObject(Kind k) : kind(k) {}

    Kind kind;
    LOGPEN pen;
    LOGBRUSH brush;
    LOGFONTA font;
    // A stock object is shared and is not in LiveObjects: it is not counted by LiveGdiObjects, and
    // DeleteObject answers TRUE for it without freeing it.
    bool stock = false;
    std::vector<MetaFileRecorder*> recorders; // the recordings whose object table holds it
};

// A finished metafile: the header followed by the records. Both ways to make one, CloseMetaFile
// and SetMetaFileBitsEx, leave at least kHeaderBytes bytes here, and EnumMetaFile reads the header
// relying on that.
class MetaFile {
public:
    std::vector<BYTE> bits;
};

namespace {

// The header's length in words, as the format counts it: 9 words are 18 bytes, which is also where
// the first record starts.
constexpr std::size_t kHeaderWords = 9;
constexpr std::size_t kHeaderBytes = kHeaderWords * 2;
constexpr WORD kMemoryMetafile = 1;
constexpr WORD kDiskMetafile = 2;
// Recordings made here carry this version; SetMetaFileBitsEx takes the plain one too.
constexpr WORD kVersionWithDibs = 0x0300;
constexpr WORD kVersionPlain = 0x0100;
constexpr int kDefaultDpi = 96;

// What is alive stays reachable to the very end of the process (the clipboard may hold a
// metafile then): the sets are never destroyed.
std::unordered_set<const DeviceContext*>& LiveContexts() {
    static auto* const live = new std::unordered_set<const DeviceContext*>;
    return *live;
}
std::unordered_set<const GdiObject*>& LiveObjects() {
    static auto* const live = new std::unordered_set<const GdiObject*>;
    return *live;
}
std::unordered_set<const MetaFile*>& LiveMetafilesSet() {
    static auto* const live = new std::unordered_set<const MetaFile*>;
    return *live;
}

// The handle is looked up by its address and not read, so a null one or one already released is
// turned away before any virtual call is made through it.
bool IsLive(HDC dc) {
    return dc && LiveContexts().contains(dc);
}
bool IsObject(HGDIOBJ object) {
    return object && (object->stock || LiveObjects().contains(object));
}
bool IsMetafile(HMETAFILE metafile) {
    return metafile && LiveMetafilesSet().contains(metafile);
}

// Makes an object and enters it as live. The caller fills in the description, and the object is
// freed by DeleteObject.
HGDIOBJ NewObject(GdiObject::Kind kind) {
    auto* object = new GdiObject(kind);
    LiveObjects().insert(object);
    return object;
}

// Gives the shared object for a stock number, or null for a number not listed. The objects are
// made together on the first call and kept to the end of the process. The switch below refers to
// them by position, so the order of the array and the indexes must change together.
HGDIOBJ StockObject(int which) {
    static GdiObject* const stock[] = {
        [] {
            auto* o = new GdiObject(GdiObject::kBrush);
            o->brush = {BS_SOLID, RGB(255, 255, 255), 0};
            return o;
        }(),
        [] {
            auto* o = new GdiObject(GdiObject::kBrush);
            o->brush = {BS_SOLID, RGB(0, 0, 0), 0};
            return o;
        }(),
        [] {
            auto* o = new GdiObject(GdiObject::kBrush);
            o->brush = {BS_NULL, 0, 0};
            return o;
        }(),
        [] {
            auto* o = new GdiObject(GdiObject::kPen);
            o->pen = {PS_SOLID, {0, 0}, RGB(255, 255, 255)};
            return o;
        }(),
        [] {
            auto* o = new GdiObject(GdiObject::kPen);
            o->pen = {PS_SOLID, {0, 0}, RGB(0, 0, 0)};
            return o;
        }(),
        [] {
            auto* o = new GdiObject(GdiObject::kPen);
            o->pen = {PS_NULL, {0, 0}, 0};
            return o;
        }(),
        [] {
            auto* o = new GdiObject(GdiObject::kFont);
            o->font.lfHeight = 16;
            o->font.lfWeight = FW_BOLD;
            std::strcpy(o->font.lfFaceName, "System");
            return o;
        }(),
    };
    // Runs once, after the array is built, and marks the whole array at once, so an object added
    // to it cannot miss the mark that keeps DeleteObject from freeing it.
    static const bool marked = [] {
        for (GdiObject* o : stock)
            o->stock = true;
        return true;
    }();
    (void)marked;
    switch (which) {
    case WHITE_BRUSH:
        return stock[0];
    case BLACK_BRUSH:
        return stock[1];
    case NULL_BRUSH:
        return stock[2];
    case WHITE_PEN:
        return stock[3];
    case BLACK_PEN:
        return stock[4];
    case NULL_PEN:
        return stock[5];
    case SYSTEM_FONT:
        return stock[6];
    default:
        return nullptr;
    }
}

// Keeps the low 16 bits, the width of a metafile parameter. Read back as signed, -1 (0xFFFF) comes
// out as -1, but 70000 becomes 4464: coordinates outside -32768 to 32767 do not survive a
// recording.
WORD Word(int value) {
    return static_cast<WORD>(value);
}

// The number of logical units per inch of the fixed mapping modes, 0 for the others.
int UnitsPerInch(int mapMode) {
    switch (mapMode) {
    case MM_LOMETRIC:
        return 254;
    case MM_HIMETRIC:
        return 2540;
    case MM_LOENGLISH:
        return 100;
    case MM_HIENGLISH:
        return 1000;
    case MM_TWIPS:
        return 1440;
    default:
        return 0;
    }
}

// A context of a window: it keeps its attributes and draws nowhere.
class WindowContext final : public DeviceContext {};

} // namespace

// ---- The recording of a metafile ----

class MetaFileRecorder final : public DeviceContext {
public:
    // Takes this recorder out of the list of each object still in its table. Stock objects and
    // objects the caller has not deleted outlive the recording, and a later DeleteObject would
    // otherwise call a recorder that is gone.
    ~MetaFileRecorder() override {
        for (HGDIOBJ object : m_slots) {
            if (object)
                std::erase(object->recorders, this);
        }
    }

    // Like the other attribute setters below, this one appends the record and then lets the base
    // class store the value, so the recorder gives back previous values and answers GetMapMode as
    // a window's context does.
    int SetMapMode(int mode) override {
        Record(META_SETMAPMODE, {Word(mode)});
        return DeviceContext::SetMapMode(mode);
    }
    BOOL SetWindowOrg(int x, int y) override {
        // Parameters are stored last argument first, as the metafile format has them: y, then x.
        // PlayMetaFileRecord reads x from index 1 and y from index 0 to match.
        Record(META_SETWINDOWORG, {Word(y), Word(x)});
        return DeviceContext::SetWindowOrg(x, y);
    }
    BOOL SetWindowExt(int x, int y) override {
        Record(META_SETWINDOWEXT, {Word(y), Word(x)});
        return DeviceContext::SetWindowExt(x, y);
    }
    BOOL SetViewportOrg(int x, int y) override {
        Record(META_SETVIEWPORTORG, {Word(y), Word(x)});
        return DeviceContext::SetViewportOrg(x, y);
    }
    BOOL SetViewportExt(int x, int y) override {
        Record(META_SETVIEWPORTEXT, {Word(y), Word(x)});
        return DeviceContext::SetViewportExt(x, y);
    }
    int SetBkMode(int mode) override {
        Record(META_SETBKMODE, {Word(mode)});
        return DeviceContext::SetBkMode(mode);
    }
    COLORREF SetBkColor(COLORREF color) override {
        // A colour takes two words, the low one first: 0x00332211 is stored as 0x2211, 0x0033.
        // RecordParams::Color joins them again.
        Record(META_SETBKCOLOR, {Word(color & 0xFFFF), Word(color >> 16)});
        return DeviceContext::SetBkColor(color);
    }
    COLORREF SetTextColor(COLORREF color) override {
        Record(META_SETTEXTCOLOR, {Word(color & 0xFFFF), Word(color >> 16)});
        return DeviceContext::SetTextColor(color);
    }
    UINT SetTextAlign(UINT align) override {
        Record(META_SETTEXTALIGN, {Word(static_cast<int>(align))});
        return DeviceContext::SetTextAlign(align);
    }

    // An object enters the recording's object table (a create record in the lowest free slot)
    // the first time it is selected.
    HGDIOBJ SelectObject(HGDIOBJ object) override {
        auto slot = std::find(m_slots.begin(), m_slots.end(), object);
        if (slot == m_slots.end()) {
            // Playing puts each created object into the lowest free slot too (Store), which is why
            // a create record need not tell its slot. With A in slot 0 and B in slot 1, deleting A
            // frees slot 0 and the next new object takes 0 on both sides. Any other choice here
            // would make the later select and delete records name the wrong object.
            slot = std::find(m_slots.begin(), m_slots.end(), nullptr);
            if (slot == m_slots.end())
                slot = m_slots.insert(m_slots.end(), nullptr);
            // The create record has to come before the select record below, because on playing the
            // slot is empty until the object has been created.
            RecordCreation(*object);
            *slot = object;
            // Lets DeleteObject find this recorder. It happens once per stay in the table, since a
            // later select finds the slot already taken.
            object->recorders.push_back(this);
        }
        Record(META_SELECTOBJECT, {Word(static_cast<int>(slot - m_slots.begin()))});
        return DeviceContext::SelectObject(object);
    }
    // Called by DeleteObject while the object still exists. It records the deletion and frees the
    // slot, so that a new object that happens to get the same address is not taken for the old one
    // and the destructor does not reach into freed memory.
    void ObjectDeleted(HGDIOBJ object) override {
        auto slot = std::find(m_slots.begin(), m_slots.end(), object);
        if (slot == m_slots.end())
            return;
        Record(META_DELETEOBJECT, {Word(static_cast<int>(slot - m_slots.begin()))});
        *slot = nullptr;
    }

    BOOL Rectangle(int left, int top, int right, int bottom) override {
        Record(META_RECTANGLE, {Word(bottom), Word(right), Word(top), Word(left)});
        return TRUE;
    }
    BOOL RoundRect(int left, int top, int right, int bottom, int width, int height) override {
        Record(META_ROUNDRECT, {Word(height), Word(width), Word(bottom), Word(right), Word(top), Word(left)});
        return TRUE;
    }
    BOOL Ellipse(int left, int top, int right, int bottom) override {
        Record(META_ELLIPSE, {Word(bottom), Word(right), Word(top), Word(left)});
        return TRUE;
    }
    BOOL Polygon(const POINT* points, int count) override {
        return RecordPoints(META_POLYGON, points, count);
    }
    BOOL Polyline(const POINT* points, int count) override {
        return RecordPoints(META_POLYLINE, points, count);
    }
    // Stores the length, the characters two to a word with the first in the low byte, then y and
    // x. "ABC" gives 3, 0x4241, 0x0043, y, x: an odd last character is padded with a zero byte,
    // and the length word tells the reader to ignore it.
    BOOL TextOut(int x, int y, const char* text, int length) override {
        // The length is read back as a signed word, so 0x7FFF is the longest text a record can
        // tell.
        if (length < 0 || length > 0x7FFF)
            return FALSE;
        std::vector<WORD> params{Word(length)};
        for (int i = 0; i < length; i += 2) {
            const BYTE low = static_cast<BYTE>(text[i]);
            const BYTE high = i + 1 < length ? static_cast<BYTE>(text[i + 1]) : 0;
            params.push_back(static_cast<WORD>(low | (high << 8)));
        }
        params.push_back(Word(y));
        params.push_back(Word(x));
        Record(META_TEXTOUT, params);
        return TRUE;
    }

    // The header, the records and the end record.
    std::vector<BYTE> Finish() {
        Record(META_EOF, {});
        const DWORD totalWords = static_cast<DWORD>(kHeaderWords + m_words.size());
        // The sixth word, at byte 10, is the size of the object table. m_slots reuses free slots
        // and never shrinks, so its size is the largest number of slots the recording needed at
        // one time, and EnumMetaFile makes its table just that large.
        const std::vector<WORD> header = {kMemoryMetafile,
                                          static_cast<WORD>(kHeaderWords),
                                          kVersionWithDibs,
                                          static_cast<WORD>(totalWords & 0xFFFF),
                                          static_cast<WORD>(totalWords >> 16),
                                          static_cast<WORD>(m_slots.size()),
                                          static_cast<WORD>(m_maxRecord & 0xFFFF),
                                          static_cast<WORD>(m_maxRecord >> 16),
                                          0};
        std::vector<BYTE> bits(totalWords * 2);
        std::memcpy(bits.data(), header.data(), kHeaderBytes);
        std::memcpy(bits.data() + kHeaderBytes, m_words.data(), m_words.size() * 2);
        return bits;
    }

private:
    // Appends one record: its size in words as two words, low one first, then the function, then
    // the parameters. The size counts those first 3 words too: a rectangle with 4 parameters is a
    // record of 7 words. The largest size seen goes into the header.
    void Record(WORD function, const std::vector<WORD>& params) {
        const DWORD size = static_cast<DWORD>(3 + params.size());
        m_words.push_back(static_cast<WORD>(size & 0xFFFF));
        m_words.push_back(static_cast<WORD>(size >> 16));
        m_words.push_back(function);
        m_words.insert(m_words.end(), params.begin(), params.end());
        m_maxRecord = std::max(m_maxRecord, size);
    }
    void Record(WORD function, std::initializer_list<WORD> params) {
        Record(function, std::vector<WORD>(params));
    }

    // Stores the count, then x and y of each point, here in natural order unlike the other
    // records. Three points make 7 parameters and a record of 10 words. The count must fit a
    // positive signed word, and a null pointer is accepted only with a count of 0; a refused call
    // records nothing.
    BOOL RecordPoints(WORD function, const POINT* points, int count) {
        if (count < 0 || count > 0x7FFF || (count > 0 && !points))
            return FALSE;
        std::vector<WORD> params{Word(count)};
        for (int i = 0; i < count; ++i) {
            params.push_back(Word(points[i].x));
            params.push_back(Word(points[i].y));
        }
        Record(function, params);
        return TRUE;
    }

    // Writes the object's description as a create record. It tells no slot number, so SelectObject
    // must put the object into the lowest free slot right after the call.
    void RecordCreation(const GdiObject& object) {
        switch (object.kind) {
        case GdiObject::kPen: {
            const LOGPEN& p = object.pen;
            Record(META_CREATEPENINDIRECT,
                   {Word(static_cast<int>(p.lopnStyle)), Word(p.lopnWidth.x), Word(p.lopnWidth.y),
                    Word(p.lopnColor & 0xFFFF), Word(p.lopnColor >> 16)});
            return;
        }
        case GdiObject::kBrush: {
            const LOGBRUSH& b = object.brush;
            Record(META_CREATEBRUSHINDIRECT, {Word(static_cast<int>(b.lbStyle)), Word(b.lbColor & 0xFFFF),
                                              Word(b.lbColor >> 16), Word(b.lbHatch)});
            return;
        }
        case GdiObject::kFont: {
            const LOGFONTA& f = object.font;
            // Five words, then the eight byte-sized fields packed two to a word with the first in
            // the low byte, then the face name packed the same way. The reader picks the fields by
            // byte number: lfItalic is the low byte of word 5, so byte 10, and lfUnderline is byte
            // 11.
            std::vector<WORD> params = {Word(f.lfHeight),
                                        Word(f.lfWidth),
                                        Word(f.lfEscapement),
                                        Word(f.lfOrientation),
                                        Word(f.lfWeight),
                                        static_cast<WORD>(f.lfItalic | (f.lfUnderline << 8)),
                                        static_cast<WORD>(f.lfStrikeOut | (f.lfCharSet << 8)),
                                        static_cast<WORD>(f.lfOutPrecision | (f.lfClipPrecision << 8)),
                                        static_cast<WORD>(f.lfQuality | (f.lfPitchAndFamily << 8))};
            for (int i = 0; i < LF_FACESIZE; i += 2)
                params.push_back(static_cast<WORD>(static_cast<BYTE>(f.lfFaceName[i]) |
                                                   (static_cast<BYTE>(f.lfFaceName[i + 1]) << 8)));
            Record(META_CREATEFONTINDIRECT, params);
            return;
        }
        }
    }

    std::vector<WORD> m_words; // the records so far
    // Starts at 3, the size in words of the end record, which is the shortest there is.
    DWORD m_maxRecord = 3;
    std::vector<HGDIOBJ> m_slots; // the object table; null: a free slot
};

// ---- Device contexts ----

DeviceContext::DeviceContext() {
    m_selected[GdiObject::kPen] = StockObject(BLACK_PEN);
    m_selected[GdiObject::kBrush] = StockObject(WHITE_BRUSH);
    m_selected[GdiObject::kFont] = StockObject(SYSTEM_FONT);
    m_attributes.font = m_selected[GdiObject::kFont]->font;
    LiveContexts().insert(this);
}

DeviceContext::~DeviceContext() {
    LiveContexts().erase(this);
}

// Stores the attribute and gives back the one it replaces; the setters of modes, colours and
// alignment below do the same, while those of origins and extents answer TRUE and leave the
// previous value to SetMapping.
int DeviceContext::SetMapMode(int mode) {
    return std::exchange(m_attributes.mapMode, mode);
}
BOOL DeviceContext::SetWindowOrg(int x, int y) {
    m_attributes.windowOrg = {x, y};
    return TRUE;
}
BOOL DeviceContext::SetWindowExt(int x, int y) {
    m_attributes.windowExt = {x, y};
    return TRUE;
}
BOOL DeviceContext::SetViewportOrg(int x, int y) {
    m_attributes.viewportOrg = {x, y};
    return TRUE;
}
BOOL DeviceContext::SetViewportExt(int x, int y) {
    m_attributes.viewportExt = {x, y};
    return TRUE;
}
int DeviceContext::SetBkMode(int mode) {
    return std::exchange(m_attributes.bkMode, mode);
}
COLORREF DeviceContext::SetBkColor(COLORREF color) {
    return std::exchange(m_attributes.bkColor, color);
}
COLORREF DeviceContext::SetTextColor(COLORREF color) {
    return std::exchange(m_attributes.textColor, color);
}
UINT DeviceContext::SetTextAlign(UINT align) {
    return std::exchange(m_attributes.textAlign, align);
}
// Copies the object's description into the attributes and gives back the object of the same kind
// selected before, so a pen replaces a pen and leaves brush and font alone. Because of the copy,
// the attributes do not depend on the object's lifetime.
HGDIOBJ DeviceContext::SelectObject(HGDIOBJ object) {
    switch (object->kind) {
    case GdiObject::kPen:
        m_attributes.pen = object->pen;
        break;
    case GdiObject::kBrush:
        m_attributes.brush = object->brush;
        break;
    case GdiObject::kFont:
        m_attributes.font = object->font;
        break;
    }
    return std::exchange(m_selected[object->kind], object);
}
// The base class accepts drawing calls and does nothing with them. A window's context uses these
// as they are; MetaFileRecorder overrides them.
BOOL DeviceContext::Rectangle(int, int, int, int) {
    return TRUE;
}
BOOL DeviceContext::RoundRect(int, int, int, int, int, int) {
    return TRUE;
}
BOOL DeviceContext::Ellipse(int, int, int, int) {
    return TRUE;
}
BOOL DeviceContext::Polygon(const POINT*, int) {
    return TRUE;
}
BOOL DeviceContext::Polyline(const POINT*, int) {
    return TRUE;
}
BOOL DeviceContext::TextOut(int, int, const char*, int) {
    return TRUE;
}

// Pixels per logical unit across. The fixed modes take it from the resolution: MM_LOENGLISH at 96
// dots per inch gives 96 / 100 = 0.96. The two extent modes divide the viewport's extent by the
// window's, and the rest map one to one.
double DeviceContext::DeviceScaleX() const {
    const DcAttributes& a = m_attributes;
    if (const int units = UnitsPerInch(a.mapMode))
        return static_cast<double>(ScreenResolution()) / units;
    if (a.mapMode != MM_ISOTROPIC && a.mapMode != MM_ANISOTROPIC)
        return 1.0;
    // A window extent of 0 gives the scale 0 instead of a division by zero; with MM_ISOTROPIC it
    // makes the scale of both axes 0.
    const double x = a.windowExt.cx ? static_cast<double>(a.viewportExt.cx) / a.windowExt.cx : 0.0;
    if (a.mapMode == MM_ISOTROPIC) {
        const double y = a.windowExt.cy ? static_cast<double>(a.viewportExt.cy) / a.windowExt.cy : 0.0;
        // Isotropic mapping uses the smaller of the two scales on both axes, and each axis keeps
        // its own sign. A window of 100 by 100 on a viewport of 200 by -50 has ratios 2 and -0.5,
        // so x is scaled by 0.5 and y by -0.5.
        return std::copysign(std::min(std::fabs(x), std::fabs(y)), x);
    }
    return x;
}

double DeviceContext::DeviceScaleY() const {
    const DcAttributes& a = m_attributes;
    // In the fixed modes logical y grows upwards while device y grows downwards, hence the minus
    // sign, which DeviceScaleX does not have.
    if (const int units = UnitsPerInch(a.mapMode))
        return -static_cast<double>(ScreenResolution()) / units;
    if (a.mapMode != MM_ISOTROPIC && a.mapMode != MM_ANISOTROPIC)
        return 1.0;
    const double y = a.windowExt.cy ? static_cast<double>(a.viewportExt.cy) / a.windowExt.cy : 0.0;
    if (a.mapMode == MM_ISOTROPIC) {
        const double x = a.windowExt.cx ? static_cast<double>(a.viewportExt.cx) / a.windowExt.cx : 0.0;
        return std::copysign(std::min(std::fabs(x), std::fabs(y)), y);
    }
    return y;
}

// Moves the point by the window's origin, scales it, then adds the viewport's origin, which is in
// device units and so is not scaled. With a window origin of 10, a scale of 2 and a viewport
// origin of 5, x = 30 gives (30 - 10) * 2 + 5 = 45. Halves are rounded away from zero.
POINT DeviceContext::LogicalToDevice(int x, int y) const {
    const DcAttributes& a = m_attributes;
    return {static_cast<LONG>(std::lround((x - a.windowOrg.x) * DeviceScaleX() + a.viewportOrg.x)),
            static_cast<LONG>(std::lround((y - a.windowOrg.y) * DeviceScaleY() + a.viewportOrg.y))};
}

// ---- Attributes ----

int SetMapMode(HDC dc, int mode) {
    return IsLive(dc) ? dc->SetMapMode(mode) : 0;
}
int GetMapMode(HDC dc) {
    return IsLive(dc) ? dc->Attributes().mapMode : 0;
}

namespace {
// An origin or extent of the mapping: the previous one given back, the new one set by the context.
template <class Value>
BOOL SetMapping(HDC dc, Value DcAttributes::*field, Value* previous, BOOL (DeviceContext::*set)(int, int),
                int x, int y) {
    if (!IsLive(dc))
        return FALSE;
    // Read before the setter runs, since that overwrites the field.
    if (previous)
        *previous = dc->Attributes().*field;
    // A call through a pointer to a virtual member still goes to the override, so a recorder gets
    // its record although the pointer names DeviceContext's method.
    return (dc->*set)(x, y);
}
} // namespace

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous) {
    return SetMapping(dc, &DcAttributes::windowOrg, previous, &DeviceContext::SetWindowOrg, x, y);
}
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* previous) {
    return SetMapping(dc, &DcAttributes::windowExt, previous, &DeviceContext::SetWindowExt, x, y);
}
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous) {
    return SetMapping(dc, &DcAttributes::viewportOrg, previous, &DeviceContext::SetViewportOrg, x, y);
}
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* previous) {
    return SetMapping(dc, &DcAttributes::viewportExt, previous, &DeviceContext::SetViewportExt, x, y);
}
BOOL GetWindowExtEx(HDC dc, SIZE* extent) {
    if (!IsLive(dc) || !extent)
        return FALSE;
    *extent = dc->Attributes().windowExt;
    return TRUE;
}
BOOL GetViewportExtEx(HDC dc, SIZE* extent) {
    if (!IsLive(dc) || !extent)
        return FALSE;
    *extent = dc->Attributes().viewportExt;
    return TRUE;
}
int SetBkMode(HDC dc, int mode) {
    return IsLive(dc) ? dc->SetBkMode(mode) : 0;
}
COLORREF SetBkColor(HDC dc, COLORREF color) {
    return IsLive(dc) ? dc->SetBkColor(color) : static_cast<COLORREF>(-1);
}
COLORREF SetTextColor(HDC dc, COLORREF color) {
    return IsLive(dc) ? dc->SetTextColor(color) : static_cast<COLORREF>(-1);
}
UINT SetTextAlign(HDC dc, UINT align) {
    return IsLive(dc) ? dc->SetTextAlign(align) : static_cast<UINT>(-1);
}

// Only the two resolution indexes are answered, both with the same value; any other index gives 0.
int GetDeviceCaps(HDC dc, int index) {
    if (!IsLive(dc))
        return 0;
    return index == LOGPIXELSX || index == LOGPIXELSY ? ScreenResolution() : 0;
}

namespace {
int g_screenResolution = 0; // 0: the environment's
} // namespace

// The resolution set by SetScreenResolution comes first, then the environment variable, then 96.
// The variable is read anew at each call, so a change to it takes effect at once.
int ScreenResolution() {
    if (g_screenResolution > 0)
        return g_screenResolution;
    const char* text = std::getenv("VHY_SCREEN_DPI");
    if (!text || !*text)
        return kDefaultDpi;
    char* end = nullptr;
    const long dpi = std::strtol(text, &end, 10);
    // The whole text must be a number from 1 to 10000. "120" is taken; "120dpi" stops at the "d"
    // and falls back to 96, as "0" and an overflowing number do.
    return *end == '\0' && dpi >= 1 && dpi <= 10000 ? static_cast<int>(dpi) : kDefaultDpi;
}

// Zero or a negative value takes the setting away and lets the environment decide again.
void SetScreenResolution(int dpi) {
    g_screenResolution = dpi > 0 ? dpi : 0;
}

// Makes a new context at each call, whatever the window, so each one needs its own ReleaseDC;
// until then it counts in LiveDeviceContexts.
HDC GetDC(HWND) {
    return new WindowContext;
}

int ReleaseDC(HWND, HDC dc) {
    // The cast lets only window contexts through. A recorder given here is left alone and the
    // answer is 0: it must end with CloseMetaFile.
    auto* window = IsLive(dc) ? dynamic_cast<WindowContext*>(dc) : nullptr;
    delete window;
    return window ? 1 : 0;
}

// ---- Objects ----

HPEN CreatePen(UINT style, int width, COLORREF color) {
    const LOGPEN pen{style, {width, 0}, color};
    return CreatePenIndirect(&pen);
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
    if (!pen)
        return nullptr;
    HGDIOBJ object = NewObject(GdiObject::kPen);
    object->pen = *pen;
    return object;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    const LOGBRUSH brush{BS_SOLID, color, 0};
    return CreateBrushIndirect(&brush);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    if (!brush)
        return nullptr;
    HGDIOBJ object = NewObject(GdiObject::kBrush);
    object->brush = *brush;
    return object;
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
    if (!font)
        return nullptr;
    HGDIOBJ object = NewObject(GdiObject::kFont);
    object->font = *font;
    // The caller's face name may fill the whole array; cutting it at the last byte makes it a
    // terminated string for whoever reads it.
    object->font.lfFaceName[LF_FACESIZE - 1] = '\0';
    return object;
}

HGDIOBJ GetStockObject(int which) {
    return StockObject(which);
}

// Both handles are checked here because the contexts' own SelectObject reads the object without
// looking.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    return IsLive(dc) && IsObject(object) ? dc->SelectObject(object) : nullptr;
}

BOOL DeleteObject(HGDIOBJ object) {
    if (!IsObject(object))
        return FALSE;
    if (object->stock)
        return TRUE;
    // Must come before the object is freed: each recorder writes its delete record and clears its
    // slot. The loop runs over a copy, so a change to the object's own list could not disturb it.
    for (MetaFileRecorder* recorder : std::vector<MetaFileRecorder*>(object->recorders))
        recorder->ObjectDeleted(object);
    LiveObjects().erase(object);
    delete object;
    return TRUE;
}

// ---- Drawing ----

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    return IsLive(dc) ? dc->Rectangle(left, top, right, bottom) : FALSE;
}
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
    return IsLive(dc) ? dc->RoundRect(left, top, right, bottom, width, height) : FALSE;
}
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
    return IsLive(dc) ? dc->Ellipse(left, top, right, bottom) : FALSE;
}
BOOL Polygon(HDC dc, const POINT* points, int count) {
    return IsLive(dc) && count >= 0 ? dc->Polygon(points, count) : FALSE;
}
BOOL Polyline(HDC dc, const POINT* points, int count) {
    return IsLive(dc) && count >= 0 ? dc->Polyline(points, count) : FALSE;
}
BOOL TextOutA(HDC dc, int x, int y, const char* text, int length) {
    // A null text is accepted only with a length of 0.
    return IsLive(dc) && length >= 0 && (text || length == 0) ? dc->TextOut(x, y, text, length) : FALSE;
}

// ---- Metafiles ----

namespace {

// Reads a little endian word byte by byte, so the offset need not be aligned. The caller makes
// sure that offset + 1 lies within the bits.
WORD ReadWord(const std::vector<BYTE>& bits, std::size_t offset) {
    return static_cast<WORD>(bits[offset] | (bits[offset + 1] << 8));
}
DWORD ReadDword(const std::vector<BYTE>& bits, std::size_t offset) {
    return ReadWord(bits, offset) | (static_cast<DWORD>(ReadWord(bits, offset + 2)) << 16);
}

HMETAFILE NewMetafile(std::vector<BYTE> bits) {
    auto* metafile = new MetaFile{std::move(bits)};
    LiveMetafilesSet().insert(metafile);
    return metafile;
}

// The parameter words of a record being played.
class RecordParams {
public:
    explicit RecordParams(const METARECORD* record)
        : m_words(record->rdParm), m_count(record->rdSize >= 3 ? record->rdSize - 3 : 0) {}
    std::size_t Count() const { return m_count; }
    WORD Unsigned(std::size_t i) const { return m_words[i]; }
    int Signed(std::size_t i) const { return static_cast<short>(m_words[i]); }
    COLORREF Color(std::size_t i) const { return m_words[i] | (static_cast<COLORREF>(m_words[i + 1]) << 16); }
    BYTE Byte(std::size_t i) const { return static_cast<BYTE>(m_words[i / 2] >> (8 * (i % 2))); }

private:
    const WORD* m_words;
    std::size_t m_count;
};

// Puts a new object of a create record into the lowest free slot of the table.
BOOL Store(HANDLETABLE* table, UINT objects, HGDIOBJ object) {
    const std::size_t slots = std::min<std::size_t>(objects, table ? table->objectHandle.size() : 0);
    for (std::size_t i = 0; i < slots; ++i) {
        if (!table->objectHandle[i]) {
            table->objectHandle[i] = object;
            return TRUE;
        }
    }
    DeleteObject(object);
    return FALSE;
}

// The index comes from the record, so it is checked against both the count given and the table's
// real size; null also stands for an empty slot.
HGDIOBJ Slot(HANDLETABLE* table, UINT objects, std::size_t index) {
    return table && index < objects && index < table->objectHandle.size() ? table->objectHandle[index]
                                                                          : nullptr;
}

// Checks that the record holds the points its count promises: a count of 3 needs 1 + 6 = 7
// parameter words. A negative count is refused before it is turned into an unsigned size.
BOOL PlayPoints(HDC dc, const RecordParams& p, BOOL (*draw)(HDC, const POINT*, int)) {
    if (p.Count() < 1)
        return FALSE;
    const int count = p.Signed(0);
    if (count < 0 || p.Count() < 1 + 2 * static_cast<std::size_t>(count))
        return FALSE;
    std::vector<POINT> points(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        points[static_cast<std::size_t>(i)] = {p.Signed(1 + 2 * i), p.Signed(2 + 2 * i)};
    return draw(dc, points.data(), count);
}

} // namespace

// Only recordings in memory are offered: a file name gives null. The context made here is owned by
// the caller until CloseMetaFile.
HDC CreateMetaFileA(const char* fileName) {
    if (fileName != nullptr || ResourceCallFails(ResourceCall::CreateMetaFile))
        return nullptr;
    return new MetaFileRecorder;
}

HMETAFILE CloseMetaFile(HDC dc) {
    auto* recorder = IsLive(dc) ? dynamic_cast<MetaFileRecorder*>(dc) : nullptr;
    if (!recorder)
        return nullptr;
    std::vector<BYTE> bits = recorder->Finish();
    // The recorder goes before the failure check, so the context handle is dead after this call
    // whether or not a metafile comes back, and a failed close leaves no context alive.
    delete recorder;
    if (ResourceCallFails(ResourceCall::CloseMetaFile))
        return nullptr;
    return NewMetafile(std::move(bits));
}

BOOL DeleteMetaFile(HMETAFILE metafile) {
    if (!IsMetafile(metafile))
        return FALSE;
    LiveMetafilesSet().erase(metafile);
    delete metafile;
    return TRUE;
}

// Meant to be called twice: with a null buffer it tells the size needed, then with a buffer it
// copies. A buffer that is too small gets nothing and the answer is 0. Each of the two uses has
// its own failure to ask for in ResourceCallFails.
UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT size, void* buffer) {
    if (!IsMetafile(metafile))
        return 0;
    const UINT bytes = static_cast<UINT>(metafile->bits.size());
    if (!buffer)
        return ResourceCallFails(ResourceCall::MetaFileBitsSize) ? 0 : bytes;
    if (ResourceCallFails(ResourceCall::MetaFileBitsCopy) || size < bytes)
        return 0;
    std::memcpy(buffer, metafile->bits.data(), bytes);
    return bytes;
}

// Copies the caller's bytes, so the buffer may be freed afterwards. Only the length and the
// header's type, size and version are checked here; the records are checked one by one when
// EnumMetaFile walks them.
HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* bits) {
    if (!bits || size < kHeaderBytes)
        return nullptr;
    std::vector<BYTE> copy(bits, bits + size);
    const WORD type = ReadWord(copy, 0);
    const WORD headerWords = ReadWord(copy, 2);
    const WORD version = ReadWord(copy, 4);
    if ((type != kMemoryMetafile && type != kDiskMetafile) || headerWords != kHeaderWords ||
        (version != kVersionWithDibs && version != kVersionPlain))
        return nullptr;
    return NewMetafile(std::move(copy));
}

// Hands each record before the end record to the callback, which stops the walk by returning 0.
// TRUE is given only when the end record was reached: a stop, a damaged record or bits that simply
// run out give FALSE, though the records before that point have been handed out by then.
BOOL EnumMetaFile(HDC dc, HMETAFILE metafile, MFENUMPROC callback, LPARAM data) {
    if (!IsMetafile(metafile) || !callback)
        return FALSE;
    const std::vector<BYTE>& bits = metafile->bits;
    const WORD objects = ReadWord(bits, 10);
    HANDLETABLE table{std::vector<HGDIOBJ>(objects, nullptr)};
    std::vector<DWORD> storage;
    bool complete = false;
    bool stopped = false;
    // A record needs at least 6 bytes, its size and its function; fewer left over end the walk.
    for (std::size_t offset = ReadWord(bits, 2) * std::size_t{2}; offset + 6 <= bits.size();) {
        const DWORD words = ReadDword(bits, offset);
        const WORD function = ReadWord(bits, offset + 4);
        // A size below 3 is refused too: a size of 0 would keep the offset where it is for ever.
        // The limit divides the bytes left instead of doubling the size: with 10 bytes left, at
        // most 5 words are allowed.
        if (words < 3 || words > (bits.size() - offset) / 2)
            break; // damaged: the record runs past the end
        if (function == META_EOF) {
            complete = true;
            break;
        }
        const std::size_t bytes = std::size_t{words} * 2;
        // Records lie at even offsets only, so each is copied into DWORD storage to be aligned for
        // METARECORD. The extra elements cover the rounding down and give the shortest record, 6
        // bytes, room for the whole structure: 6 / 4 + 2 = 3 elements, 12 bytes. The storage is
        // used again for the next record, so a callback must not keep the pointer.
        storage.assign(bytes / 4 + 2, 0);
        std::memcpy(storage.data(), bits.data() + offset, bytes);
        if (!callback(dc, &table, reinterpret_cast<METARECORD*>(storage.data()), objects, data)) {
            stopped = true;
            break;
        }
        offset += bytes;
    }
    // Objects the records created and did not delete end with the walk, a stopped or damaged one
    // too. Empty slots are null, which DeleteObject turns down.
    for (HGDIOBJ object : table.objectHandle)
        DeleteObject(object);
    return complete && !stopped;
}

// Carries out one record through the public functions, which check the context. FALSE means that
// the record is unknown, has too few parameters, or that its call failed. Each case checks the
// count before it reads a parameter.
BOOL PlayMetaFileRecord(HDC dc, HANDLETABLE* table, const METARECORD* record, UINT objects) {
    if (!record)
        return FALSE;
    const RecordParams p(record);
    const auto needs = [&p](std::size_t n) { return p.Count() >= n; };
    switch (record->rdFunction) {
    case META_SETMAPMODE:
        return needs(1) && SetMapMode(dc, p.Unsigned(0)) != 0;
    case META_SETWINDOWORG:
        return needs(2) && SetWindowOrgEx(dc, p.Signed(1), p.Signed(0), nullptr);
    case META_SETWINDOWEXT:
        return needs(2) && SetWindowExtEx(dc, p.Signed(1), p.Signed(0), nullptr);
    case META_SETVIEWPORTORG:
        return needs(2) && SetViewportOrgEx(dc, p.Signed(1), p.Signed(0), nullptr);
    case META_SETVIEWPORTEXT:
        return needs(2) && SetViewportExtEx(dc, p.Signed(1), p.Signed(0), nullptr);
    case META_SETBKMODE:
        return needs(1) && SetBkMode(dc, p.Unsigned(0)) != 0;
    case META_SETBKCOLOR:
        return needs(2) && SetBkColor(dc, p.Color(0)) != static_cast<COLORREF>(-1);
    case META_SETTEXTCOLOR:
        return needs(2) && SetTextColor(dc, p.Color(0)) != static_cast<COLORREF>(-1);
    case META_SETTEXTALIGN:
        return needs(1) && SetTextAlign(dc, p.Unsigned(0)) != static_cast<UINT>(-1);
    case META_SELECTOBJECT: {
        HGDIOBJ object = needs(1) ? Slot(table, objects, p.Unsigned(0)) : nullptr;
        // An empty slot or one outside the table, as left by a create record that failed, makes
        // the select fail and leaves the current object selected.
        return object && SelectObject(dc, object) != nullptr;
    }
    case META_DELETEOBJECT: {
        HGDIOBJ object = needs(1) ? Slot(table, objects, p.Unsigned(0)) : nullptr;
        if (!object)
            return FALSE;
        // The slot is emptied first, so that EnumMetaFile's clean-up does not delete the object a
        // second time and the next create record can take the slot.
        table->objectHandle[p.Unsigned(0)] = nullptr;
        return DeleteObject(object);
    }
    case META_CREATEPENINDIRECT: {
        if (!needs(5))
            return FALSE;
        const LOGPEN pen{p.Unsigned(0), {p.Signed(1), p.Signed(2)}, p.Color(3)};
        return Store(table, objects, CreatePenIndirect(&pen));
    }
    case META_CREATEBRUSHINDIRECT: {
        if (!needs(4))
            return FALSE;
        const LOGBRUSH brush{p.Unsigned(0), p.Color(1), p.Signed(3)};
        return Store(table, objects, CreateBrushIndirect(&brush));
    }
    case META_CREATEFONTINDIRECT: {
        if (!needs(9))
            return FALSE;
        LOGFONTA font;
        font.lfHeight = p.Signed(0);
        font.lfWidth = p.Signed(1);
        font.lfEscapement = p.Signed(2);
        font.lfOrientation = p.Signed(3);
        font.lfWeight = p.Signed(4);
        font.lfItalic = p.Byte(10);
        font.lfUnderline = p.Byte(11);
        font.lfStrikeOut = p.Byte(12);
        font.lfCharSet = p.Byte(13);
        font.lfOutPrecision = p.Byte(14);
        font.lfClipPrecision = p.Byte(15);
        font.lfQuality = p.Byte(16);
        font.lfPitchAndFamily = p.Byte(17);
        // The name takes what the record holds after the 9 fixed words, at most LF_FACESIZE - 1
        // bytes; the last byte is left for the terminator that CreateFontIndirectA sets.
        const std::size_t faceBytes = std::min<std::size_t>((p.Count() - 9) * 2, LF_FACESIZE - 1);
        for (std::size_t i = 0; i < faceBytes; ++i)
            font.lfFaceName[i] = static_cast<char>(p.Byte(18 + i));
        return Store(table, objects, CreateFontIndirectA(&font));
    }
    case META_RECTANGLE:
        return needs(4) && Rectangle(dc, p.Signed(3), p.Signed(2), p.Signed(1), p.Signed(0));
    case META_ELLIPSE:
        return needs(4) && Ellipse(dc, p.Signed(3), p.Signed(2), p.Signed(1), p.Signed(0));
    case META_ROUNDRECT:
        return needs(6) &&
               RoundRect(dc, p.Signed(5), p.Signed(4), p.Signed(3), p.Signed(2), p.Signed(1), p.Signed(0));
    case META_POLYGON:
        return PlayPoints(dc, p, &Polygon);
    case META_POLYLINE:
        return PlayPoints(dc, p, &Polyline);
    case META_TEXTOUT: {
        if (!needs(1))
            return FALSE;
        const int length = p.Signed(0);
        // Two characters to a word, rounded up: a length of 3 takes 2 words, so y is parameter 3
        // and x is parameter 4. A negative length counts as 0 here, so that the conversion to
        // unsigned cannot make it huge, and is refused on the next line.
        const std::size_t textWords = (static_cast<std::size_t>(std::max(length, 0)) + 1) / 2;
        if (length < 0 || !needs(1 + textWords + 2))
            return FALSE;
        std::string text(static_cast<std::size_t>(length), '\0');
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char>(p.Byte(2 + i));
        return TextOutA(dc, p.Signed(2 + textWords), p.Signed(1 + textWords), text.data(), length);
    }
    default:
        return FALSE;
    }
}

namespace {
// Answers 1 even when the record failed, so that one bad or unknown record does not end the
// playing. PlayMetaFile therefore tells whether the records were walked to their end, not whether
// each was carried out.
int PlayOne(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM) {
    PlayMetaFileRecord(dc, table, record, static_cast<UINT>(objects));
    return 1;
}
} // namespace

BOOL PlayMetaFile(HDC dc, HMETAFILE metafile) {
    return IsLive(dc) && EnumMetaFile(dc, metafile, &PlayOne, 0);
}

// ---- Counts for the resource checks ----

namespace win_internal {

std::size_t LiveDeviceContexts() {
    return LiveContexts().size();
}
std::size_t LiveGdiObjects() {
    // Stock objects are not in this set, so the count goes back to where it was once the caller
    // has deleted what it created.
    return LiveObjects().size();
}
std::size_t LiveMetafiles() {
    return LiveMetafilesSet().size();
}

} // namespace win_internal
