// Reads run-time-system messages from arbitrary bytes: every field reader and every decoder of the
// kind table, from a position and over a received length the input chooses. The text is not
// terminated, so a read past the received length is caught.
//
// Input: kind byte, position byte, length-cut byte, then the received text.
#include "Check.h"
#include "common/RtsMessage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool InText(const RtsMessageBuffer& buffer) {
    return buffer.position >= 0 && buffer.position <= buffer.size;
}

// Reads the fields one after another, each by the marker that opens it, until one fails.
void ReadAllFields(RtsMessageBuffer buffer) {
    for (int guard = 0; guard < 10000; ++guard) {
        const bool isInt = buffer.position >= 0 && buffer.position + 1 < buffer.size &&
                           buffer.text[buffer.position + 1] == 'I';
        int result;
        if (isInt) {
            std::int32_t value;
            result = ReadIntField(&buffer, &value);
        } else {
            char* text = nullptr;
            result = ReadStrField(&buffer, &text);
            FUZZ_CHECK((result == kRtsOk) == (text != nullptr));
            std::free(text);
        }
        if (result != kRtsOk) {
            FUZZ_CHECK(buffer.error == result);
            return;
        }
        FUZZ_CHECK(InText(buffer));
    }
}

// Writes the fields the bytes describe and reads them back: what is read is what was written.
void RoundTrip(const std::uint8_t* data, std::size_t size) {
    std::vector<char> text(size * 16 + 64);
    RtsMessageBuffer out{static_cast<int>(text.size() - 1), 0, 0, text.data()};
    if (WriteMessageHeader(&out, RtsMessageKind::EvtPresence) != kRtsOk)
        return;
    std::vector<std::int32_t> ints;
    std::vector<std::string> strs;
    std::vector<bool> isInt;
    for (std::size_t i = 0; i < size;) {
        const std::uint8_t tag = data[i++];
        if (tag & 1) {
            std::int32_t value = 0;
            std::size_t n = std::min<std::size_t>(4, size - i);
            std::memcpy(&value, data + i, n);
            i += n;
            FUZZ_CHECK(WriteIntField(&out, value) == kRtsOk);
            ints.push_back(value);
            isInt.push_back(true);
        } else {
            std::size_t n = std::min<std::size_t>(tag >> 1, size - i);
            std::string s(reinterpret_cast<const char*>(data + i), n);
            i += n;
            s = s.c_str(); // a written text ends at its first zero
            FUZZ_CHECK(WriteStrField(&out, s.c_str()) == kRtsOk);
            strs.push_back(s);
            isInt.push_back(false);
        }
    }
    RtsMessageBuffer in{out.position, 5 + 11, 0, text.data()}; // behind "FUNC_evtPresence"
    std::size_t nextInt = 0, nextStr = 0;
    for (bool kindIsInt : isInt) {
        if (kindIsInt) {
            std::int32_t value;
            FUZZ_CHECK(ReadIntField(&in, &value) == kRtsOk && value == ints[nextInt++]);
        } else {
            char* read = nullptr;
            FUZZ_CHECK(ReadStrField(&in, &read) == kRtsOk && strs[nextStr++] == read);
            std::free(read);
        }
    }
    FUZZ_CHECK(in.position == out.position);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    const int kind = data[0] % (kRtsMessageKindCount + 2);
    const int position = static_cast<int>(data[1]) - 4; // a few before the text, most within
    const std::size_t cut = data[2];
    data += 3;
    size -= 3;

    // Exactly the received bytes, with nothing after them.
    std::vector<char> received(data, data + size);
    const int length = static_cast<int>(size > cut ? size - cut % 4 : size);
    RtsMessageBuffer buffer{length, position, 0, received.data()};

    ReadAllFields(buffer);

    if (kind >= 1 && kind <= kRtsMessageKindCount) {
        const RtsMessageKindRow& row = RtsMessageKindTable[kind];
        if (row.decode != nullptr) {
            RtsMessage message;
            RtsMessageBuffer b = buffer;
            const int result = row.decode(&b, &message);
            if (result != kRtsOk) {
                FUZZ_CHECK(message.kind == RtsMessageKind::None && message.payload == nullptr);
            } else if (message.kind != RtsMessageKind::None) { // the unread kinds make no payload
                FUZZ_CHECK(static_cast<int>(message.kind) == kind);
                FUZZ_CHECK((message.payload != nullptr) == (row.payloadSize > 0));
            }
            FUZZ_CHECK(result != kRtsOk || b.position == buffer.position || InText(b));
            ReleaseMessage(&message);
            FUZZ_CHECK(message.payload == nullptr && message.text == nullptr);
        }
    }

    std::int32_t pair[2];
    RtsMessageBuffer b = buffer;
    ReadIntPair(&b, pair);
    char* triple[3] = {};
    b = buffer;
    ReadStrTriple(&b, triple);
    ReleaseStrTriple(triple);

    RoundTrip(data, std::min<std::size_t>(size, 512));
    return 0;
}
