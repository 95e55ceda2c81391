// Waiting on the display connection: a quiet connection times out, the server's answer to a
// request is either queued or ends the wait, and what SDL has read counts as queued.
#include "platform/desktop/displayconnection.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include "platform/fatalerror.h"
#include "platform/desktop/glwindow.h"

namespace {

class DisplayConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run through scripts/with-display.sh)";
        platform::initVideo();
    }

    // Lets SDL read until the server has nothing more to say for a while.
    static bool quieten(const platform::DisplayConnection& connection) {
        for (int round = 0; round < 100; ++round) {
            if (!connection.waitForInput(150)) return true;
            platform::DisplayConnection::readEvents();
        }
        return false;
    }
};

TEST_F(DisplayConnectionTest, AnUnknownWindowAttachesNothing) {
    platform::DisplayConnection connection;
    EXPECT_FALSE(connection.attach(0));
    EXPECT_FALSE(connection.attached());
}

TEST_F(DisplayConnectionTest, AQuietConnectionTimesOutAndAServerAnswerEndsTheWait) {
    platform::GLWindow window("display connection test", 120, 90, false);
    platform::DisplayConnection connection;
    ASSERT_TRUE(connection.attach(window.id()));
    ASSERT_TRUE(quieten(connection)) << "the server kept sending events to a window nobody touched";
    EXPECT_FALSE(connection.waitForInput(50)) << "nothing was sent, so the wait must time out";

    // A new size makes the server send the window's configure (and expose) events. SDL may
    // already have read them while it waited for the new size: then they are queued, which
    // the message loop looks at before it waits.
    window.setClientSize(160, 100);
    EXPECT_TRUE(connection.eventsQueued() || connection.waitForInput(5000))
        << "the server's answer to a resize was neither queued nor did it end the wait";
    platform::DisplayConnection::readEvents();
    EXPECT_TRUE(connection.eventsQueued()) << "what SDL read waits in its queue";
}

}  // namespace
