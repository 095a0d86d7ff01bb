/*
 * Builds and parses text messages in a caller-owned buffer, with one position that writers and
 * readers both move forward. A writer starts with the header, which rewinds the position, and then
 * appends fields. A decoder goes through Decode, which makes a zeroed payload for the kind, fills
 * it with ReadFields and empties the message again when a field fails. The kind table ties each
 * kind to its name, decoder, release function and payload size, so a payload must be released
 * under the kind it was allocated for. Error codes are returned and mostly also kept in the
 * buffer, where WriteCommandMessage picks them up.
 */
#include "common/RtsMessage.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kHeaderPrefix[] = "FUNC_";
// Counts the prefix without its terminating zero, so it has to change together with the prefix
// text.
constexpr int kHeaderPrefixLength = 5;
constexpr char kIntMarker[] = " INT ";
constexpr char kStrMarker[] = " STR ";
// Both markers are five characters including their blanks, which lets AtMarker and TakeNumber
// share this one length.
constexpr int kMarkerLength = 5;
// A number run longer than this does not fit the 20-byte work area of the protocol.
constexpr int kMaxNumberRun = 19;

// Stores and returns the code in one step so that callers can leave with a single return. The
// buffer must not be null, so each caller tests that first.
int Fail(RtsMessageBuffer* buffer, int code) {
    buffer->error = code;
    return code;
}

// Guards every use of Row with a kind from outside. None is refused too, although the table has a
// row 0 for it.
bool IsKind(RtsMessageKind kind) {
    const int value = static_cast<int>(kind);
    return value >= 1 && value <= kRtsMessageKindCount;
}

// Indexes without a check, so IsKind must have accepted the kind before.
const RtsMessageKindRow& Row(RtsMessageKind kind) {
    return RtsMessageKindTable[static_cast<int>(kind)];
}

// Writing --------------------------------------------------------------------------------------------

// True when extra more bytes fit behind the position.
bool HasRoom(const RtsMessageBuffer* buffer, long long extra) {
    // The size leaves out the terminating zero, for which the text has one byte more: with size 10
    // and position 5, five bytes still fit and the zero lands on offset 10. The long long argument
    // keeps the sum from overflowing an int. Called with 0, it only tests that the position is
    // valid.
    return buffer->position >= 0 && buffer->position <= buffer->size &&
           buffer->position + extra <= buffer->size;
}

// Appends the bytes and keeps the text terminated.
void Append(RtsMessageBuffer* buffer, const char* data, std::size_t length) {
    // Checks nothing itself, so HasRoom must have agreed for this length. The position ends on the
    // zero, which the next append overwrites.
    std::memcpy(buffer->text + buffer->position, data, length);
    buffer->position += static_cast<int>(length);
    buffer->text[buffer->position] = '\0';
}

// Reading --------------------------------------------------------------------------------------------

bool AtMarker(const RtsMessageBuffer* buffer, const char* marker) {
    // Subtracting from the size avoids an overflow of the position and also refuses texts shorter
    // than a marker. A mismatch leaves the position where it was.
    return buffer->position >= 0 && buffer->position <= buffer->size - kMarkerLength &&
           std::memcmp(buffer->text + buffer->position, marker, kMarkerLength) == 0;
}

// Steps over the marker and the run of bytes above 32 (as signed bytes) that follows it, never past the
// received text; the position stops on the byte that ends the run. Gives the run's value when it is a
// run of at most 19 bytes whose leading number (0 without digits) fits an int.
bool TakeNumber(RtsMessageBuffer* buffer, long long* value) {
    // The position moves on even when the number is then refused, so a caller can't retry the same
    // field after a failure here.
    buffer->position += kMarkerLength;
    const char* run = buffer->text + buffer->position;
    int length = 0;
    for (; buffer->position < buffer->size; ++buffer->position, ++length) {
        // Read as signed, bytes from 128 up are negative and end the run just as blanks and
        // control bytes do.
        const auto byte = static_cast<signed char>(buffer->text[buffer->position]);
        if (byte <= 32) {
            break;
        }
    }
    // The length is judged after the whole run has been walked, so an overlong run is still
    // stepped over completely.
    if (length == 0 || length > kMaxNumberRun) {
        return false;
    }
    int i = 0;
    const bool negative = run[0] == '-';
    if (run[0] == '-' || run[0] == '+') {
        i = 1;
    }
    long long number = 0;
    // Only the leading digits count: "12ab" gives 12, while "abc" or a lone "-" gives 0.
    for (; i < length && run[i] >= '0' && run[i] <= '9'; ++i) {
        number = number * 10 + (run[i] - '0');
        // One more than INT_MAX is let through because "-2147483648" needs it before the sign is
        // applied; a positive 2147483648 is refused by the range test below. Stopping here also
        // keeps a run of 19 nines from overflowing the long long.
        if (number > static_cast<long long>(INT_MAX) + 1) {
            return false;
        }
    }
    number = negative ? -number : number;
    if (number < INT_MIN || number > INT_MAX) {
        return false;
    }
    *value = number;
    return true;
}

