// Metafiles: every call a metafile context records, as the standard record it becomes, and its
// replay onto a context of another kind and onto a new recording; the header, the object slots,
// damaged bits, and the mapping of logical coordinates.
#include "win/gdi.h"
#include "win/sysresources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Words = std::vector<WORD>;

// Asks for the size with a null buffer, then copies into a buffer of exactly that size. The second
// call must report the same count, so a wrong size shows up here and not in some later comparison.
std::vector<BYTE> BitsOf(HMETAFILE metafile) {
    std::vector<BYTE> bits(GetMetaFileBitsEx(metafile, 0, nullptr));
    EXPECT_EQ(GetMetaFileBitsEx(metafile, static_cast<UINT>(bits.size()), bits.data()), bits.size());
    return bits;
}

// Words are stored low byte first: the bytes 0x40 0x01 give 0x0140. Reading past the end throws
// from at(), so a record that claims too much ends the test instead of reading foreign memory.
WORD WordAt(const std::vector<BYTE>& bits, std::size_t offset) {
    return static_cast<WORD>(bits.at(offset) | (bits.at(offset + 1) << 8));
}

// The records after the header, each as its function followed by its parameter words, up to and
// including the end record.
std::vector<Words> RecordsOf(const std::vector<BYTE>& bits) {
    std::vector<Words> records;
    // Records begin after the nine header words, 18 bytes in. Six more bytes must be there,
    // because size and function are read before the length of the record is known.
    for (std::size_t offset = 18; offset + 6 <= bits.size();) {
        // The size is a double word, low half first, and counts words, including the three for
        // size and function. A rectangle has size 7: its parameters are words 3 to 6, at bytes 6
        // to 12 of the record, and the next record starts 14 bytes on.
        const DWORD size = WordAt(bits, offset) | (static_cast<DWORD>(WordAt(bits, offset + 2)) << 16);
        Words record{WordAt(bits, offset + 4)};
        for (DWORD i = 3; i < size; ++i)
            record.push_back(WordAt(bits, offset + 2 * i));
        records.push_back(record);
        offset += 2 * size;
        if (record[0] == META_EOF)
            break;
    }
    return records;
}

// Drops the run of deletions directly before the last record and keeps that record itself. Select,
// delete 0, delete 1, end becomes select, end. Deletions earlier in the list stay, so their place
// is still compared.
std::vector<Words> WithoutFinalDeletions(std::vector<Words> records) {
    while (records.size() >= 2 && records[records.size() - 2][0] == META_DELETEOBJECT)
        records.erase(records.end() - 2);
    return records;
}

// Records what it is asked to do, one line per call.
class LoggingContext : public DeviceContext {
public:
    std::vector<std::string> log;

