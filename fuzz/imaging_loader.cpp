// Metafile bits loaded by the imaging control from global memory, as the image converter hands
// them over: a load either gives a picture of a size from 1 to the largest side, or fails and
// leaves none (its size reads 0).
#include "Check.h"
#include "afx/afxdisp.h"
#include "imaging/Picture.h"
#include "imaging/imaging.h"
#include "win/globalmem.h"

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    COleDispatchDriver control(CreateImagingControl(), TRUE);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (size)
        std::copy(data, data + size, static_cast<BYTE*>(GlobalLock(block)));
    GlobalUnlock(block);
    static const BYTE params[] = VTS_I4 VTS_I2 VTS_I2 VTS_I4;
    short loaded = -1;
    control.InvokeHelper(imaging::kLoadMemory, DISPATCH_METHOD, VT_I2, &loaded, params, GlobalHandleToLong(block),
                         0, 1, static_cast<long>(size));
    GlobalFree(block);
    float width = -1, height = -1;
    control.GetProperty(imaging::kWidth, VT_R4, &width);
    control.GetProperty(imaging::kHeight, VT_R4, &height);
    if (loaded == 0) {
        FUZZ_CHECK(width >= 1 && width <= imaging::kMaxPictureSide);
        FUZZ_CHECK(height >= 1 && height <= imaging::kMaxPictureSide);
    } else {
        FUZZ_CHECK(width == 0 && height == 0);
    }
    return 0;
}