// These overloads let the declared type of a payload member choose the wire field that is read for
// it, so changing a member's type changes the expected format.
int ReadField(RtsMessageBuffer* buffer, std::int32_t& value) {
    return ReadIntField(buffer, &value);
}
int ReadField(RtsMessageBuffer* buffer, char*& text) {
    return ReadStrField(buffer, &text);
}
int ReadField(RtsMessageBuffer* buffer, std::int32_t (&values)[2]) {
    return ReadIntPair(buffer, values);
}
// Only arrays of exactly three strings match here. There is no overload for two, which is why the
// decoders pass the elements of names and peerNames one by one.
int ReadField(RtsMessageBuffer* buffer, char* (&texts)[3]) {
    return ReadStrTriple(buffer, texts);
}

// Reads the fields in order; the first failure's code, or 0.
template <class... Fields>
int ReadFields(RtsMessageBuffer* buffer, Fields&... fields) {
    int result = kRtsOk;
    // The fold over && runs from left to right and stops at the first reader that fails, so the
    // argument order is the wire order and result keeps the failing code.
    static_cast<void>((... && ((result = ReadField(buffer, fields)) == kRtsOk)));
    return result;
}

// The frame of every decoder with a payload: make the payload, read its fields, and on a failure leave
// the message empty.
template <class Payload, class Reader>
int Decode(RtsMessageBuffer* buffer, RtsMessage* message, RtsMessageKind kind, Reader read) {
    // Returns before touching the message when there is no buffer to read from or to keep an error
    // in.
    if (buffer == nullptr) {
        return kRtsNullArgument;
    }
    // AllocatePayload overwrites the payload pointer without freeing it, so the message must not
    // own a payload at this point. Payload must be the type whose size stands in the table row of
    // this kind.
    auto* payload = static_cast<Payload*>(AllocatePayload(message, kind));
    if (payload == nullptr) {
        return Fail(buffer, kRtsNullArgument);
    }
    const int result = read(buffer, *payload);
    if (result != kRtsOk) {
        // Releasing a half-filled payload works because it started zeroed: strings not yet read
        // are null, and freeing null does nothing. The message's own text is freed as well. The
        // error code survives, since it is in the buffer and in result.
        ReleaseMessage(message);
        return result;
    }
    buffer->error = kRtsOk;
    return kRtsOk;
}

// Takes the pointer by reference so that the owner's copy becomes null and a second release does
// no harm.
void FreeField(char*& text) {
    std::free(text);
    text = nullptr;
}
// Matches string arrays of a fixed length and hands each element to the overload above.
template <std::size_t N>
void FreeField(char* (&texts)[N]) {
    for (char*& text : texts) {
        FreeField(text);
    }
}

// Frees the strings of a payload given as a pointer to it.
template <class Payload, class Release>
void ReleaseAs(void* payload, Release release) {
    // The table's release functions share one void* signature, so the type is restored here. It
    // must be the type the payload was allocated as. The record itself stays allocated for
    // ReleaseMessage to free.
    if (payload != nullptr) {
        release(*static_cast<Payload*>(payload));
    }
}

} // namespace

// Writer ---------------------------------------------------------------------------------------------

