// The view keys: what each key asks of the window, automatic repeats, modifiers, and which keys
// count as held.
#include "app/viewkeys.h"
#include <gtest/gtest.h>
#include "platform/keys.h"

namespace {

// Keys go into a ViewKeys object through press, release and forget; press answers with a command,
// and held() tells whether a key that asked for Hold is still down. The object remembers pressed
// keys between calls, which is how a repeat is told from a new press. The tests check the answers
// and that memory, and this function puts commands into words for the failure messages.
const char* commandName(ViewKeys::Command command) {
    switch (command) {
    case ViewKeys::None: return "None";
    case ViewKeys::StepNext: return "StepNext";
    case ViewKeys::StepPrevious: return "StepPrevious";
    case ViewKeys::StartView: return "StartView";
    case ViewKeys::Hold: return "Hold";
    }
    // Reached by a value outside the enumeration. The switch has no default, so a compiler can
    // warn when a new command has no name here.
    return "?";
}

}  // namespace

TEST(ViewKeys, EachKeyAsksForItsCommand) {
    const struct {
        int key;
        int shift;
        ViewKeys::Command expected;
        // Being down is not enough to count as held: Page Down and Home answer with a command of
        // their own and leave held() false.
        bool held;
    } cases[] = {
        {platform::keyPageDown, 0, ViewKeys::StepNext, false},
        {platform::keySpace, 0, ViewKeys::StepNext, false},
        {platform::keyPageUp, 0, ViewKeys::StepPrevious, false},
        {platform::keyBackspace, 0, ViewKeys::StepPrevious, false},
        {platform::keyHome, 0, ViewKeys::StartView, false},
        {platform::keyLeft, 0, ViewKeys::Hold, true},
        {platform::keyUp, 0, ViewKeys::Hold, true},
        {platform::keyAdd, 0, ViewKeys::Hold, true},
        // Shift is what types '+' on many layouts.
        {platform::keyPlus, platform::ssShift, ViewKeys::Hold, true},
        {platform::keySubtract, 0, ViewKeys::Hold, true},
        // Ctrl and Alt make the actions' shortcuts, not view keys.
        {platform::keyPageDown, platform::ssCtrl, ViewKeys::None, false},
        {platform::keyHome, platform::ssAlt, ViewKeys::None, false},
        {platform::keyF, 0, ViewKeys::None, false},
        {platform::keyNone, 0, ViewKeys::None, false},
    };
    for (const auto& c : cases) {
        // A new object for each case, because a key left down by an earlier one would be taken for
        // a repeat.
        ViewKeys keys;
        ViewKeys::Command got = keys.press(c.key, c.shift);
        EXPECT_EQ(got, c.expected) << "key " << c.key << " shift " << c.shift << ": expected "
                                   << commandName(c.expected) << ", got " << commandName(got);
        EXPECT_EQ(keys.held(), c.held) << "key " << c.key << " shift " << c.shift << " held";
    }
}

TEST(ViewKeys, AnAutomaticRepeatAsksForNothingUntilTheKeyIsReleased) {
    ViewKeys keys;
    EXPECT_EQ(keys.press(platform::keyPageDown, 0), ViewKeys::StepNext);
    // A second press with no release between them is how an automatic repeat arrives.
    EXPECT_EQ(keys.press(platform::keyPageDown, 0), ViewKeys::None) << "a held Page Down steps once";
    keys.release(platform::keyPageDown);
    EXPECT_EQ(keys.press(platform::keyPageDown, 0), ViewKeys::StepNext) << "pressed again after its release";
}

TEST(ViewKeys, ForgettingReleasesEveryHeldKey) {
    ViewKeys keys;
    keys.press(platform::keyLeft, 0);
    keys.press(platform::keyAdd, 0);
    ASSERT_TRUE(keys.held());
    keys.release(platform::keyLeft);
    EXPECT_TRUE(keys.held()) << "the zoom key is still held";
    keys.forget();
    EXPECT_FALSE(keys.held()) << "expected nothing held after the focus went";
    // No release came for this key, so without forget this press would pass for a repeat and give
    // None.
    EXPECT_EQ(keys.press(platform::keyAdd, 0), ViewKeys::Hold) << "a forgotten key is a new press";
}
