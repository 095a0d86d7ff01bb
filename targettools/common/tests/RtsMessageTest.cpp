// The run-time system's message codec: writing messages, reading fields bounded by the received
// length, and decoding payloads.
#include "common/RtsMessage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// A writing buffer of the given capacity over its own storage.
struct Writer {
    // The extra byte holds the terminating zero when the text fills the capacity exactly, since
    // size does not count it. The '#' filling makes a missing zero show up in the tests that look
    // for one.
    explicit Writer(int capacity) : storage(static_cast<std::size_t>(capacity) + 1, '#') {
        buffer.size = capacity;
        buffer.text = storage.data();
    }
    // Takes the length from position rather than from the terminating zero, so a wrong position
    // shows up as a wrong text.
    std::string Text() const { return std::string(buffer.text, static_cast<std::size_t>(buffer.position)); }
    std::vector<char> storage;
    // Its text points into storage. Moving a Writer keeps that pointer good, because the vector
    // hands over its memory, but a copy would still point into the original's storage.
    RtsMessageBuffer buffer;
};

// A reading buffer over exactly the given bytes: there is no terminating zero after them, and any bytes
// after size are not part of the received text.
struct Reader {
    // A size of -1 takes all the bytes. A smaller size leaves real bytes behind the end, so a read
    // past the received length would find plausible data instead of failing by chance.
    Reader(const std::string& bytes, int size = -1, int position = 0) : storage(bytes.begin(), bytes.end()) {
        buffer.size = size < 0 ? static_cast<int>(bytes.size()) : size;
        buffer.position = position;
        buffer.text = storage.data();
    }
    std::vector<char> storage;
    RtsMessageBuffer buffer;
};

// Indexed by kind - 1, because kind 0 is None and has no name. The order must follow the numbers
// of RtsMessageKind: the tests compute both the expected header and its length from this table.
const char* const kKindNames[] = {
    "imAlive",       "resultCode",   "evtTargetInfo", "evtPresence",  "evtReference",  "evtChain",
    "evtVariable",   "evtMsgOut",    "evtMsgIn",      "evtMsgOutIn",  "evtRtsStatus",  "evtHistory",
    "requestInfo",   "closeSession", "createDaemon",  "updateDaemon", "commandDaemon", "refreshDaemon",
    "destroyDaemon", "addActor",     "delActor",      "addPort",      "delPort",       "addState",
    "delState",      "addChain",     "delChain",      "addVar",       "delVar",        "setVar",
    "getVar",        "injectMsg",
};

TEST(RtsWriter, HeaderOfEveryKind) {
    for (int kind = 1; kind <= kRtsMessageKindCount; ++kind) {
        Writer w(64);
        // 99 is a value that no header call here returns, so finding it afterwards shows that
        // success does not reset the field.
        w.buffer.error = 99;
        ASSERT_EQ(WriteMessageHeader(&w.buffer, static_cast<RtsMessageKind>(kind)), 0) << kind;
        EXPECT_EQ(w.Text(), std::string("FUNC_") + kKindNames[kind - 1]);
        EXPECT_EQ(w.buffer.text[w.buffer.position], '\0');
        EXPECT_EQ(w.buffer.error, 99) << "a header leaves the error field alone";
    }
}

TEST(RtsWriter, HeaderErrors) {
    // "FUNC_injectMsg" has 14 bytes. A capacity of 14 is enough because the terminating zero is
    // not counted, and 13 is one too few.
    const struct {
        int kind;
        int capacity;
        int result;
    } cases[] = {
        {0, 64, kRtsOutOfRange},
        {33, 64, kRtsOutOfRange},
        {-1, 64, kRtsOutOfRange},
        {32, 64, kRtsOk},
        {32, 14, kRtsOk} /* "FUNC_injectMsg" exactly */,
        {32, 13, kRtsNoRoom},
    };
    for (const auto& c : cases) {
        Writer w(c.capacity);
        // A header starts the message afresh instead of appending: from position 7 a success ends
        // at 14, not 21, and a failure goes back to 0. All the successful rows use kind 32, hence
        // the fixed 14.
        w.buffer.position = 7;
        EXPECT_EQ(WriteMessageHeader(&w.buffer, static_cast<RtsMessageKind>(c.kind)), c.result) << c.kind;
        EXPECT_EQ(w.buffer.position, c.result == kRtsOk ? 14 : 0);
        if (c.result != kRtsOk) {
            EXPECT_EQ(w.buffer.error, c.result);
        }
    }
    EXPECT_EQ(WriteMessageHeader(nullptr, RtsMessageKind::ImAlive), kRtsNullArgument);
}