int WriteMessageHeader(RtsMessageBuffer* buffer, RtsMessageKind kind) {
    if (buffer == nullptr) {
        return kRtsNullArgument;
    }
    // Rewinding first makes each header start a new message, whatever the buffer held before.
    buffer->position = 0;
    if (!IsKind(kind)) {
        return Fail(buffer, kRtsOutOfRange);
    }
    if (buffer->text == nullptr) {
        return Fail(buffer, kRtsNullArgument);
    }
    const char* name = Row(kind).name;
    // The prefix and the name are checked together, so a header is written whole or not at all.
    // For commandDaemon that is 5 + 13 bytes, leaving the position at 18.
    if (!HasRoom(buffer, kHeaderPrefixLength + static_cast<long long>(std::strlen(name)))) {
        return Fail(buffer, kRtsNoRoom);
    }
    Append(buffer, kHeaderPrefix, kHeaderPrefixLength);
    Append(buffer, name, std::strlen(name));
    return kRtsOk;
}

int WriteIntField(RtsMessageBuffer* buffer, std::int32_t value) {
    if (buffer == nullptr) {
        return kRtsNullArgument;
    }
    if (buffer->text == nullptr) {
        return Fail(buffer, kRtsNullArgument);
    }
    char field[32];
    // Formatting into a local array gives the length before the text is touched. The longest
    // field, " INT -2147483648", has 16 characters and so fits.
    const int length = std::snprintf(field, sizeof field, " INT %d", static_cast<int>(value));
    if (!HasRoom(buffer, length)) {
        return Fail(buffer, kRtsNoRoom);
    }
    Append(buffer, field, static_cast<std::size_t>(length));
    return kRtsOk;
}

int WriteStrField(RtsMessageBuffer* buffer, const char* text) {
    if (buffer == nullptr) {
        return kRtsNullArgument;
    }
    if (buffer->text == nullptr) {
        return Fail(buffer, kRtsNullArgument);
    }
    const std::size_t length = text != nullptr ? std::strlen(text) : 0;
    // Testing the position first also proves that size isn't negative, which the cast relies on.
    // Limiting the length to size then makes the later casts to int lossless.
    if (!HasRoom(buffer, 0) || length > static_cast<std::size_t>(buffer->size)) {
        return Fail(buffer, kRtsNoRoom);
    }
    char field[32];
    const int fieldLength = std::snprintf(field, sizeof field, " STR %d ", static_cast<int>(length));
    // The prefix and the bytes are checked as one, so no length is written without its string.
    // "abc" becomes " STR 3 abc" and needs 10 bytes.
    if (!HasRoom(buffer, fieldLength + static_cast<long long>(length))) {
        return Fail(buffer, kRtsNoRoom);
    }
    Append(buffer, field, static_cast<std::size_t>(fieldLength));
    // An empty string ends after its " STR 0 " prefix. The test also keeps a null text away from
    // memcpy.
    if (length > 0) {
        Append(buffer, text, length);
    }
    return kRtsOk;
}

int WriteIntStrPair(RtsMessageBuffer* buffer, const RtsIntStrPair* pair) {
    if (buffer == nullptr) {
        return kRtsNullArgument;
    }
    if (pair == nullptr) {
        return Fail(buffer, kRtsNullArgument);
    }
    // The number goes first. If the string then fails, the number's field stays in the text, so
    // the message is incomplete and has to be started again from the header.
    const int result = WriteIntField(buffer, pair->number);
    return result != kRtsOk ? result : WriteStrField(buffer, pair->text);
}

int WriteHeaderAndPair(RtsMessageBuffer* buffer, RtsMessageKind kind, const RtsIntStrPair* pair) {
    // Every failure comes back as kRtsNullArgument, whatever its cause; the precise code is in the
    // buffer's error field. After a failed header the pair isn't attempted.
    if (WriteMessageHeader(buffer, kind) != kRtsOk || WriteIntStrPair(buffer, pair) != kRtsOk) {
        return kRtsNullArgument;
    }
    return kRtsOk;
}

// Writes a header, the pair and one more string. With the number 7, the pair's text "ab" and a
// last text "go", commandDaemon gives "FUNC_commandDaemon INT 7 STR 2 ab STR 2 go". A null text
// pointer is refused without setting the error field, but a null string behind it is written as
// empty.
int WriteCommandMessage(RtsMessageBuffer* buffer, RtsMessageKind kind, const RtsIntStrPair* pair,
                        const char* const* text) {
    if (buffer == nullptr || text == nullptr) {
        return kRtsNullArgument;
    }
    if (WriteHeaderAndPair(buffer, kind, pair) != kRtsOk) {
        // Takes the real cause from the buffer, because the return value of WriteHeaderAndPair
        // doesn't tell causes apart.
        return buffer->error;
    }
    const int result = WriteStrField(buffer, *text);
    if (result != kRtsOk) {
        return result;
    }
    // The single field writers don't clear an older error, so it is done once the whole message
    // stands.
    buffer->error = kRtsOk;
    return kRtsOk;
}