    // The base class call is an argument of Log, so the context has already changed when the line
    // is written. The caller gets the base class's result, so the setter still behaves as in a
    // plain context.
    int SetMapMode(int mode) override { return Log("SetMapMode", {mode}, DeviceContext::SetMapMode(mode)); }
    BOOL SetWindowOrg(int x, int y) override {
        return Log("SetWindowOrg", {x, y}, DeviceContext::SetWindowOrg(x, y));
    }
    BOOL SetWindowExt(int x, int y) override {
        return Log("SetWindowExt", {x, y}, DeviceContext::SetWindowExt(x, y));
    }
    BOOL SetViewportOrg(int x, int y) override {
        return Log("SetViewportOrg", {x, y}, DeviceContext::SetViewportOrg(x, y));
    }
    BOOL SetViewportExt(int x, int y) override {
        return Log("SetViewportExt", {x, y}, DeviceContext::SetViewportExt(x, y));
    }
    int SetBkMode(int mode) override { return Log("SetBkMode", {mode}, DeviceContext::SetBkMode(mode)); }
    COLORREF SetBkColor(COLORREF c) override {
        return Log("SetBkColor", {static_cast<int>(c)}, DeviceContext::SetBkColor(c));
    }
    COLORREF SetTextColor(COLORREF c) override {
        return Log("SetTextColor", {static_cast<int>(c)}, DeviceContext::SetTextColor(c));
    }
    UINT SetTextAlign(UINT a) override {
        return Log("SetTextAlign", {static_cast<int>(a)}, DeviceContext::SetTextAlign(a));
    }
    // Handles differ from one replay to the next, so the line describes what is in force after the
    // call: pen, brush and font, including the two that this call left alone. The base class
    // therefore has to run first.
    HGDIOBJ SelectObject(HGDIOBJ object) override {
        HGDIOBJ previous = DeviceContext::SelectObject(object);
        const DcAttributes& a = Attributes();
        log.push_back("Select pen " + std::to_string(a.pen.lopnStyle) + "/" +
                      std::to_string(a.pen.lopnWidth.x) + "/" + std::to_string(a.pen.lopnColor) + " brush " +
                      std::to_string(a.brush.lbStyle) + "/" + std::to_string(a.brush.lbColor) + " font " +
                      std::to_string(a.font.lfHeight) + "/" + std::to_string(a.font.lfWeight) + "/" +
                      a.font.lfFaceName);
        return previous;
    }
    // The drawing calls are logged only and never reach the base class. TRUE tells the caller that
    // the drawing worked.
    BOOL Rectangle(int l, int t, int r, int b) override { return Log("Rectangle", {l, t, r, b}, TRUE); }
    BOOL RoundRect(int l, int t, int r, int b, int w, int h) override {
        return Log("RoundRect", {l, t, r, b, w, h}, TRUE);
    }
    BOOL Ellipse(int l, int t, int r, int b) override { return Log("Ellipse", {l, t, r, b}, TRUE); }
    BOOL Polygon(const POINT* p, int n) override { return LogPoints("Polygon", p, n); }
    BOOL Polyline(const POINT* p, int n) override { return LogPoints("Polyline", p, n); }
    // The text is taken by its length, so it needs no terminating zero.
    BOOL TextOut(int x, int y, const char* text, int length) override {
        return Log("TextOut " + std::string(text, static_cast<std::size_t>(length)), {x, y}, TRUE);
    }

private:
    // Hands the result through unchanged, and as a template does so for the differing return types
    // of the overrides.
    template <class R>
    R Log(const std::string& call, std::vector<int> args, R result) {
        std::string line = call;
        for (int arg : args)
            line += " " + std::to_string(arg);
        log.push_back(line);
        return result;
    }
    // Flattens the points into x y pairs, so (1, 2) and (30, -4) are logged as "Polyline 1 2 30
    // -4".
    BOOL LogPoints(const std::string& call, const POINT* points, int count) {
        std::vector<int> args;
        for (int i = 0; i < count; ++i) {
            args.push_back(points[i].x);
            args.push_back(points[i].y);
        }
        return Log(call, args, TRUE);
    }
};

// One kind of call: what it records and what its replay asks of a context.
struct RecordCase {
    // Also becomes part of the test's name, so it must still differ from the other cases once
    // spaces and punctuation have turned into underscores.
    std::string name;
    std::function<void(HDC)> call;
    std::vector<Words> records; // before the end record
    // The expected log of a LoggingContext, in order. A deletion writes no line there, so it does
    // not appear here.
    std::vector<std::string> replay;
};

// The negative height shows whether the sign survives, and the italic flag and character set are
// not zero, so that their bytes can be told apart in the record.
LOGFONTA SmallFont() {
    LOGFONTA font;
    font.lfHeight = -24;
    font.lfWeight = FW_BOLD;
    font.lfItalic = 1;
    font.lfCharSet = 2;
    std::snprintf(font.lfFaceName, LF_FACESIZE, "%s", "Arial");
    return font;
}

