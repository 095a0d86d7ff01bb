// Drawing: device contexts, pens, brushes and fonts, the mapping of logical to device coordinates,
// the screen's resolution, and Windows metafiles (recording, replay and their bits).
//
// A device context (HDC) is a DeviceContext: it keeps the attributes that drawing uses (mapping,
// colours, text alignment, the selected pen, brush and font) and does with every call what its
// kind does. A metafile context (CreateMetaFileA) records each call as a record of the standard
// 16-bit Windows metafile layout; a window's context (GetDC) draws nowhere, as there is no screen;
// a device of one's own derives from DeviceContext and overrides the calls it acts on:
//
//   class PrintingDevice : public DeviceContext {
//       BOOL Rectangle(int l, int t, int r, int b) override { ... Attributes().brush ... }
//   };
//   PrintingDevice device;            // its HDC is &device while it lives
//   PlayMetaFile(&device, metafile);  // every record becomes a call on the device
//
// Metafile bits: a header of 9 words (type 1, header size 9, version 0x0300, the size in words, the
// number of object slots, the largest record in words, 0), then records of a size in words (32
// bits), a function number (16 bits) and the parameter words, and last the end record (size 3,
// function 0); everything little endian. Parameters stand in reverse order of the call's
// arguments (y before x, bottom before top), as in the standard layout.
#pragma once

#include "win/windef.h"

#include <cstddef>
#include <vector>

#pragma GCC visibility push(default)

// Mapping modes.
constexpr int MM_TEXT = 1;
constexpr int MM_LOMETRIC = 2;
constexpr int MM_HIMETRIC = 3;
constexpr int MM_LOENGLISH = 4;
constexpr int MM_HIENGLISH = 5;
constexpr int MM_TWIPS = 6;
constexpr int MM_ISOTROPIC = 7;
constexpr int MM_ANISOTROPIC = 8;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Text alignment: one horizontal and one vertical flag.
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;

// Pen and brush styles.
constexpr UINT PS_SOLID = 0;
constexpr UINT PS_DASH = 1;
constexpr UINT PS_DOT = 2;
constexpr UINT PS_NULL = 5;
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;

// Font weights and the length of a face name, its terminating zero included.
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
constexpr int LF_FACESIZE = 32;

// Device capabilities.
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

// Record functions of the metafile layout.
constexpr WORD META_EOF = 0x0000;
constexpr WORD META_SETBKMODE = 0x0102;
constexpr WORD META_SETMAPMODE = 0x0103;
constexpr WORD META_SELECTOBJECT = 0x012D;
constexpr WORD META_SETTEXTALIGN = 0x012E;
constexpr WORD META_DELETEOBJECT = 0x01F0;
constexpr WORD META_SETBKCOLOR = 0x0201;
constexpr WORD META_SETTEXTCOLOR = 0x0209;
constexpr WORD META_SETWINDOWORG = 0x020B;
constexpr WORD META_SETWINDOWEXT = 0x020C;
constexpr WORD META_SETVIEWPORTORG = 0x020D;
constexpr WORD META_SETVIEWPORTEXT = 0x020E;
constexpr WORD META_CREATEPENINDIRECT = 0x02FA;
constexpr WORD META_CREATEFONTINDIRECT = 0x02FB;
constexpr WORD META_CREATEBRUSHINDIRECT = 0x02FC;
constexpr WORD META_POLYGON = 0x0324;
constexpr WORD META_POLYLINE = 0x0325;
constexpr WORD META_ELLIPSE = 0x0418;
constexpr WORD META_RECTANGLE = 0x041B;
constexpr WORD META_TEXTOUT = 0x0521;
constexpr WORD META_ROUNDRECT = 0x061C;

struct LOGPEN {
    UINT lopnStyle = PS_SOLID;
    POINT lopnWidth; // x: the width in logical units; 0 draws one pixel wide
    COLORREF lopnColor = 0;
};

struct LOGBRUSH {
    UINT lbStyle = BS_SOLID;
    COLORREF lbColor = 0;
    LONG lbHatch = 0;
};

struct LOGFONTA {
    LONG lfHeight = 0; // logical units; negative: the characters' height, positive: the cell's
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = FW_NORMAL;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};
using LOGFONT = LOGFONTA;

// Pens, brushes and fonts.
class GdiObject;
using HGDIOBJ = GdiObject*;
using HPEN = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HFONT = HGDIOBJ;

// A metafile held in memory.
class MetaFile;
using HMETAFILE = MetaFile*;

// What a context draws with: mapping, colours, text alignment and the selected objects.
struct DcAttributes {
    int mapMode = MM_TEXT;
    POINT windowOrg;
    SIZE windowExt{1, 1};
    POINT viewportOrg;
    SIZE viewportExt{1, 1};
    int bkMode = OPAQUE;
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF textColor = RGB(0, 0, 0);
    UINT textAlign = TA_LEFT | TA_TOP;
    LOGPEN pen;
    LOGBRUSH brush{BS_SOLID, RGB(255, 255, 255), 0};
    LOGFONTA font;
};

class DeviceContext {
public:
    // The context is a live HDC from construction to destruction.
    DeviceContext();
    virtual ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    const DcAttributes& Attributes() const { return m_attributes; }