int BuildCommandDaemon(RtsMessageBuffer* buffer, const RtsIntStrPair* pair, const char* const* text) {
    return WriteCommandMessage(buffer, RtsMessageKind::CommandDaemon, pair, text);
}

// Readers --------------------------------------------------------------------------------------------

int ReadIntField(RtsMessageBuffer* buffer, std::int32_t* out) {
    if (buffer == nullptr) {
        return kRtsNullArgument;
    }
    if (out == nullptr || buffer->text == nullptr) {
        return Fail(buffer, kRtsNullArgument);
    }
    // With another marker the position doesn't move, so a different reader could still be tried
    // there. The output is written only on success.
    if (!AtMarker(buffer, kIntMarker)) {
        return Fail(buffer, kRtsNoIntMarker);
    }
    long long value = 0;
    if (!TakeNumber(buffer, &value)) {
        return Fail(buffer, kRtsNoIntValue);
    }
    *out = static_cast<std::int32_t>(value);
    return kRtsOk;
}

int ReadStrField(RtsMessageBuffer* buffer, char** out) {
    if (buffer == nullptr) {
        return kRtsNullArgument;
    }
    if (out == nullptr || buffer->text == nullptr) {
        return Fail(buffer, kRtsNullArgument);
    }
    *out = nullptr;
    if (!AtMarker(buffer, kStrMarker)) {
        return Fail(buffer, kRtsNoStrMarker);
    }
    long long length = 0;
    // TakeNumber accepts signed values, so a negative length has to be refused here before it is
    // used as a size.
    if (!TakeNumber(buffer, &length) || length < 0) {
        return Fail(buffer, kRtsNoStrLength);
    }
    // The run may have ended at the end of the text or on a byte other than a blank, such as a
    // tab; only a blank is accepted as separator.
    if (buffer->position >= buffer->size || buffer->text[buffer->position] != ' ') {
        return Fail(buffer, kRtsNoBlankAfterLength);
    }
    ++buffer->position;
    // The long long length keeps this sum from overflowing. A string that ends exactly at the end
    // of the text is accepted.
    if (buffer->position + length > buffer->size) {
        return Fail(buffer, kRtsOutOfRange);
    }
    const auto n = static_cast<std::size_t>(length);
    // The extra byte holds the terminating zero, so a length of 0 still gives an allocated empty
    // string.
    auto* text = static_cast<char*>(std::malloc(n + 1));
    if (text == nullptr) {
        return Fail(buffer, kRtsNullArgument);
    }
    // Copying stops at a zero byte; the rest of the string is zero.
    const char* from = buffer->text + buffer->position;
    const void* zero = std::memchr(from, '\0', n);
    const std::size_t copied =
        zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - from) : n;
    std::memcpy(text, from, copied);
    // Always clears at least one byte, the terminator. For a length of 5 with a zero as third
    // byte, 2 bytes are copied and 4 are cleared.
    std::memset(text + copied, 0, n + 1 - copied);
    // Moves by the declared length, not by the bytes copied, so the next field is found even
    // behind an embedded zero.
    buffer->position += static_cast<int>(n);
    *out = text;
    return kRtsOk;
}

int ReadIntPair(RtsMessageBuffer* buffer, std::int32_t out[2]) {
    if (out == nullptr) {
        return buffer != nullptr ? Fail(buffer, kRtsNullArgument) : kRtsNullArgument;
    }
    int result = ReadIntField(buffer, &out[0]);
    // The first number stays stored when the second one fails.
    return result != kRtsOk ? result : ReadIntField(buffer, &out[1]);
}

