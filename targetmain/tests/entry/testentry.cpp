// Test stand-in for the run-time system's entry points: prints which entry was called and the
// arguments it got, one a line, and returns the leading number of the last argument.
#include "hymain.h"

#include <cstdio>
#include <cstdlib>

namespace {

int Report(const char* entry, int argc, const char* const* argv) {
    std::printf("%s argc=%d\n", entry, argc);
    for (int i = 1; i < argc; ++i) {
        std::printf("[%s]\n", argv[i]);
    }
    return argc > 1 ? std::atoi(argv[argc - 1]) : 0;
}

} // namespace

int HYMain::entryPoint(int argc, const char* const* argv) {
    return Report("member", argc, argv);
}

extern "C" int HYMain_entryPoint(int argc, char** argv) {
    return Report("flat", argc, argv);
}