std::vector<RecordCase> RecordCases() {
    // Holds a negative value and one above 255, so a lost sign or a dropped high byte would change
    // the record.
    const POINT triangle[] = {{1, 2}, {30, -4}, {5, 600}};
    // Fields of one byte share a word, the earlier one in the low half: italic 1 gives 0x0001,
    // while the character set 2 is the second of its pair and gives 0x0200. The name is packed the
    // same way, two characters to a word.
    Words fontRecord = {META_CREATEFONTINDIRECT, static_cast<WORD>(-24), 0,  0, 0, 700, 0x0001, 0x0200, 0, 0,
                        'A' | ('r' << 8),        'i' | ('a' << 8),       'l'};
    // One word for the function, nine for the fields before the name and 16 for the name's 32
    // bytes. The record carries the name at full length, so the words after "Arial" are expected
    // as zeros.
    fontRecord.resize(1 + 9 + 16, 0);
    // Rectangle(1, 2, 3, 4) is stored with its parameters reversed, as 4, 3, 2, 1, whereas a
    // polygon gives its count and then the points in order. A colour takes two words, low one
    // first: RGB(1, 2, 3) is 0x00030201, stored as 0x0201, 0x0003 and logged in decimal as 197121.
    return {
        {"map mode",
         [](HDC dc) { SetMapMode(dc, MM_ANISOTROPIC); },
         {{META_SETMAPMODE, 8}},
         {"SetMapMode 8"}},
        {"window origin",
         [](HDC dc) { SetWindowOrgEx(dc, 10, -20, nullptr); },
         {{META_SETWINDOWORG, static_cast<WORD>(-20), 10}},
         {"SetWindowOrg 10 -20"}},
        {"window extent",
         [](HDC dc) { SetWindowExtEx(dc, 300, 200, nullptr); },
         {{META_SETWINDOWEXT, 200, 300}},
         {"SetWindowExt 300 200"}},
        {"viewport origin",
         [](HDC dc) { SetViewportOrgEx(dc, 7, 8, nullptr); },
         {{META_SETVIEWPORTORG, 8, 7}},
         {"SetViewportOrg 7 8"}},
        {"viewport extent",
         [](HDC dc) { SetViewportExtEx(dc, 96, -64, nullptr); },
         {{META_SETVIEWPORTEXT, static_cast<WORD>(-64), 96}},
         {"SetViewportExt 96 -64"}},
        {"background mode",
         [](HDC dc) { SetBkMode(dc, TRANSPARENT); },
         {{META_SETBKMODE, 1}},
         {"SetBkMode 1"}},
        {"background colour",
         [](HDC dc) { SetBkColor(dc, RGB(1, 2, 3)); },
         {{META_SETBKCOLOR, 0x0201, 0x0003}},
         {"SetBkColor 197121"}},
        {"text colour",
         [](HDC dc) { SetTextColor(dc, RGB(255, 0, 128)); },
         {{META_SETTEXTCOLOR, 0x00FF, 0x0080}},
         {"SetTextColor 8388863"}},
        {"text alignment",
         [](HDC dc) { SetTextAlign(dc, TA_CENTER | TA_BOTTOM); },
         {{META_SETTEXTALIGN, 14}},
         {"SetTextAlign 14"}},
        {"rectangle",
         [](HDC dc) { Rectangle(dc, 1, 2, 3, 4); },
         {{META_RECTANGLE, 4, 3, 2, 1}},
         {"Rectangle 1 2 3 4"}},
        {"rounded rectangle",
         [](HDC dc) { RoundRect(dc, 1, 2, 3, 4, 5, 6); },
         {{META_ROUNDRECT, 6, 5, 4, 3, 2, 1}},
         {"RoundRect 1 2 3 4 5 6"}},
        {"ellipse",
         [](HDC dc) { Ellipse(dc, -1, 2, 3, 4); },
         {{META_ELLIPSE, 4, 3, 2, static_cast<WORD>(-1)}},
         {"Ellipse -1 2 3 4"}},
        {"polygon",
         [triangle](HDC dc) { Polygon(dc, triangle, 3); },
         {{META_POLYGON, 3, 1, 2, 30, static_cast<WORD>(-4), 5, 600}},
         {"Polygon 1 2 30 -4 5 600"}},
        {"polyline",
         [triangle](HDC dc) { Polyline(dc, triangle, 2); },
         {{META_POLYLINE, 2, 1, 2, 30, static_cast<WORD>(-4)}},
         {"Polyline 1 2 30 -4"}},
        {"text of odd length",
         [](HDC dc) { TextOut(dc, 5, 6, "abc", 3); },
         {{META_TEXTOUT, 3, 'a' | ('b' << 8), 'c', 6, 5}},
         {"TextOut abc 5 6"}},
        {"pen, created on first selection",
         [](HDC dc) {
             // Making the pen records nothing. The first selection writes the creation and gives
             // the pen slot 0; the second finds it there and writes only a selection. Blue is
             // 0x00FF0000, hence the words 0x0000, 0x00FF and the 16711680 in the log.
             HPEN pen = CreatePen(PS_DASH, 4, RGB(0, 0, 255));
             SelectObject(dc, pen);
             SelectObject(dc, pen);
         },
         {{META_CREATEPENINDIRECT, 1, 4, 0, 0x0000, 0x00FF}, {META_SELECTOBJECT, 0}, {META_SELECTOBJECT, 0}},
         {"Select pen 1/4/16711680 brush 0/16777215 font 16/700/System",
          "Select pen 1/4/16711680 brush 0/16777215 font 16/700/System"}},
        {"brush",
         [](HDC dc) { SelectObject(dc, CreateSolidBrush(RGB(10, 20, 30))); },
         {{META_CREATEBRUSHINDIRECT, 0, 0x140A, 0x001E, 0}, {META_SELECTOBJECT, 0}},
         {"Select pen 0/0/0 brush 0/1971210 font 16/700/System"}},
        {"font",
         [](HDC dc) {
             const LOGFONTA font = SmallFont();
             SelectObject(dc, CreateFontIndirectA(&font));
         },
         {fontRecord, {META_SELECTOBJECT, 0}},
         {"Select pen 0/0/0 brush 0/16777215 font -24/700/Arial"}},
        {"deleted object",
         [](HDC dc) {
             // The stock brush gets a creation record like any other object, and takes slot 1
             // because slot 0 is still in use when it is selected. Selecting it also releases the
             // first brush from the context, so that brush can then be deleted, which is recorded
             // as the deletion of slot 0.
             HGDIOBJ brush = CreateSolidBrush(RGB(0, 0, 0));
             SelectObject(dc, brush);
             SelectObject(dc, GetStockObject(WHITE_BRUSH));
             DeleteObject(brush);
         },
         {{META_CREATEBRUSHINDIRECT, 0, 0, 0, 0},
          {META_SELECTOBJECT, 0},
          {META_CREATEBRUSHINDIRECT, 0, 0xFFFF, 0x00FF, 0},
          {META_SELECTOBJECT, 1},
          {META_DELETEOBJECT, 0}},
         {"Select pen 0/0/0 brush 0/0 font 16/700/System",
          "Select pen 0/0/0 brush 0/16777215 font 16/700/System"}},
    };
}