    // The calls, after the free functions below have checked the handle. Each attribute setter
    // stores the value as given and gives the previous one (TRUE for the origins and extents);
    // the drawing calls draw nothing here and give TRUE.
    virtual int SetMapMode(int mode);
    virtual BOOL SetWindowOrg(int x, int y);
    virtual BOOL SetWindowExt(int x, int y);
    virtual BOOL SetViewportOrg(int x, int y);
    virtual BOOL SetViewportExt(int x, int y);
    virtual int SetBkMode(int mode);
    virtual COLORREF SetBkColor(COLORREF color);
    virtual COLORREF SetTextColor(COLORREF color);
    virtual UINT SetTextAlign(UINT align);
    // Takes the object's attributes; gives the object of its kind selected before.
    virtual HGDIOBJ SelectObject(HGDIOBJ object);
    // The object is being deleted.
    virtual void ObjectDeleted(HGDIOBJ) {}
    virtual BOOL Rectangle(int left, int top, int right, int bottom);
    virtual BOOL RoundRect(int left, int top, int right, int bottom, int width, int height);
    virtual BOOL Ellipse(int left, int top, int right, int bottom);
    virtual BOOL Polygon(const POINT* points, int count);
    virtual BOOL Polyline(const POINT* points, int count);
    virtual BOOL TextOut(int x, int y, const char* text, int length);

    // Logical to device coordinates by the mapping, rounded to the nearest whole number (the
    // resolution of the fixed mapping modes is the screen's).
    POINT LogicalToDevice(int x, int y) const;
    // The device extent of a logical one (signs kept).
    double DeviceScaleX() const;
    double DeviceScaleY() const;

private:
    DcAttributes m_attributes;
    HGDIOBJ m_selected[3] = {}; // pen, brush, font
};
using HDC = DeviceContext*;

// Attributes.
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* previous);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* previous);
BOOL GetWindowExtEx(HDC dc, SIZE* extent);
BOOL GetViewportExtEx(HDC dc, SIZE* extent);
int SetBkMode(HDC dc, int mode);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF SetTextColor(HDC dc, COLORREF color);
UINT SetTextAlign(HDC dc, UINT align);
// LOGPIXELSX and LOGPIXELSY: the screen resolution in pixels per logical inch, for every context.
int GetDeviceCaps(HDC dc, int index);

// The screen's resolution: VHY_SCREEN_DPI from the environment (a whole number from 1 to 10000),
// else 96. A program may set it (0: back to the environment's).
int ScreenResolution();
void SetScreenResolution(int dpi);

// A window's context: it draws nowhere. The window is not looked at. Give it back with ReleaseDC.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

// Objects. A deleted object is deleted from every metafile that uses it (a META_DELETEOBJECT
// record); stock objects are never deleted.
HPEN CreatePen(UINT style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
HFONT CreateFontIndirectA(const LOGFONTA* font);
HGDIOBJ GetStockObject(int which);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);

// Drawing, in logical coordinates: rectangles and ellipses from their bounding rectangle, filled
// with the brush and outlined with the pen; polylines with the pen only; text with the font and
// the text colour, placed by the text alignment.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL TextOutA(HDC dc, int x, int y, const char* text, int length);
inline BOOL TextOut(HDC dc, int x, int y, const char* text, int length) {
    return TextOutA(dc, x, y, text, length);
}

// ---- Metafiles ----

// One record as the replay hands it over: its size in words (the whole record), its function
// and its parameter words (rdSize - 3 of them; rdParm names the first). Records are handed over in
// storage of their own, suitably aligned.
struct METARECORD {
    DWORD rdSize;
    WORD rdFunction;
    WORD rdParm[1];
};

// The objects a replay creates, by the slot numbers of the metafile's records.
struct HANDLETABLE {
    std::vector<HGDIOBJ> objectHandle;
};

// The clipboard's metafile picture: the mapping mode, the picture's size (for the fixed modes
// and the scalable ones, in hundredths of a millimetre) and the metafile.
struct METAFILEPICT {
    LONG mm = MM_ANISOTROPIC;
    LONG xExt = 0;
    LONG yExt = 0;
    HMETAFILE hMF = nullptr;
};

// A context that records into a new memory metafile; only a null file name (memory) is taken.
HDC CreateMetaFileA(const char* fileName);
// Ends the recording: the context is gone, the metafile is there (null when it fails).
HMETAFILE CloseMetaFile(HDC dc);
BOOL DeleteMetaFile(HMETAFILE metafile);
// The metafile's bits: with no buffer their size in bytes; else the number of bytes copied into
// the buffer, 0 when they do not fit.
UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT size, void* buffer);
// A metafile of the bits (copied). Only the header is checked here (type, header size, version,
// a size that holds it); damaged records show when the metafile is replayed.
HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* bits);

// Calls the function for every record, in order, until it gives 0. FALSE when it gave 0, or when a
// record runs past the end of the bits, is shorter than 3 words or the end record is missing.
// Objects the records created are deleted at the end.
using MFENUMPROC = int (*)(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM data);
BOOL EnumMetaFile(HDC dc, HMETAFILE metafile, MFENUMPROC callback, LPARAM data);
// Carries out one record on the context: the call it stands for, with the objects of the table
// for the slot numbers. FALSE for a record of another function, too short for its parameters, or
// naming a slot with no object.
BOOL PlayMetaFileRecord(HDC dc, HANDLETABLE* table, const METARECORD* record, UINT objects);
// Every record of the metafile on the context.
BOOL PlayMetaFile(HDC dc, HMETAFILE metafile);

#pragma GCC visibility pop