TEST(RtsWriter, FieldsAndTheExitRequest) {
    Writer w(256);
    const RtsIntStrPair pair{-1, ""};
    const char* command = "exit";
    // Unlike a header alone, building the whole command clears an old error, so the 5 must be 0
    // afterwards.
    w.buffer.error = 5;
    ASSERT_EQ(BuildCommandDaemon(&w.buffer, &pair, &command), 0);
    EXPECT_EQ(w.Text(), "FUNC_commandDaemon INT -1 STR 0  STR 4 exit");
    EXPECT_EQ(w.buffer.position, 43);
    EXPECT_EQ(w.buffer.error, 0);
    EXPECT_EQ(std::strlen(w.buffer.text), 43u);

    // A null string is written like an empty one, as "STR 0 " with its closing blank. The smallest
    // int is spelled as a subtraction because 2147483648 itself does not fit an int.
    Writer n(64);
    ASSERT_EQ(WriteMessageHeader(&n.buffer, RtsMessageKind::ResultCode), 0);
    EXPECT_EQ(WriteStrField(&n.buffer, nullptr), 0);
    EXPECT_EQ(WriteIntField(&n.buffer, -2147483647 - 1), 0);
    EXPECT_EQ(WriteStrField(&n.buffer, "a b"), 0);
    EXPECT_EQ(n.Text(), "FUNC_resultCode STR 0  INT -2147483648 STR 3 a b");
}

TEST(RtsWriter, FieldThatPassesTheCapacityLeavesTheText) {
    // The header takes 12 bytes, and both " INT 12345" and " STR 3 abc" take 10, so 22 is the
    // exact fit and 21 fails. A field that fails must leave position and the terminating zero as
    // they were, so the text written before it is still whole.
    const struct {
        const char* what;
        int capacity;
        std::function<int(RtsMessageBuffer*)> write;
        const char* text; // after the failure or success
        int result;
    } cases[] = {
        {"int fits exactly", 22, [](RtsMessageBuffer* b) { return WriteIntField(b, 12345); },
         "FUNC_imAlive INT 12345", 0},
        {"int one byte over", 21, [](RtsMessageBuffer* b) { return WriteIntField(b, 12345); }, "FUNC_imAlive",
         kRtsNoRoom},
        {"string one byte over", 21, [](RtsMessageBuffer* b) { return WriteStrField(b, "abc"); },
         "FUNC_imAlive", kRtsNoRoom},
        {"string fits exactly", 22, [](RtsMessageBuffer* b) { return WriteStrField(b, "abc"); },
         "FUNC_imAlive STR 3 abc", 0},
        {"null pair", 64, [](RtsMessageBuffer* b) { return WriteIntStrPair(b, nullptr); }, "FUNC_imAlive",
         kRtsNullArgument},
        {"pair whose string does not fit", 22,
         [](RtsMessageBuffer* b) {
             // A pair is not undone as a whole. " INT 1" brings the text to 18 bytes and stays,
             // while " STR 7 toolong" would need 14 more and is dropped. A caller that sees the
             // failure must not send what is in the buffer.
             const RtsIntStrPair pair{1, "toolong"};
             return WriteIntStrPair(b, &pair);
         },
         "FUNC_imAlive INT 1", kRtsNoRoom},
    };
    for (const auto& c : cases) {
        Writer w(c.capacity);
        ASSERT_EQ(WriteMessageHeader(&w.buffer, RtsMessageKind::ImAlive), 0);
        EXPECT_EQ(c.write(&w.buffer), c.result) << c.what;
        EXPECT_EQ(w.Text(), c.text) << c.what;
        EXPECT_EQ(w.buffer.text[w.buffer.position], '\0') << c.what;
        if (c.result != 0) {
            EXPECT_EQ(w.buffer.error, c.result) << c.what;
        }
    }
}