int ReadStrTriple(RtsMessageBuffer* buffer, char* out[3]) {
    if (out == nullptr) {
        return buffer != nullptr ? Fail(buffer, kRtsNullArgument) : kRtsNullArgument;
    }
    // Strings read before a failure stay in the array and belong to the caller. Entries after the
    // failing one aren't written, so they must be null beforehand if ReleaseStrTriple is to clean
    // up; Decode gets this from the zeroed payload.
    for (int i = 0; i < 3; ++i) {
        const int result = ReadStrField(buffer, &out[i]);
        if (result != kRtsOk) {
            return result;
        }
    }
    return kRtsOk;
}

// Messages -------------------------------------------------------------------------------------------

void* AllocatePayload(RtsMessage* message, RtsMessageKind kind) {
    if (message == nullptr || !IsKind(kind)) {
        return nullptr;
    }
    // Set before the size is looked at, so a kind without a payload is still recorded although
    // null is returned.
    message->kind = kind;
    const std::size_t size = Row(kind).payloadSize;
    if (size == 0) {
        return nullptr;
    }
    // The zero fill is what allows the release functions to run on a payload that was filled only
    // in part.
    message->payload = std::calloc(1, size);
    return message->payload;
}

void ReleaseMessage(RtsMessage* message) {
    if (message == nullptr) {
        return;
    }
    // Saved before the reset, because the table row of this kind is needed below. Afterwards the
    // kind is None and the pointers are null, so a second call does nothing.
    const RtsMessageKind kind = message->kind;
    message->kind = RtsMessageKind::None;
    FreeField(message->text);
    // IsKind comes first since Row doesn't check its index. The strings have to go before the
    // payload, which holds the only pointers to them.
    if (IsKind(kind) && Row(kind).release != nullptr && message->payload != nullptr) {
        Row(kind).release(message->payload);
    }
    std::free(message->payload);
    message->payload = nullptr;
}

// Decoders -------------------------------------------------------------------------------------------

int DecodeResultCode(RtsMessageBuffer* buffer, RtsMessage* message) {
    // The code is the whole payload and owns no strings, which is why the table gives this kind no
    // release function.
    return Decode<RtsResultCodePayload>(buffer, message, RtsMessageKind::ResultCode,
                                        [](RtsMessageBuffer* b, auto& p) { return ReadFields(b, p.code); });
}

int DecodeEvtTargetInfo(RtsMessageBuffer* buffer, RtsMessage* message) {
    return Decode<RtsTargetInfoPayload>(buffer, message, RtsMessageKind::EvtTargetInfo,
                                        [](RtsMessageBuffer* b, auto& p) { return ReadFields(b, p.info); });
}

namespace {
// Three kinds share this layout and differ only in the kind recorded. Their table rows must
// therefore keep the same payload size and release function.
int DecodePresenceLayout(RtsMessageBuffer* buffer, RtsMessage* message, RtsMessageKind kind) {
    return Decode<RtsPresencePayload>(
        buffer, message, kind, [](RtsMessageBuffer* b, auto& p) { return ReadFields(b, p.ids, p.texts); });
}
} // namespace

int DecodeEvtPresence(RtsMessageBuffer* buffer, RtsMessage* message) {
    return DecodePresenceLayout(buffer, message, RtsMessageKind::EvtPresence);
}

int DecodeEvtChain(RtsMessageBuffer* buffer, RtsMessage* message) {
    return DecodePresenceLayout(buffer, message, RtsMessageKind::EvtChain);
}

int DecodeEvtVariable(RtsMessageBuffer* buffer, RtsMessage* message) {
    return DecodePresenceLayout(buffer, message, RtsMessageKind::EvtVariable);
}

int DecodeEvtReference(RtsMessageBuffer* buffer, RtsMessage* message) {
    return Decode<RtsReferencePayload>(
        buffer, message, RtsMessageKind::EvtReference,
        [](RtsMessageBuffer* b, auto& p) { return ReadFields(b, p.ids, p.text, p.value); });
}

int DecodeEvtMsgOut(RtsMessageBuffer* buffer, RtsMessage* message) {
    return Decode<RtsMsgOutPayload>(buffer, message, RtsMessageKind::EvtMsgOut,
                                    [](RtsMessageBuffer* b, auto& p) {
                                        // The arguments stand in wire order, with the number
                                        // between the two names and the three texts.
                                        return ReadFields(b, p.ids, p.names[0], p.names[1], p.value, p.texts);
                                    });
}

