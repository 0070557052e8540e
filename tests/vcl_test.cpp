// The window layer's rules that need no window: how byte texts are shown, the error
// box text, and how exceptions from handlers are reported.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/errors.h"
#include "tests/window_test_support.h"
#include "vcl/application.h"

namespace korvane::vcl {
namespace {

// Checks the text an error box gets and which exceptions open one. The fixture's Handle passes an
// exception_ptr to Application.HandleException under a watcher and returns what was seen, so one
// helper serves the program's own exceptions, standard ones and a thrown int. The last test goes
// through Dispatch instead, where the exception starts inside a handler.
TEST(ErrorBoxText, APeriodIsAddedWhenTheLastByteSortsAfterThePeriod) {
    struct Case {
        std::string message;
        std::string text;
    };
    const Case cases[] = {
        {"Stream write error", "Stream write error."},
        {"code 5", "code 5."},
        {"path/", "path/."},      // "/" is the byte after "."
        {"Done.", "Done."},
        {"Stop!", "Stop!"},       // below "."
        {"a -", "a -"},
        {"trailing blank ", "trailing blank "},
        {"", ""},
        {"Caf\xC3\xA9", "Caf\xC3\xA9."},  // a byte of 0x80 and above sorts after "."
        {"Caf\xE9", "Caf\xE9."},
    };
    // The rule compares the last byte with "." (0x2E): "5" (0x35) gets a period, while "-" (0x2D)
    // and a blank (0x20) do not. Bytes must count as unsigned, since 0xA9 as a signed char would
    // be negative and sort below.
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorBoxText(c.message), c.text) << "message: " << c.message;
    }
}

// Application.HandleException with the real error box, seen and closed by the watcher.
class HandleExceptionTest : public ::testing::Test {
protected:
    testing::ErrorBoxWatcher::Seen Handle(std::exception_ptr error) {
        // The watcher must exist before the call, as the box opens and closes within it; the
        // result is returned by value and so outlives the watcher.
        testing::ErrorBoxWatcher watcher;
        Application.HandleException(error);
        return watcher.seen();
    }
};

TEST_F(HandleExceptionTest, AnExceptionIsShownInTheStopBoxCaptionedWithTheTitle) {
    const auto seen = Handle(std::make_exception_ptr(EFCreateError("Cannot create file \"/x/y\". Is a directory")));
    EXPECT_EQ(seen.boxes, 1);
    EXPECT_EQ(seen.caption, "KRV04");
    EXPECT_EQ(seen.text, "Cannot create file \"/x/y\". Is a directory.");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    // The whole set of buttons is compared, so a second button beside Ok would fail the test.
    EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(seen.modality, Qt::ApplicationModal);
}

TEST_F(HandleExceptionTest, AnAbortIsDroppedWithoutABox) {
    EXPECT_EQ(Handle(std::make_exception_ptr(EAbort("quietly"))).boxes, 0);
}

TEST_F(HandleExceptionTest, AnythingElseGetsTheGenericBox) {
    const auto fromStd = Handle(std::make_exception_ptr(std::runtime_error("bad thing")));
    EXPECT_EQ(fromStd.boxes, 1);
    EXPECT_EQ(fromStd.caption, "KRV04");
    EXPECT_EQ(fromStd.text, "Unexpected error: bad thing.");

    // An int carries no message to quote, so this text is fixed, unlike the one above that
    // includes what().
    const auto fromInt = Handle(std::make_exception_ptr(42));
    EXPECT_EQ(fromInt.boxes, 1);
    EXPECT_EQ(fromInt.text, "Unexpected error of an unknown kind.");
}

TEST_F(HandleExceptionTest, APlainTextMessageIsNotReadAsMarkup) {
    // The tags and the ampersand must come back unchanged; only the period is added, because "y"
    // sorts after it.
    EXPECT_EQ(Handle(std::make_exception_ptr(Exception("<b>x</b> & y"))).text, "<b>x</b> & y.");
}

TEST(Dispatch, WhatAHandlerRaisesNeverReachesTheCaller) {
    testing::ErrorBoxWatcher watcher;
    bool ran = false;
    const TNotifyEvent handler = [&ran](TObject*) {
        // Set before the throw, so the test can tell a caught exception from a handler that was
        // not called.
        ran = true;
        throw Exception("from the handler");
    };
    EXPECT_NO_THROW(Application.Dispatch(handler, nullptr));
    EXPECT_TRUE(ran);
    EXPECT_EQ(watcher.seen().boxes, 1);
    EXPECT_EQ(watcher.seen().text, "from the handler.");
}

}  // namespace
}  // namespace korvane::vcl