TEST(RtsWriter, CommandMessageErrors) {
    Writer w(256);
    const RtsIntStrPair pair{3, "p"};
    const char* command = "x";
    // The null text reference is found before anything is written, so both the old error and the
    // position survive. The other failures of the buffer's own calls may change it.
    w.buffer.error = 42;
    EXPECT_EQ(WriteCommandMessage(&w.buffer, RtsMessageKind::CommandDaemon, &pair, nullptr),
              kRtsNullArgument);
    EXPECT_EQ(w.buffer.error, 42) << "a null text reference leaves the buffer alone";
    EXPECT_EQ(w.buffer.position, 0);
    EXPECT_EQ(WriteCommandMessage(nullptr, RtsMessageKind::CommandDaemon, &pair, &command), kRtsNullArgument);
    EXPECT_EQ(WriteCommandMessage(&w.buffer, RtsMessageKind::CommandDaemon, nullptr, &command),
              kRtsNullArgument);
    EXPECT_EQ(WriteCommandMessage(&w.buffer, static_cast<RtsMessageKind>(40), &pair, &command),
              kRtsOutOfRange);
    // The same bad kind gives a different result here: this call returns kRtsNullArgument, while
    // the real cause, kRtsOutOfRange, is found only in the error field.
    EXPECT_EQ(WriteHeaderAndPair(&w.buffer, static_cast<RtsMessageKind>(40), &pair), kRtsNullArgument);
    EXPECT_EQ(w.buffer.error, kRtsOutOfRange);

    // The header and " INT 3" take 24 bytes, and " STR 1 p" would bring them to 32, so the pair's
    // string is the field that does not fit into 30.
    Writer small(30);
    EXPECT_EQ(WriteCommandMessage(&small.buffer, RtsMessageKind::CommandDaemon, &pair, &command), kRtsNoRoom);
    // The reference is valid but the string behind it is null. That is no error, unlike a null
    // reference: it is written as an empty string.
    const char* none = nullptr;
    Writer w2(64);
    EXPECT_EQ(WriteCommandMessage(&w2.buffer, RtsMessageKind::UpdateDaemon, &pair, &none), 0);
    EXPECT_EQ(w2.Text(), "FUNC_updateDaemon INT 3 STR 1 p STR 0 ");
}

// One read of a single integer field. The expected position matters for failures too, as it tells
// how far the reader has moved when it gives up.
struct IntCase {
    const char* what;
    std::string bytes;
    int size; // -1: all the bytes
    int result;
    int value;
    int position;
};

// The marker " INT " takes 5 bytes, and the value runs from there to a blank, a control byte, a
// byte of 128 or above, or the end. The whole run is consumed although only its leading digits
// count: "12abc" gives 12 and position 10, and "abc" gives 0 without an error. A value outside int
// is also skipped but fails, whereas a missing marker leaves the position at 0. The literal with
// \x80 is split because the escape would otherwise take in the digits 3 and 4.
const IntCase kIntCases[] = {
    {"digits then letters", " INT 12abc", -1, 0, 12, 10},
    {"negative", " INT -7", -1, 0, -7, 7},
    {"largest", " INT 2147483647", -1, 0, 2147483647, 15},
    {"smallest", " INT -2147483648 INT 1", -1, 0, -2147483647 - 1, 16},
    {"no leading digits", " INT abc", -1, 0, 0, 8},
    {"ended by a byte of 128 or above",
     " INT 12\x80"
     "34",
     -1, 0, 12, 7},
    {"ended by a control byte", " INT 5\t6", -1, 0, 5, 6},
    {"blank after the marker", " INT  5", -1, kRtsNoIntValue, 0, 5},
    {"nothing after the marker", " INT ", -1, kRtsNoIntValue, 0, 5},
    {"no marker", " STR 1 a", -1, kRtsNoIntMarker, 0, 0},
    {"marker cut by the end of the text", " INT 5", 4, kRtsNoIntMarker, 0, 0},
    {"short text", " IN", -1, kRtsNoIntMarker, 0, 0},
    {"number cut by the end of the text", " INT 12345", 7, 0, 12, 7},
    {"20 digits", " INT 12345678901234567890", -1, kRtsNoIntValue, 0, 25},
    {"19 digits beyond int", " INT 1234567890123456789", -1, kRtsNoIntValue, 0, 24},
    {"just beyond int", " INT 2147483648", -1, kRtsNoIntValue, 0, 15},
    {"just below int", " INT -2147483649", -1, kRtsNoIntValue, 0, 16},
};

