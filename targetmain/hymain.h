// Entry points of the target run-time system, which a target application is linked with: a static
// member function of HYMain, or a plain function for a run-time system built without classes.
#pragma once

class HYMain {
public:
    static int entryPoint(int argc, const char* const* argv);
};

extern "C" int HYMain_entryPoint(int argc, char** argv);
