// Loads a model file from arbitrary text. A file that cannot be loaded must give ModelError; any
// other exception escapes and is reported as a crash.
#include "SimHost.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        std::unique_ptr<simhost::Host> host = simhost::Host::FromText(text, "fuzz.json");
        if (host->Application() == nullptr)
            std::abort();
    } catch (const simhost::ModelError&) {
    }
    return 0;
}