TEST(RtsReader, IntFields) {
    for (const IntCase& c : kIntCases) {
        // A size below the number of bytes cuts the field: with size 7, " INT 12345" reads as 12,
        // and this counts as a success.
        Reader r(c.bytes, c.size);
        std::int32_t value = 0;
        EXPECT_EQ(ReadIntField(&r.buffer, &value), c.result) << c.what;
        EXPECT_EQ(value, c.value) << c.what;
        EXPECT_EQ(r.buffer.position, c.position) << c.what;
        EXPECT_EQ(r.buffer.error, c.result) << c.what;
    }
}

// One read of a single string field. The expected position covers the marker, the length and its
// blank even where the text itself is refused.
struct StrCase {
    const char* what;
    std::string bytes;
    int size;
    int result;
    std::string text; // only for a success
    int position;
};

// In " STR 3 abc" the length stands at 5, its blank at 6 and the text from 7 to 10. The length
// counts bytes, so an accented letter in UTF-8 takes two, and it is checked against the received
// size: with size 9, 7 + 2 fits and 7 + 3 does not, even if more bytes follow. For 2147483647 the
// sum of position and length would overflow an int, yet the answer must be kRtsOutOfRange. A zero
// byte shortens the C string but not the move: all 5 bytes are passed over.
const StrCase kStrCases[] = {
    {"three letters", " STR 3 abc", -1, 0, "abc", 10},
    {"empty", " STR 0  STR 1 x", -1, 0, "", 7},
    {"blanks and high bytes inside", " STR 5 a \xc3\xa9 ", -1, 0, "a \xc3\xa9 ", 12},
    {"zero byte inside", std::string(" STR 5 ab\0de", 12), -1, 0, "ab", 12},
    {"length not followed by a blank", " STR 3abc", -1, kRtsNoBlankAfterLength, "", 9},
    {"length at the end of the text", " STR 3", -1, kRtsNoBlankAfterLength, "", 6},
    {"length past the text", " STR 9 abc", -1, kRtsOutOfRange, "", 7},
    {"bytes beyond the received length", " STR 3 abcdef", 9, kRtsOutOfRange, "", 7},
    {"exactly the received length", " STR 2 abcdef", 9, 0, "ab", 9},
    {"length -1", " STR -1 abc", -1, kRtsNoStrLength, "", 7},
    {"huge length within int", " STR 2147483647 abc", -1, kRtsOutOfRange, "", 16},
    {"length beyond int", " STR 99999999999 abc", -1, kRtsNoStrLength, "", 16},
    {"length of 20 digits", " STR 00000000000000000003 abc", -1, kRtsNoStrLength, "", 25},
    {"no length", " STR  abc", -1, kRtsNoStrLength, "", 5},
    {"no marker", " INT 3 abc", -1, kRtsNoStrMarker, "", 0},
    {"marker cut by the end", " STR 1 a", 3, kRtsNoStrMarker, "", 0},
};

