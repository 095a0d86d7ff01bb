// The text message protocol of the target run-time system: a writer that builds messages into a
// caller's buffer, readers of typed fields, the table of the 32 message kinds and the decoders that turn
// a received message's fields into a payload record.
//
// Wire form: "FUNC_" and the kind name, then fields: " INT %d" for integers, " STR %d " and exactly that
// many bytes for strings.
#pragma once

#include <cstddef>
#include <cstdint>

enum class RtsMessageKind : int {
    None = 0,
    ImAlive = 1,
    ResultCode,
    EvtTargetInfo,
    EvtPresence,
    EvtReference,
    EvtChain,
    EvtVariable,
    EvtMsgOut,
    EvtMsgIn,
    EvtMsgOutIn,
    EvtRtsStatus,
    EvtHistory,
    RequestInfo,
    CloseSession,
    CreateDaemon,
    UpdateDaemon,
    CommandDaemon,
    RefreshDaemon,
    DestroyDaemon,
    AddActor,
    DelActor,
    AddPort,
    DelPort,
    AddState,
    DelState,
    AddChain,
    DelChain,
    AddVar,
    DelVar,
    SetVar,
    GetVar,
    InjectMsg = 32,
};
constexpr int kRtsMessageKindCount = 32;

// Error codes, returned and kept in the buffer's error field.
enum RtsError : int {
    kRtsOk = 0,
    kRtsNullArgument = 1, // a required argument is null, or no payload could be made
    kRtsOutOfRange = 2,   // writing: kind outside 1..32; reading: the field runs past the end of the text
    kRtsNoRoom = 3,       // writing: the text would pass the capacity
    kRtsNoIntMarker = 7,
    kRtsNoIntValue = 8, // no usable number after " INT " (none, more than 19 characters, beyond int)
    kRtsNoStrMarker = 9,
    kRtsNoStrLength = 10, // no usable length after " STR " (none, too long a run, negative, beyond int)
    kRtsNoBlankAfterLength = 11,
};

// The text being written or read.
struct RtsMessageBuffer {
    int size = 0;     // writing: the capacity (text has size + 1 bytes); reading: the received length
    int position = 0; // offset of the next byte to write or read
    int error = 0;    // code of the last failure; cleared by a successful whole message
    char* text = nullptr;
};

struct RtsIntStrPair {
    std::int32_t number;
    const char* text;
};

// A decoded message. The payload's strings and the text are malloc'ed; ReleaseMessage frees them.
struct RtsMessage {
    RtsMessageKind kind = RtsMessageKind::None;
    void* payload = nullptr;
    std::int32_t reserved = 0; // not touched by the codec
    char* text = nullptr;
};

// Payload records, one per layout (INT a 32-bit integer, STR a new zero-terminated string).
struct RtsResultCodePayload { // INT
    std::int32_t code;
};
struct RtsTargetInfoPayload { // STR
    char* info;
};
struct RtsPresencePayload { // INT INT STR STR STR (also evtChain, evtVariable)
    std::int32_t ids[2];
    char* texts[3];
};
struct RtsReferencePayload { // INT INT STR INT
    std::int32_t ids[2];
    char* text;
    std::int32_t value;
};
struct RtsMsgOutPayload { // INT INT STR STR INT STR STR STR
    std::int32_t ids[2];
    char* names[2];
    std::int32_t value;
    char* texts[3];
};
struct RtsMsgInPayload { // INT INT STR STR STR STR STR
    std::int32_t ids[2];
    char* names[2];
    char* texts[3];
};
struct RtsMsgOutInPayload { // INT INT STR STR INT INT INT STR STR STR STR STR
    std::int32_t ids[2];
    char* names[2];
    std::int32_t value;
    std::int32_t peerIds[2];
    char* peerNames[2];
    char* texts[3];
};
struct RtsStatusPayload { // INT INT INT INT
    std::int32_t values[4];
};
struct RtsHistoryPayload { // STR STR STR STR
    char* first;
    char* texts[3];
};
template <int Slots>
struct RtsUnreadPayload { // kept for the kinds whose fields the codec does not read
    std::uintptr_t slots[Slots];
};

