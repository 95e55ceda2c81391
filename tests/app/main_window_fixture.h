// The main window for the tests of one suite: made hidden (it is never shown) and activated
// once before the suite's first test, so the start sequence has run, and deleted after the last.
#pragma once
#include <gtest/gtest.h>
#include <exception>
#include <string>
#include "app/mainform.h"
#include "platform/desktop/application.h"

class MainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        try {
            platform::application().initialize();
            window = new TorbMain();
            window->FormActivate();
        } catch (const std::exception& error) {
            makeError = error.what();
        }
    }
    static void TearDownTestSuite() {
        delete window;
        window = nullptr;
    }
    void SetUp() override { ASSERT_NE(window, nullptr) << "the main window was not made: " << makeError; }

    inline static TorbMain* window = nullptr;
    inline static std::string makeError;
};
