// The window layer's tests take their dialog templates from the test module
// (modules/UiTestModule.cpp), made the resource handle for each test.
#pragma once

#include "ui/ui.h"
#include "win/module.h"

#include <gtest/gtest.h>

class UiTestModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibrary(UI_TEST_MODULE);
        ASSERT_NE(module_, nullptr) << LastLoadError();
        previous_ = AfxGetResourceHandle();
        AfxSetResourceHandle(module_);
    }
    void TearDown() override {
        AfxSetResourceHandle(previous_);
        FreeLibrary(module_);
    }
    HMODULE module_ = nullptr;
    HMODULE previous_ = nullptr;
};