using RtsDecoder = int (*)(RtsMessageBuffer* buffer, RtsMessage* message);
using RtsRelease = void (*)(void* payload);

struct RtsMessageKindRow {
    const char* name;
    RtsDecoder decode;  // null: no payload is decoded
    RtsRelease release; // frees the payload's strings; null: nothing to free
    std::size_t payloadSize;
};
// Row 0 is empty; rows 1 to 32 are the kinds.
extern const RtsMessageKindRow RtsMessageKindTable[kRtsMessageKindCount + 1];

// Writers: each returns an error code and keeps it in the buffer's error field on failure. A failing
// field leaves the text as it was before it.
int WriteMessageHeader(RtsMessageBuffer* buffer, RtsMessageKind kind);
int WriteIntField(RtsMessageBuffer* buffer, std::int32_t value);
int WriteStrField(RtsMessageBuffer* buffer, const char* text); // null writes the empty string
int WriteIntStrPair(RtsMessageBuffer* buffer, const RtsIntStrPair* pair);
int WriteHeaderAndPair(RtsMessageBuffer* buffer, RtsMessageKind kind, const RtsIntStrPair* pair);
int WriteCommandMessage(RtsMessageBuffer* buffer, RtsMessageKind kind, const RtsIntStrPair* pair,
                        const char* const* text);
int BuildCommandDaemon(RtsMessageBuffer* buffer, const RtsIntStrPair* pair, const char* const* text);

// Readers: one field at the position, never reading at or past buffer->size. ReadIntPair and
// ReadStrTriple stop at the first failure. A string read is malloc'ed (free it).
int ReadIntField(RtsMessageBuffer* buffer, std::int32_t* out);
int ReadStrField(RtsMessageBuffer* buffer, char** out);
int ReadIntPair(RtsMessageBuffer* buffer, std::int32_t out[2]);
int ReadStrTriple(RtsMessageBuffer* buffer, char* out[3]);

// Sets the kind and gives a zero-filled payload of the table's size (null for kinds without one, for a
// null message or a kind outside 1..32).
void* AllocatePayload(RtsMessage* message, RtsMessageKind kind);
// Empties the message: kind 0, its text, the payload's strings and the payload freed.
void ReleaseMessage(RtsMessage* message);

// Decoders: the caller has read the header and set the position on the first field.
int DecodeResultCode(RtsMessageBuffer* buffer, RtsMessage* message);
int DecodeEvtTargetInfo(RtsMessageBuffer* buffer, RtsMessage* message);
int DecodeEvtPresence(RtsMessageBuffer* buffer, RtsMessage* message);
int DecodeEvtReference(RtsMessageBuffer* buffer, RtsMessage* message);
int DecodeEvtChain(RtsMessageBuffer* buffer, RtsMessage* message);
int DecodeEvtVariable(RtsMessageBuffer* buffer, RtsMessage* message);
int DecodeEvtMsgOut(RtsMessageBuffer* buffer, RtsMessage* message);
int DecodeEvtMsgIn(RtsMessageBuffer* buffer, RtsMessage* message);
int DecodeEvtMsgOutIn(RtsMessageBuffer* buffer, RtsMessage* message);
int DecodeEvtRtsStatus(RtsMessageBuffer* buffer, RtsMessage* message);
int DecodeEvtHistory(RtsMessageBuffer* buffer, RtsMessage* message);
int DecodeNoPayload(RtsMessageBuffer* buffer, RtsMessage* message);
int DecodeUnreadPayload(RtsMessageBuffer* buffer, RtsMessage* message);

// Releases: free exactly the strings of their layouts (not the payload itself).
void ReleaseEvtTargetInfo(void* payload);
void ReleaseEvtPresence(void* payload);
void ReleaseEvtReference(void* payload);
void ReleaseEvtMsgOut(void* payload);
void ReleaseEvtMsgIn(void* payload);
void ReleaseEvtMsgOutIn(void* payload);
void ReleaseEvtHistory(void* payload);
void ReleaseStrTriple(char* texts[3]);
void ReleaseNothing(void* payload);