TEST(RtsReader, StrFields) {
    for (const StrCase& c : kStrCases) {
        Reader r(c.bytes, c.size);
        // A non-null start value, so that the null expected after a failure must have been stored
        // by ReadStrField. Without it, a reader that left the pointer alone would go unnoticed.
        char* text = reinterpret_cast<char*>(1);
        EXPECT_EQ(ReadStrField(&r.buffer, &text), c.result) << c.what;
        EXPECT_EQ(r.buffer.position, c.position) << c.what;
        if (c.result == 0) {
            ASSERT_NE(text, nullptr) << c.what;
            EXPECT_EQ(std::string(text), c.text) << c.what;
        } else {
            EXPECT_EQ(text, nullptr) << c.what;
            EXPECT_EQ(r.buffer.error, c.result) << c.what;
        }
        // The text of a successful read is a heap copy that belongs to the caller. After a failure
        // the pointer is null, and freeing that does nothing.
        std::free(text);
    }
}

TEST(RtsReader, RunsStopAtTheFirstFailure) {
    // "x2" has no leading digits and so reads as 0 without an error. The first pair therefore
    // succeeds, and the second one stops at the STR marker.
    Reader ints(" INT 1 INT x2 STR 0 ");
    std::int32_t pair[2] = {};
    EXPECT_EQ(ReadIntPair(&ints.buffer, pair), 0);
    EXPECT_EQ(pair[0], 1);
    EXPECT_EQ(pair[1], 0);
    EXPECT_EQ(ReadIntPair(&ints.buffer, pair), kRtsNoIntMarker);

    Reader strs(" STR 1 a STR 1 b INT 3");
    char* triple[3] = {};
    // Strings read before the failure stay in the array and belong to the caller, who must release
    // them even though the call failed. The slot that was not reached stays null.
    EXPECT_EQ(ReadStrTriple(&strs.buffer, triple), kRtsNoStrMarker);
    EXPECT_STREQ(triple[0], "a");
    EXPECT_STREQ(triple[1], "b");
    EXPECT_EQ(triple[2], nullptr);
    ReleaseStrTriple(triple);
    EXPECT_EQ(triple[0], nullptr);

    // Left without a value on purpose: each call that could touch it is refused for a null
    // argument, and it is not read afterwards.
    std::int32_t value;
    EXPECT_EQ(ReadIntField(nullptr, &value), kRtsNullArgument);
    EXPECT_EQ(ReadIntField(&ints.buffer, nullptr), kRtsNullArgument);
    EXPECT_EQ(ReadStrField(&strs.buffer, nullptr), kRtsNullArgument);
    EXPECT_EQ(ReadIntPair(&ints.buffer, nullptr), kRtsNullArgument);
}

// Writes a message of the kind with the fields of a layout ("I" integer, "S" string), then decodes it
// from the first field; gives the payload's fields as texts in order.
struct DecodeCase {
    RtsMessageKind kind;
    RtsDecoder decode;
    const char* layout;
    // Lists the payload's fields in the order of the layout. The void pointer carries no type, so
    // each function must cast to the payload struct that its own decoder allocates.
    std::function<std::vector<std::string>(const void*)> fields;
};

// Building a std::string from null is undefined. The marker text also keeps a slot that was never
// filled apart from one holding an empty string.
std::string S(const char* text) {
    return text != nullptr ? text : "(null)";
}
std::string I(std::int32_t value) {
    return std::to_string(value);
}

