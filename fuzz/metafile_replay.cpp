// Metafile bits as the clipboard's picture hands them over: taken by SetMetaFileBitsEx, given back
// unchanged by GetMetaFileBitsEx, and replayed record by record onto a device context.
#include "Check.h"
#include "win/gdi.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    HMETAFILE metafile = SetMetaFileBitsEx(static_cast<UINT>(size), data);
    if (metafile == nullptr)
        return 0;
    const UINT length = GetMetaFileBitsEx(metafile, 0, nullptr);
    FUZZ_CHECK(length == size);
    std::vector<BYTE> bits(length);
    FUZZ_CHECK(GetMetaFileBitsEx(metafile, length, bits.data()) == length);
    FUZZ_CHECK(length == 0 || std::memcmp(bits.data(), data, length) == 0);
    {
        DeviceContext device;
        PlayMetaFile(&device, metafile);
    }
    FUZZ_CHECK(DeleteMetaFile(metafile));
    return 0;
}