int DecodeEvtMsgIn(RtsMessageBuffer* buffer, RtsMessage* message) {
    return Decode<RtsMsgInPayload>(
        buffer, message, RtsMessageKind::EvtMsgIn,
        [](RtsMessageBuffer* b, auto& p) { return ReadFields(b, p.ids, p.names[0], p.names[1], p.texts); });
}

int DecodeEvtMsgOutIn(RtsMessageBuffer* buffer, RtsMessage* message) {
    return Decode<RtsMsgOutInPayload>(
        buffer, message, RtsMessageKind::EvtMsgOutIn, [](RtsMessageBuffer* b, auto& p) {
            // Sender-side order continues into the peer fields: the second pair of numbers and
            // names follows the value, and the three texts come last. Reordering the arguments
            // would change the format that is accepted.
            return ReadFields(b, p.ids, p.names[0], p.names[1], p.value, p.peerIds, p.peerNames[0],
                              p.peerNames[1], p.texts);
        });
}

int DecodeEvtRtsStatus(RtsMessageBuffer* buffer, RtsMessage* message) {
    return Decode<RtsStatusPayload>(
        buffer, message, RtsMessageKind::EvtRtsStatus, [](RtsMessageBuffer* b, auto& p) {
            return ReadFields(b, p.values[0], p.values[1], p.values[2], p.values[3]);
        });
}

int DecodeEvtHistory(RtsMessageBuffer* buffer, RtsMessage* message) {
    return Decode<RtsHistoryPayload>(
        buffer, message, RtsMessageKind::EvtHistory,
        [](RtsMessageBuffer* b, auto& p) { return ReadFields(b, p.first, p.texts); });
}

// Serves kinds with payload size 0. Decode can't be used for them, as it takes the null from
// AllocatePayload for a failure. The message is left untouched, including its kind.
int DecodeNoPayload(RtsMessageBuffer* buffer, RtsMessage*) {
    if (buffer == nullptr) {
        return kRtsNullArgument;
    }
    buffer->error = kRtsOk;
    return kRtsOk;
}

// Succeeds without reading a field, allocating a payload or clearing an older error, so its result
// says nothing about the message's contents.
int DecodeUnreadPayload(RtsMessageBuffer*, RtsMessage*) {
    return kRtsOk;
}

// Releases -------------------------------------------------------------------------------------------

void ReleaseEvtTargetInfo(void* payload) {
    ReleaseAs<RtsTargetInfoPayload>(payload, [](auto& p) { FreeField(p.info); });
}

// The table also uses this for evtChain and evtVariable, which are decoded into the same record.
void ReleaseEvtPresence(void* payload) {
    ReleaseAs<RtsPresencePayload>(payload, [](auto& p) { FreeField(p.texts); });
}

void ReleaseEvtReference(void* payload) {
    ReleaseAs<RtsReferencePayload>(payload, [](auto& p) { FreeField(p.text); });
}

void ReleaseEvtMsgOut(void* payload) {
    // Has to cover each string member the matching decoder fills; one added there but not here
    // would leak.
    ReleaseAs<RtsMsgOutPayload>(payload, [](auto& p) {
        FreeField(p.names);
        ReleaseStrTriple(p.texts);
    });
}

void ReleaseEvtMsgIn(void* payload) {
    ReleaseAs<RtsMsgInPayload>(payload, [](auto& p) {
        FreeField(p.names);
        ReleaseStrTriple(p.texts);
    });
}

void ReleaseEvtMsgOutIn(void* payload) {
    ReleaseAs<RtsMsgOutInPayload>(payload, [](auto& p) {
        FreeField(p.names);
        // The peer names are allocated separately from the names above and need their own release.
        FreeField(p.peerNames);
        ReleaseStrTriple(p.texts);
    });
}

void ReleaseEvtHistory(void* payload) {
    ReleaseAs<RtsHistoryPayload>(payload, [](auto& p) {
        FreeField(p.first);
        FreeField(p.texts);
    });
}

// An array parameter is really a pointer, so the length is fixed at three and null can be tested.
// Each entry becomes null once freed.
void ReleaseStrTriple(char* texts[3]) {
    if (texts != nullptr) {
        for (int i = 0; i < 3; ++i) {
            FreeField(texts[i]);
        }
    }
}

// Gives rows without owned strings a callable function; ReleaseMessage also accepts null in its
// place.
void ReleaseNothing(void*) {}