// The layouts give the order on the wire, and the functions must follow it rather than the order
// of the struct members. Presence, chain and variable events share one payload type. The rows are
// not in the order of the kinds, so a row has to be found by its kind and not by its index.
const DecodeCase kDecodeCases[] = {
    {RtsMessageKind::ResultCode, DecodeResultCode, "I",
     [](const void* p) {
         auto* q = static_cast<const RtsResultCodePayload*>(p);
         return std::vector<std::string>{I(q->code)};
     }},
    {RtsMessageKind::EvtTargetInfo, DecodeEvtTargetInfo, "S",
     [](const void* p) {
         auto* q = static_cast<const RtsTargetInfoPayload*>(p);
         return std::vector<std::string>{S(q->info)};
     }},
    {RtsMessageKind::EvtPresence, DecodeEvtPresence, "IISSS",
     [](const void* p) {
         auto* q = static_cast<const RtsPresencePayload*>(p);
         return std::vector<std::string>{I(q->ids[0]), I(q->ids[1]), S(q->texts[0]), S(q->texts[1]),
                                         S(q->texts[2])};
     }},
    {RtsMessageKind::EvtChain, DecodeEvtChain, "IISSS",
     [](const void* p) {
         auto* q = static_cast<const RtsPresencePayload*>(p);
         return std::vector<std::string>{I(q->ids[0]), I(q->ids[1]), S(q->texts[0]), S(q->texts[1]),
                                         S(q->texts[2])};
     }},
    {RtsMessageKind::EvtVariable, DecodeEvtVariable, "IISSS",
     [](const void* p) {
         auto* q = static_cast<const RtsPresencePayload*>(p);
         return std::vector<std::string>{I(q->ids[0]), I(q->ids[1]), S(q->texts[0]), S(q->texts[1]),
                                         S(q->texts[2])};
     }},
    {RtsMessageKind::EvtReference, DecodeEvtReference, "IISI",
     [](const void* p) {
         // The lone value comes after the text here, so this layout ends with an integer.
         auto* q = static_cast<const RtsReferencePayload*>(p);
         return std::vector<std::string>{I(q->ids[0]), I(q->ids[1]), S(q->text), I(q->value)};
     }},
    {RtsMessageKind::EvtMsgOut, DecodeEvtMsgOut, "IISSISSS",
     [](const void* p) {
         auto* q = static_cast<const RtsMsgOutPayload*>(p);
         return std::vector<std::string>{I(q->ids[0]), I(q->ids[1]),   S(q->names[0]), S(q->names[1]),
                                         I(q->value),  S(q->texts[0]), S(q->texts[1]), S(q->texts[2])};
     }},
    {RtsMessageKind::EvtMsgIn, DecodeEvtMsgIn, "IISSSSS",
     [](const void* p) {
         auto* q = static_cast<const RtsMsgInPayload*>(p);
         return std::vector<std::string>{I(q->ids[0]),   I(q->ids[1]),   S(q->names[0]), S(q->names[1]),
                                         S(q->texts[0]), S(q->texts[1]), S(q->texts[2])};
     }},
    {RtsMessageKind::EvtMsgOutIn, DecodeEvtMsgOutIn, "IISSIIISSSSS",
     [](const void* p) {
         // The longest layout, with 12 fields: the value and the two peer ids stand between two
         // groups of strings, so a swap of neighbouring slots would show as a wrong number or
         // text.
         auto* q = static_cast<const RtsMsgOutInPayload*>(p);
         return std::vector<std::string>{I(q->ids[0]),     I(q->ids[1]),       S(q->names[0]),
                                         S(q->names[1]),   I(q->value),        I(q->peerIds[0]),
                                         I(q->peerIds[1]), S(q->peerNames[0]), S(q->peerNames[1]),
                                         S(q->texts[0]),   S(q->texts[1]),     S(q->texts[2])};
     }},
    {RtsMessageKind::EvtRtsStatus, DecodeEvtRtsStatus, "IIII",
     [](const void* p) {
         auto* q = static_cast<const RtsStatusPayload*>(p);
         return std::vector<std::string>{I(q->values[0]), I(q->values[1]), I(q->values[2]), I(q->values[3])};
     }},
    {RtsMessageKind::EvtHistory, DecodeEvtHistory, "SSSS",
     [](const void* p) {
         auto* q = static_cast<const RtsHistoryPayload*>(p);
         return std::vector<std::string>{S(q->first), S(q->texts[0]), S(q->texts[1]), S(q->texts[2])};
     }},
};