// GoogleTest calls this to show the parameter in its messages. It is found by argument-dependent
// lookup, so it must stay in the same namespace as RecordCase.
void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.name;
}

class RecordKinds : public ::testing::TestWithParam<RecordCase> {};

// Takes one case through the whole trip: record it, compare the bits, replay them onto a logging
// context and into a second recording, and finally check that the resource counts are back where
// they were.
TEST_P(RecordKinds, RecordAsTheStandardRecordAndReplayAsTheCall) {
    const RecordCase& c = GetParam();
    // Taken before the first recording exists. Apart from gdiObjects, the counts must be back at
    // this level once both metafiles are deleted.
    const SystemResourceCounts before = CurrentSystemResources();
    HDC recording = CreateMetaFileA(nullptr);
    ASSERT_NE(recording, nullptr);
    c.call(recording);
    HMETAFILE metafile = CloseMetaFile(recording);
    ASSERT_NE(metafile, nullptr);
    const std::vector<BYTE> bits = BitsOf(metafile);

    std::vector<Words> expected = c.records;
    // The cases leave out the end record, which closes each recording, so it is added here once
    // for them all.
    expected.push_back({META_EOF});
    EXPECT_THAT(RecordsOf(bits), ElementsAreArray(expected));

    {
        // The context lives in a block of its own so that it is gone before the resources are
        // counted again.
        LoggingContext replay;
        EXPECT_TRUE(PlayMetaFile(&replay, metafile));
        EXPECT_THAT(replay.log, ElementsAreArray(c.replay));
    }

    // Played into a new recording, the records come out the same, up to the deletions of the
    // objects the replay still held at its end.
    HDC copy = CreateMetaFileA(nullptr);
    ASSERT_TRUE(PlayMetaFile(copy, metafile));
    HMETAFILE copied = CloseMetaFile(copy);
    // Both sides are trimmed because an original can end in a deletion too: the "deleted object"
    // case ends with the deletion of slot 0, and its copy has one more for slot 1, which the
    // replay still held.
    EXPECT_THAT(WithoutFinalDeletions(RecordsOf(BitsOf(copied))),
                ElementsAreArray(WithoutFinalDeletions(RecordsOf(bits))));

    // Both metafiles must be deleted before the counts are read, or they would show up as a
    // difference.
    DeleteMetaFile(copied);
    DeleteMetaFile(metafile);
    // What the case made and did not delete (pens, brushes, fonts) is its own.
    SystemResourceCounts after = CurrentSystemResources();
    after.gdiObjects = before.gdiObjects;
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Metafile, RecordKinds, ::testing::ValuesIn(RecordCases()),
                         [](const ::testing::TestParamInfo<RecordCase>& info) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores, so "map
                             // mode" becomes "map_mode". The cast matters because isalnum is
                             // undefined for negative char values.
                             for (char ch : info.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

TEST(Metafile, HeaderGivesTypeSizeObjectsAndLargestRecord) {
    HDC dc = CreateMetaFileA(nullptr);
    HGDIOBJ first = CreateSolidBrush(RGB(1, 1, 1));
    HGDIOBJ second = CreateSolidBrush(RGB(2, 2, 2));
    SelectObject(dc, first);
    SelectObject(dc, second);
    // The second brush has replaced the first in the context by now, so the first can go, and its
    // slot is free before the third brush is selected.
    DeleteObject(first);
    HGDIOBJ third = CreateSolidBrush(RGB(3, 3, 3));
    SelectObject(dc, third); // takes the freed slot 0
    const POINT points[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    Polyline(dc, points, 4); // the largest record: 3 + 1 + 8 words
    HMETAFILE metafile = CloseMetaFile(dc);
    const std::vector<BYTE> bits = BitsOf(metafile);

    EXPECT_EQ(WordAt(bits, 0), 1);      // in memory
    EXPECT_EQ(WordAt(bits, 2), 9);      // header words
    EXPECT_EQ(WordAt(bits, 4), 0x0300); // version
    // The size counts words of the whole metafile, low half first. Here that is 9 for the header,
    // 3 creations of 7, 3 selections of 4, a deletion of 4, the polyline of 12 and the end record
    // of 3: 61 words, or 122 bytes.
    EXPECT_EQ(WordAt(bits, 6) | (WordAt(bits, 8) << 16), bits.size() / 2);
    EXPECT_EQ(WordAt(bits, 10), 2); // two slots at most
    EXPECT_EQ(WordAt(bits, 12) | (WordAt(bits, 14) << 16), 12);
    EXPECT_EQ(WordAt(bits, 16), 0);
    const std::vector<Words> records = RecordsOf(bits);
    // In order: create and select slot 0, create and select slot 1, delete slot 0, create and
    // select slot 0 again, the polyline, the end. The indexes below rely on this order.
    ASSERT_EQ(records.size(), 9u);
    EXPECT_THAT(records[4], ElementsAre(META_DELETEOBJECT, 0));
    EXPECT_THAT(records[6], ElementsAre(META_SELECTOBJECT, 0));
    EXPECT_THAT(records.back(), ElementsAre(META_EOF));
    // The end record is three words: size 3, function 0.
    EXPECT_EQ(WordAt(bits, bits.size() - 6), 3);
    DeleteObject(second);
    DeleteObject(third);
    DeleteMetaFile(metafile);
}

// Bits of a header and the given record words (size, function, parameters...).
std::vector<BYTE> BitsWith(const Words& records, WORD objects = 0) {
    // The size of the largest record is left at zero, although
    // HeaderGivesTypeSizeObjectsAndLargestRecord shows that a recording fills it in.
    Words words = {1, 9, 0x0300, 0, 0, objects, 0, 0, 0};
    words.insert(words.end(), records.begin(), records.end());
    // Only the low half of the size is filled in, which is enough up to 65535 words. It is set
    // after the records are added because it counts them as well.
    words[3] = static_cast<WORD>(words.size());
    std::vector<BYTE> bits;
    for (WORD w : words) {
        // Low byte first, the reverse of WordAt.
        bits.push_back(static_cast<BYTE>(w & 0xFF));
        bits.push_back(static_cast<BYTE>(w >> 8));
    }
    return bits;
}

// Receives the address of the caller's counter through data. The result of 1 lets the enumeration
// go on to the next record.
int Count(HDC, HANDLETABLE*, METARECORD*, int, LPARAM data) {
    ++*reinterpret_cast<int*>(data);
    return 1;
}

// Each case gives the result of the enumeration and how many records reach the callback. Records
// before the damage are still delivered, the damaged one is not, and the end record is not
// counted: the complete case has two records but one call.
TEST(Metafile, DamagedRecordsFailTheReplay) {
    struct Case {
        const char* name;
        Words records;
        BOOL result;
        int calls;
    };
    const Case cases[] = {
        {"complete", {4, 0, META_SETMAPMODE, 8, 3, 0, 0}, TRUE, 1},
        {"record past the end", {4, 0, META_SETMAPMODE, 8, 40, 0, META_RECTANGLE, 0, 0, 0, 0}, FALSE, 1},
        {"record shorter than three words", {2, 0, META_SETMAPMODE, 3, 0, 0}, FALSE, 0},
        {"no end record", {4, 0, META_SETMAPMODE, 8}, FALSE, 1},
    };
    for (const Case& c : cases) {
        const std::vector<BYTE> bits = BitsWith(c.records);
        HMETAFILE metafile = SetMetaFileBitsEx(static_cast<UINT>(bits.size()), bits.data());
        // The bits are accepted even with damaged records, so the damage comes to light only when
        // the records are walked.
        ASSERT_NE(metafile, nullptr) << c.name;
        int calls = 0;
        EXPECT_EQ(EnumMetaFile(nullptr, metafile, &Count, reinterpret_cast<LPARAM>(&calls)), c.result)
            << c.name;
        EXPECT_EQ(calls, c.calls) << c.name;
        DeleteMetaFile(metafile);
    }
}

TEST(Metafile, BitsWithABadHeaderAreRefused) {
    std::vector<BYTE> bits = BitsWith({3, 0, 0});
    // One byte less than the 18 of a header.
    EXPECT_EQ(SetMetaFileBitsEx(17, bits.data()), nullptr);
    // The offsets are the low bytes of the type, the header size and the version. Each is spoilt
    // alone in a fresh copy, so each check has to refuse the bits by itself.
    for (std::size_t offset : {0, 2, 4}) {
        std::vector<BYTE> bad = bits;
        bad[offset] = 0x77;
        EXPECT_EQ(SetMetaFileBitsEx(static_cast<UINT>(bad.size()), bad.data()), nullptr) << offset;
    }
}

TEST(Metafile, RecordsThatNameNoObjectOrLackParametersAreNotPlayed) {
    LoggingContext dc;
    // The sizes are all sound here, so the walk can step over each unusable record to the next
    // one. The header announces one object, so slot 0 lies inside the table but holds nothing.
    const std::vector<BYTE> bits = BitsWith({4, 0, META_SELECTOBJECT,
                                             0, // slot 0 is empty
                                             4, 0, META_RECTANGLE,
                                             1, // three words short
                                             5, 0, META_POLYGON,
                                             2, 0, // two points announced, none given
                                             4, 0, 0x0999,
                                             0, // a function not known here
                                             7, 0, META_RECTANGLE,
                                             4, 3, 2,
                                             1, 3, 0,
                                             0},
                                            1);
    HMETAFILE metafile = SetMetaFileBitsEx(static_cast<UINT>(bits.size()), bits.data());
    // Skipped records do not fail the replay, unlike the broken sizes in
    // DamagedRecordsFailTheReplay, and the good rectangle after them is still drawn.
    EXPECT_TRUE(PlayMetaFile(&dc, metafile));
    EXPECT_THAT(dc.log, ElementsAre("Rectangle 1 2 3 4"));
    DeleteMetaFile(metafile);
}

TEST(Metafile, BitsAreCopiedOnlyIntoABufferThatHoldsThem) {
    HDC dc = CreateMetaFileA(nullptr);
    Rectangle(dc, 0, 0, 1, 1);
    HMETAFILE metafile = CloseMetaFile(dc);
    const UINT size = GetMetaFileBitsEx(metafile, 0, nullptr);
    // Nine header words, seven for the rectangle and three for the end record make 19 words, or 38
    // bytes.
    EXPECT_EQ(size, (9u + 7u + 3u) * 2);
    std::vector<BYTE> buffer(size);
    // A buffer one byte short gets a result of zero and not a count of partly copied bits.
    EXPECT_EQ(GetMetaFileBitsEx(metafile, size - 1, buffer.data()), 0u);
    EXPECT_EQ(GetMetaFileBitsEx(metafile, size, buffer.data()), size);
    DeleteMetaFile(metafile);
    // The handle is no longer known after the first deletion: deleting it again reports failure,
    // and asking for its size gives zero.
    EXPECT_FALSE(DeleteMetaFile(metafile));
    EXPECT_EQ(GetMetaFileBitsEx(metafile, 0, nullptr), 0u);
}

TEST(Metafile, OnlyMemoryMetafilesAreRecorded) {
    EXPECT_EQ(CreateMetaFileA("picture.wmf"), nullptr);
    HDC window = GetDC(nullptr);
    // Refusing the screen's context must also leave it usable, so the release that follows still
    // has to succeed.
    EXPECT_EQ(CloseMetaFile(window), nullptr); // not a recording
    EXPECT_EQ(ReleaseDC(nullptr, window), 1);
}

TEST(Metafile, FaultsFailTheChosenCall) {
    const SystemResourceCounts before = CurrentSystemResources();
    FailResourceCall(ResourceCall::CreateMetaFile);
    EXPECT_EQ(CreateMetaFileA(nullptr), nullptr);
    // The count picks which call fails: the first close goes through and the second one fails.
    FailResourceCall(ResourceCall::CloseMetaFile, 2);
    HMETAFILE first = CloseMetaFile(CreateMetaFileA(nullptr));
    EXPECT_NE(first, nullptr);
    // A failed close gives no metafile to delete, so it must dispose of the recording itself.
    // Otherwise the counts at the end of the test would differ.
    EXPECT_EQ(CloseMetaFile(CreateMetaFileA(nullptr)), nullptr);
    FailResourceCall(ResourceCall::MetaFileBitsSize);
    // A fault is used up by the call it fails, so the same question asked again gets its answer.
    EXPECT_EQ(GetMetaFileBitsEx(first, 0, nullptr), 0u);
    EXPECT_NE(GetMetaFileBitsEx(first, 0, nullptr), 0u);
    DeleteMetaFile(first);
    EXPECT_EQ(CurrentSystemResources(), before);
}

TEST(Mapping, LogicalPointsReachTheDeviceByTheMappingMode) {
    // At 100 dots per inch a unit of MM_LOENGLISH, a hundredth of an inch, is one pixel, and 2540
    // units of MM_HIMETRIC are 100 pixels, so the expected values come out whole.
    SetScreenResolution(100);
    struct Case {
        int mode;
        POINT windowOrg, viewportOrg;
        SIZE windowExt, viewportExt;
        POINT logical, device;
    };
    // Text mode ignores the extents: 30 - 10 + 1 = 21. Anisotropic scales each axis by itself: 150
    // * 320 / 1000 = 48 and 75 * 80 / 500 = 12. Isotropic uses the smaller scale, 0.16, for both,
    // so x becomes 24. In the metric and English modes y points up: 200 - 50 = 150.
    const Case cases[] = {
        {MM_TEXT, {10, 20}, {1, 1}, {5, 5}, {9, 9}, {30, 40}, {21, 21}},
        {MM_ANISOTROPIC, {0, 0}, {0, 0}, {1000, 500}, {320, 80}, {150, 75}, {48, 12}},
        {MM_ISOTROPIC, {0, 0}, {0, 0}, {1000, 500}, {320, 80}, {150, 75}, {24, 12}},
        {MM_LOENGLISH, {0, 0}, {0, 200}, {1, 1}, {1, 1}, {100, 50}, {100, 150}},
        {MM_HIMETRIC, {0, 0}, {0, 0}, {1, 1}, {1, 1}, {2540, -254}, {100, 10}},
    };
    for (const Case& c : cases) {
        DeviceContext dc;
        // The mode comes first because it decides whether the extents set below count at all.
        SetMapMode(&dc, c.mode);
        SetWindowOrgEx(&dc, c.windowOrg.x, c.windowOrg.y, nullptr);
        SetViewportOrgEx(&dc, c.viewportOrg.x, c.viewportOrg.y, nullptr);
        SetWindowExtEx(&dc, c.windowExt.cx, c.windowExt.cy, nullptr);
        SetViewportExtEx(&dc, c.viewportExt.cx, c.viewportExt.cy, nullptr);
        const POINT device = dc.LogicalToDevice(c.logical.x, c.logical.y);
        EXPECT_EQ(device.x, c.device.x) << c.mode;
        EXPECT_EQ(device.y, c.device.y) << c.mode;
    }
    // Zero gives up the fixed resolution, which would otherwise carry over into later tests in the
    // same process.
    SetScreenResolution(0);
}

TEST(ScreenResolution, ComesFromTheSettingOr96) {
    const char* saved = std::getenv("VHY_SCREEN_DPI");
    // Copied, because the pointer from getenv may no longer be valid once the variable is changed.
    const std::string savedText = saved ? saved : "";
    HDC dc = GetDC(nullptr);
    unsetenv("VHY_SCREEN_DPI");
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    setenv("VHY_SCREEN_DPI", "120", 1);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 120);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 120);
    // A bad value is refused as a whole and not cut to a usable part: "12x" gives 96, not 12. The
    // same context is asked each time, so the setting is read anew and not kept from GetDC.
    for (const char* bad : {"0", "12x", "", "100000"}) {
        setenv("VHY_SCREEN_DPI", bad, 1);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96) << bad;
    }
    // A resolution set by the program goes before the environment variable, which still holds a
    // bad value here.
    SetScreenResolution(144);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 144);
    SetScreenResolution(0);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    ReleaseDC(nullptr, dc);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 0); // given back
    if (saved)
        setenv("VHY_SCREEN_DPI", savedText.c_str(), 1);
    else
        unsetenv("VHY_SCREEN_DPI");
}

} // namespace