// Kind table -----------------------------------------------------------------------------------------

namespace {
// Taking sizes from the types keeps the rows right when a payload record changes.
template <class Payload>
constexpr std::size_t kSize = sizeof(Payload);
using Unread1 = RtsUnreadPayload<1>;
using Unread2 = RtsUnreadPayload<2>;
using Unread4 = RtsUnreadPayload<4>;
} // namespace

// A row's index is the number of its kind, so the order must follow the enum: commandDaemon is row
// 17 in both. The names are the text written after the header prefix. Each size must match the
// type its decoder fills, or Decode would write outside the allocation. The decoder is null for
// imAlive and requestInfo, so it needs a test before a call.
const RtsMessageKindRow RtsMessageKindTable[kRtsMessageKindCount + 1] = {
    {"", nullptr, nullptr, 0},
    {"imAlive", nullptr, nullptr, 0},
    {"resultCode", DecodeResultCode, nullptr, kSize<RtsResultCodePayload>},
    {"evtTargetInfo", DecodeEvtTargetInfo, ReleaseEvtTargetInfo, kSize<RtsTargetInfoPayload>},
    {"evtPresence", DecodeEvtPresence, ReleaseEvtPresence, kSize<RtsPresencePayload>},
    {"evtReference", DecodeEvtReference, ReleaseEvtReference, kSize<RtsReferencePayload>},
    {"evtChain", DecodeEvtChain, ReleaseEvtPresence, kSize<RtsPresencePayload>},
    {"evtVariable", DecodeEvtVariable, ReleaseEvtPresence, kSize<RtsPresencePayload>},
    {"evtMsgOut", DecodeEvtMsgOut, ReleaseEvtMsgOut, kSize<RtsMsgOutPayload>},
    {"evtMsgIn", DecodeEvtMsgIn, ReleaseEvtMsgIn, kSize<RtsMsgInPayload>},
    {"evtMsgOutIn", DecodeEvtMsgOutIn, ReleaseEvtMsgOutIn, kSize<RtsMsgOutInPayload>},
    {"evtRtsStatus", DecodeEvtRtsStatus, ReleaseNothing, kSize<RtsStatusPayload>},
    {"evtHistory", DecodeEvtHistory, ReleaseEvtHistory, kSize<RtsHistoryPayload>},
    {"requestInfo", nullptr, nullptr, 0},
    {"closeSession", DecodeNoPayload, ReleaseNothing, 0},
    {"createDaemon", DecodeUnreadPayload, ReleaseNothing, kSize<Unread1>},
    {"updateDaemon", DecodeUnreadPayload, ReleaseNothing, kSize<Unread1>},
    {"commandDaemon", DecodeUnreadPayload, ReleaseNothing, kSize<Unread1>},
    {"refreshDaemon", DecodeUnreadPayload, ReleaseNothing, kSize<Unread1>},
    {"destroyDaemon", DecodeNoPayload, ReleaseNothing, 0},
    {"addActor", DecodeUnreadPayload, ReleaseNothing, kSize<Unread2>},
    {"delActor", DecodeUnreadPayload, ReleaseNothing, kSize<Unread2>},
    {"addPort", DecodeUnreadPayload, ReleaseNothing, kSize<Unread2>},
    {"delPort", DecodeUnreadPayload, ReleaseNothing, kSize<Unread2>},
    {"addState", DecodeUnreadPayload, ReleaseNothing, kSize<Unread2>},
    {"delState", DecodeUnreadPayload, ReleaseNothing, kSize<Unread2>},
    {"addChain", DecodeUnreadPayload, ReleaseNothing, kSize<Unread4>},
    {"delChain", DecodeUnreadPayload, ReleaseNothing, kSize<Unread4>},
    {"addVar", DecodeUnreadPayload, ReleaseNothing, kSize<Unread2>},
    {"delVar", DecodeUnreadPayload, ReleaseNothing, kSize<Unread2>},
    {"setVar", DecodeUnreadPayload, ReleaseNothing, kSize<Unread2>},
    {"getVar", DecodeUnreadPayload, ReleaseNothing, kSize<Unread2>},
    {"injectMsg", DecodeUnreadPayload, ReleaseNothing, kSize<Unread4>},
};