// Field values that differ from one slot to the next, strings with blanks and an empty one.
std::vector<std::string> ValuesFor(const char* layout) {
    std::vector<std::string> values;
    for (int i = 0; layout[i] != '\0'; ++i) {
        if (layout[i] == 'I') {
            // The values change with the slot and the sign alternates: slots 0, 1 and 4 give 7,
            // -1007 and 4007. Two integer slots that were mixed up can therefore not compare
            // equal.
            values.push_back(std::to_string((i % 2 == 0 ? 1 : -1) * (1000 * i + 7)));
        } else {
            // Slot 2 is the empty string whenever the layout has a string there, for example in
            // IISSS. The other strings contain a blank, which only the length prefix keeps from
            // ending the text.
            values.push_back(i == 2 ? std::string() : "text " + std::to_string(i));
        }
    }
    return values;
}

// Writes the header and fields; returns the buffer positioned on the first field.
Writer WriteMessage(RtsMessageKind kind, const char* layout, const std::vector<std::string>& values) {
    Writer w(512);
    EXPECT_EQ(WriteMessageHeader(&w.buffer, kind), 0);
    // The loop follows the values and not the layout, so a shorter list writes a message that ends
    // early. The cut test depends on this.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (layout[i] == 'I') {
            EXPECT_EQ(WriteIntField(&w.buffer, std::atoi(values[i].c_str())), 0);
        } else {
            EXPECT_EQ(WriteStrField(&w.buffer, values[i].c_str()), 0);
        }
    }
    // The position stands at the end of the written text, and the callers use it as the received
    // size. They get the start of the first field from HeaderLength.
    return w;
}

// The 5 is the length of "FUNC_": for resultCode, 5 + 10 = 15, which is where the blank of the
// first field's marker stands.
int HeaderLength(RtsMessageKind kind) {
    return static_cast<int>(5 + std::strlen(kKindNames[static_cast<int>(kind) - 1]));
}

TEST(RtsDecoder, RoundTripsEveryLayout) {
    for (const DecodeCase& c : kDecodeCases) {
        const std::vector<std::string> values = ValuesFor(c.layout);
        Writer w = WriteMessage(c.kind, c.layout, values);
        // The members are size, position, error and text, in that order. The buffer shares the
        // Writer's text, so the Writer must outlive the decoding. The 17 stands for an old error
        // that a successful decode has to clear.
        RtsMessageBuffer in{w.buffer.position, HeaderLength(c.kind), 17, w.buffer.text};
        RtsMessage message;
        EXPECT_EQ(c.decode(&in, &message), 0) << c.layout;
        EXPECT_EQ(in.error, 0);
        EXPECT_EQ(in.position, in.size) << "every field was read";
        ASSERT_EQ(message.kind, c.kind);
        ASSERT_NE(message.payload, nullptr);
        EXPECT_EQ(c.fields(message.payload), values) << static_cast<int>(c.kind);
        // This table is indexed by the kind itself, unlike kKindNames, which starts at kind 1.
        EXPECT_EQ(RtsMessageKindTable[static_cast<int>(c.kind)].decode, c.decode);
        // The payload and its strings belong to the message, so the comparison with the payload
        // has to come before this call.
        ReleaseMessage(&message);
        EXPECT_EQ(message.kind, RtsMessageKind::None);
        EXPECT_EQ(message.payload, nullptr);
    }
}

TEST(RtsDecoder, FailureAtAnyFieldLeavesTheMessageEmpty) {
    for (const DecodeCase& c : kDecodeCases) {
        const std::vector<std::string> values = ValuesFor(c.layout);
        const std::size_t count = values.size();
        // Cut the message after each field in turn; the next field is then missing.
        for (std::size_t cut = 0; cut < count; ++cut) {
            Writer w = WriteMessage(c.kind, c.layout,
                                    std::vector<std::string>(values.begin(), values.begin() + cut));
            RtsMessageBuffer in{w.buffer.position, HeaderLength(c.kind), 0, w.buffer.text};
            RtsMessage message;
            // The position is then at the end of the text, so the error names the marker of the
            // missing field: IISSS cut at 2 gives kRtsNoStrMarker.
            const int expected = c.layout[cut] == 'I' ? kRtsNoIntMarker : kRtsNoStrMarker;
            EXPECT_EQ(c.decode(&in, &message), expected) << c.layout << " cut " << cut;
            EXPECT_EQ(in.error, expected);
            // Fields decoded before the cut are not handed out: the caller gets no partial payload
            // and has nothing to release.
            EXPECT_EQ(message.kind, RtsMessageKind::None);
            EXPECT_EQ(message.payload, nullptr);
        }
    }
}

TEST(RtsDecoder, KindsWithoutReadFields) {
    // The text is a string literal, so nothing that runs on this buffer may write through it. The
    // 9 is an old error that tells the next two decoders apart.
    RtsMessageBuffer in{0, 0, 9, const_cast<char*>("")};
    RtsMessage message;
    EXPECT_EQ(DecodeNoPayload(&in, &message), 0);
    EXPECT_EQ(in.error, 0);
    // Set again because DecodeNoPayload has just cleared it. DecodeUnreadPayload also succeeds but
    // leaves the field as it finds it.
    in.error = 9;
    EXPECT_EQ(DecodeUnreadPayload(&in, &message), 0);
    EXPECT_EQ(in.error, 9);
    EXPECT_EQ(message.payload, nullptr);
    EXPECT_EQ(DecodeResultCode(nullptr, &message), kRtsNullArgument);
    // With a null message the buffer is still there to record the error in; with a null buffer the
    // result is the only sign.
    EXPECT_EQ(DecodeEvtPresence(&in, nullptr), kRtsNullArgument);
    EXPECT_EQ(in.error, kRtsNullArgument);
}

TEST(RtsMessages, AllocateAndRelease) {
    RtsMessage message;
    EXPECT_EQ(AllocatePayload(nullptr, RtsMessageKind::ResultCode), nullptr);
    // 33 is one past the last kind. The message must keep kind None, so a refused kind leaves no
    // trace in it.
    EXPECT_EQ(AllocatePayload(&message, static_cast<RtsMessageKind>(33)), nullptr);
    EXPECT_EQ(message.kind, RtsMessageKind::None);
    // Null is not always a failure: ImAlive has no payload, and the message still takes the kind.
    // A caller must look at the kind to tell this from the refusal above.
    EXPECT_EQ(AllocatePayload(&message, RtsMessageKind::ImAlive), nullptr);
    EXPECT_EQ(message.kind, RtsMessageKind::ImAlive);
    EXPECT_EQ(message.payload, nullptr);

    auto* payload = static_cast<RtsMsgOutInPayload*>(AllocatePayload(&message, RtsMessageKind::EvtMsgOutIn));
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(message.payload, payload);
    // The payload must start as all zero bytes, because release frees its string slots and a slot
    // that was never filled has to be null by then.
    const RtsMsgOutInPayload zero{};
    EXPECT_EQ(std::memcmp(payload, &zero, sizeof zero), 0);
    // Only some of the slots are filled, as after a decode that stopped midway. strdup takes its
    // memory from malloc, which matches the free used for strings that were read.
    payload->names[1] = strdup("n");
    payload->texts[2] = strdup("t");
    message.text = strdup("whole text");
    message.reserved = 77;
    ReleaseMessage(&message);
    EXPECT_EQ(message.kind, RtsMessageKind::None);
    EXPECT_EQ(message.payload, nullptr);
    EXPECT_EQ(message.text, nullptr);
    // Release resets the kind, the payload and the text but leaves this field as it was.
    EXPECT_EQ(message.reserved, 77);
    ReleaseMessage(nullptr);

    // The unread kinds keep their slot counts.
    EXPECT_EQ(RtsMessageKindTable[17].payloadSize, sizeof(RtsUnreadPayload<1>));
    // The index is the kind's number: 20 is addActor, 32 is injectMsg and 14 is closeSession,
    // which has no payload and so a size of 0.
    EXPECT_EQ(RtsMessageKindTable[20].payloadSize, sizeof(RtsUnreadPayload<2>));
    EXPECT_EQ(RtsMessageKindTable[32].payloadSize, sizeof(RtsUnreadPayload<4>));
    EXPECT_EQ(RtsMessageKindTable[14].payloadSize, 0u);
}

} // namespace
