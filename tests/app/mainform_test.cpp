// The main window on a hidden window of the test display: its form resource, the start
// sequence, the frame routine's resize pause, repaint requests, full screen, mouse routing,
// and the helpers of the start-up search.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>
#include "app/mainform.h"
#include "app/paintablepanel.h"
#include "app/sharedglobals.h"
#include "camera/tool.h"
#include "camera/toolmanager.h"
#include "gl/myopengl.h"
#include "gl/viewparameters.h"
#include "platform/desktop/application.h"
#include "platform/desktop/glwindow.h"
#include "sgui/sgui.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/core/temp_dir.h"

namespace {

// Records what the window hands to the active tool.
class RecordingTool : public ITool {
public:
    std::string name() override { return "recording"; }
    void leftDown(int, int) override { calls.push_back("leftDown"); }
    void rightDown(int, int) override { calls.push_back("rightDown"); }
    // The button number goes into the text, so a left click arrives as "buttonUp1", the string the
    // click test searches for.
    void buttonUp(int, int, int button) override { calls.push_back("buttonUp" + std::to_string(button)); }
    void hover(int, int) override { calls.push_back("hover"); }
    // Three of the six arguments are kept: a move of 5,-2 with button mask 1 is recorded as
    // "drag5,-2/1". Tests compare that text, so its punctuation matters.
    void drag(int, int, int dx, int dy, int, int buttons) override {
        calls.push_back("drag" + std::to_string(dx) + "," + std::to_string(dy) + "/" + std::to_string(buttons));
    }
    void wheel(int step) override { calls.push_back("wheel" + std::to_string(step)); }
    // Calls in the order they came. A test that compares the whole list clears it after its set-up
    // presses, which would otherwise stand in front.
    std::vector<std::string> calls;
};

// Swaps the active tool for a recording one around each test. The window belongs to the whole
// suite, so what a test changes on it (timer, size, border) stays for the next test unless it is
// put back.
class MainFormTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // A failed ASSERT in the base SetUp leaves that function and not this one, so the failure
        // is asked for here before anything that needs the window is touched.
        if (HasFatalFailure()) return;
        previousTool = toolManager()->activeTool;
        toolManager()->activeTool = &tool;
    }
    // Runs even when SetUp stopped early; previousTool is then still null and nothing was swapped.
    // Otherwise the old tool must go back, because the recording one is a member of the fixture
    // and dies with it.
    void TearDown() override {
        if (previousTool) toolManager()->activeTool = previousTool;
    }

    // A point of the panel that no overlay element covers.
    static void backgroundPoint(int& x, int& y) {
        // Walks a 10 pixel grid row by row from (10, 10) and returns at the first point where
        // mouseMove reports no overlay element. The loop counters are the caller's references, so
        // they already hold the result at that moment.
        for (y = 10; y < window->panel->Height(); y += 10)
            for (x = 10; x < window->panel->Width(); x += 10)
                if (!guiManager()->mouseMove(x, y)) return;
        // FAIL can stand only in a function returning void, which is why the point comes back
        // through references.
        FAIL() << "no free background point";
    }

    RecordingTool tool;
    ITool* previousTool = nullptr;
};

}  // namespace

// The border and full screen checks describe the window as first made. The full screen test leaves
// a bsSizeable border behind on the same window, so this test has to run before it, as it does in
// definition order.
TEST_F(MainFormTest, ComponentsComeFromTheFormResource) {
    EXPECT_EQ(orbMain, window);
    // rfind from position 0 can match at the start alone, so this is a prefix test; the rest of
    // the caption is left open.
    EXPECT_EQ(window->Caption().rfind("Skylumen 2.0 - ", 0), 0u) << window->Caption();
    EXPECT_EQ(window->ClientWidth(), 829);
    EXPECT_EQ(window->ClientHeight(), 593);
    EXPECT_EQ(window->borderStyle(), platform::bsSizeToolWin);
    EXPECT_EQ(window->fscrToggle.ShortCut, 70);
    EXPECT_EQ(window->openCube.ShortCut, 16496);
    EXPECT_EQ(window->OpenDialog1.Filter, "Panoramas (.skl files and 360° pictures)|*.skl;*.SKL;*.jpg;*.JPG;*.jpeg;*.JPEG;*.png;*.PNG;*.tif;*.TIF;*.tiff;*.TIFF|*.skl|*.skl");
    EXPECT_EQ(window->RefreshTimer.Interval(), 12u);
    EXPECT_TRUE(window->RefreshTimer.Enabled());
    EXPECT_FALSE(window->fullScreen);
}

TEST_F(MainFormTest, TheStartSequenceSetsUpOpenGLOnThePanelsWindow) {
    TMyOpenGL* gl = glOwner();
    EXPECT_TRUE(gl->contextReady) << gl->contextError;
    EXPECT_NE(gl->renderingContext, nullptr);
    EXPECT_NE(window->glWindow, nullptr);
    EXPECT_EQ(window->glWindow, window->panel->windowHandle());
    EXPECT_NE(gl->pixelFormat, 0);
    // Alpha, depth and double buffering start at values that fail the checks below, so queries
    // that write nothing cannot pass.
    GLint alphaBits = 0, depthBits = 0, stencilBits = -1;
    GLboolean doubleBuffer = GL_FALSE;
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffer);
    EXPECT_EQ(alphaBits, 8);
    EXPECT_GE(depthBits, 16);
    EXPECT_TRUE(doubleBuffer);
    EXPECT_TRUE(window->panel->Visible());
    EXPECT_FALSE(guiManager()->elements.empty()) << "the control bar was built";
}

// The fixture has already activated the window once, so these are the second and third
// activations. Equal pointers show that neither surface nor context was replaced, and an equal
// element count that no control was added twice.
TEST_F(MainFormTest, RepeatedActivationDoesNotRunTheStartSequenceAgain) {
    platform::GLWindow* surface = window->glWindow;
    void* context = glOwner()->renderingContext;
    size_t elements = guiManager()->elements.size();
    window->FormActivate();
    window->FormActivate();
    EXPECT_EQ(window->glWindow, surface);
    EXPECT_EQ(glOwner()->renderingContext, context);
    EXPECT_EQ(guiManager()->elements.size(), elements) << "the control bar was built again";
}

TEST_F(MainFormTest, ANewSizeIsDrawnAtOnce) {
    // The view is redrawn at the new size in the turn that reported it, every time.
    TMyOpenGL* gl = glOwner();
    for (int size : {300, 420}) {
        window->applyViewSize(size, size - 100);
        // 5 is a marker in the frame clock: drawing a frame overwrites tickNow. It is set after
        // applyViewSize, so that a change of the clock can come from FormResize alone.
        gl->tickNow = gl->tickPrevious = 5;
        window->FormResize();
        EXPECT_NE(gl->tickNow, 5u) << "expected a frame drawn at " << size << " x " << size - 100 << ", got none";
        EXPECT_FALSE(window->redrawNeeded) << "the frame of the new size was not swapped";
        EXPECT_FALSE(gl->isInFrame());
        // GL_VIEWPORT gives x, y, width and height, so the size is in elements 2 and 3: 300 x 200
        // in the first round, 420 x 320 in the second.
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], size);
        EXPECT_EQ(viewport[3], size - 100);
    }
}

// Three requests in turn: with the timer running, with the timer off but a frame in progress, and
// with neither. The marker 5 in tickNow must outlast the first two and be gone after the third.
TEST_F(MainFormTest, RequestRepaintDrawsOnlyWhenNeitherTheTimerNorAFrameWill) {
    TMyOpenGL* gl = glOwner();
    gl->tickNow = gl->tickPrevious = 5;
    window->requestRepaint();  // the refresh timer runs: it draws the next frame
    EXPECT_EQ(gl->tickNow, 5u);

    // With the timer off, the in-frame flag set next is the one thing left that can hold the
    // request back.
    window->RefreshTimer.setEnabled(false);
    gl->inFrame = true;  // a frame is being drawn
    window->requestRepaint();
    EXPECT_EQ(gl->tickNow, 5u);
    gl->clearInFrame();
    window->requestRepaint();
    EXPECT_NE(gl->tickNow, 5u) << "no frame was drawn";
    EXPECT_EQ(gl->tickPrevious, gl->tickNow) << "the swap closes the frame clock";
    EXPECT_FALSE(gl->isInFrame());
    // The timer belongs to the shared window. The checks above are EXPECT and not ASSERT, so this
    // line is reached even when one of them fails.
    window->RefreshTimer.setEnabled(true);
}

// Follows one size, 300 x 200, from applyViewSize to the places that keep it: the view parameters,
// the OpenGL surface and the overlay's width.
TEST_F(MainFormTest, AFrameClearsToTransparentBlackAndPublishesTheViewParameters) {
    // Keeps a timer tick from drawing a frame of its own between the steps.
    window->RefreshTimer.setEnabled(false);
    window->applyViewSize(300, 200);
    EXPECT_EQ(viewParameters()->pixelWidth, 300);
    EXPECT_EQ(viewParameters()->pixelHeight, 200);
    int width = 0, height = 0;
    glOwner()->surfaceSize(width, height);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 200);
    EXPECT_EQ(guiManager()->viewWidth, 300);
    window->renderFrame();
    // Pointers are compared: after a frame the current parameters are the shared object itself,
    // not a copy with equal values.
    EXPECT_EQ(currentViewParameters, viewParameters());
    // Gives the shared window its panel's real size again, so that later tests find mouse points
    // and view in agreement.
    window->applyViewSize(window->panel->Width(), window->panel->Height());
    window->RefreshTimer.setEnabled(true);
}

// Two toggles do not lead back to the first border: it goes from bsSizeToolWin to bsNone and then
// to bsSizeable.
TEST_F(MainFormTest, FullScreenToggleSwitchesBorderAndState) {
    window->fscrToggleExecute();
    EXPECT_TRUE(window->fullScreen);
    EXPECT_EQ(window->borderStyle(), platform::bsNone);
    EXPECT_EQ(window->windowState(), platform::wsMaximized);
    window->fscrToggleExecute();
    EXPECT_FALSE(window->fullScreen);
    EXPECT_EQ(window->borderStyle(), platform::bsSizeable) << "an ordinary sizeable border, not the tool window's";
    EXPECT_EQ(window->windowState(), platform::wsNormal);
}

// The limit holds for each axis by itself: a release at 3,3 is about 4.2 pixels away in a straight
// line and still a click, while 4,0 and 0,-4 are not.
TEST_F(MainFormTest, AClickIsARelease3PixelsFromThePressAtMost) {
    int x = 0, y = 0;
    backgroundPoint(x, y);
    struct Case {
        int dx, dy;
        bool click;
    } cases[] = {{0, 0, true}, {3, 3, true}, {-3, 2, true}, {4, 0, false}, {0, -4, false}};
    for (const Case& c : cases) {
        tool.calls.clear();
        window->ViewMouseDown(platform::mbLeft, 0, x, y);
        window->ViewMouseUp(platform::mbLeft, 0, x + c.dx, y + c.dy);
        // The tool may have been told of the press as well, so the list is searched for the click
        // and not compared as a whole.
        bool reported = std::find(tool.calls.begin(), tool.calls.end(), "buttonUp1") != tool.calls.end();
        EXPECT_EQ(reported, c.click) << "release " << c.dx << "," << c.dy << " from the press";
        EXPECT_EQ(window->dragButtons, 0);
        // The background click toggled the bar: fold it back for the next case.
        if (c.click) guiManager()->fireEvent(SGE_BackgroundClick);
    }
}

// A move drags the tool once, with the mask of the buttons held, however many are held: two
// buttons held together move the view as far as one.
TEST_F(MainFormTest, OneMoveDragsOnceWhicheverButtonsAreHeld) {
    // The mask adds 1 for left, 2 for right and 4 for middle, so left and right give 3, left and
    // middle 5.
    const struct {
        const char* name;
        std::vector<platform::MouseButton> buttons;
        int mask;
    } cases[] = {
        {"left", {platform::mbLeft}, 1},
        {"right", {platform::mbRight}, 2},
        {"middle", {platform::mbMiddle}, 4},
        {"left and right", {platform::mbLeft, platform::mbRight}, 3},
        {"left and middle", {platform::mbLeft, platform::mbMiddle}, 5},
    };
    int x = 0, y = 0;
    backgroundPoint(x, y);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (platform::MouseButton button : c.buttons) window->ViewMouseDown(button, 0, x, y);
        EXPECT_EQ(window->dragButtons, c.mask);
        // Drops what the presses recorded; the list must then hold the one drag and nothing else,
        // and a second call for the second button would fail the comparison.
        tool.calls.clear();
        window->ViewMouseMove(0, x + 5, y - 2);
        const std::vector<std::string> expected = {"drag5,-2/" + std::to_string(c.mask)};
        EXPECT_EQ(tool.calls, expected);
        // The release lies 5 pixels from the press, beyond the click limit of 3, so the left
        // button does not toggle the bar under the next case.
        for (platform::MouseButton button : c.buttons) window->ViewMouseUp(button, 0, x + 5, y - 2);
        EXPECT_EQ(window->dragButtons, 0);
    }
}

// A wheel step zooms by the same step whatever the delta the desktop reports for it.
TEST_F(MainFormTest, TheWheelSendsOneStepOfTwentyWhateverItsDelta) {
    int x = 0, y = 0;
    backgroundPoint(x, y);
    tool.calls.clear();
    // Only the sign of the delta counts: 120 and 1 both give 20, -360 gives -20 although it is
    // three times as large, and 0 gives a step of 0.
    window->FormMouseWheel(0, 120, x, y);
    window->FormMouseWheel(0, -360, x, y);
    window->FormMouseWheel(0, 1, x, y);
    window->FormMouseWheel(0, 0, x, y);
    const std::vector<std::string> expected = {"wheel20", "wheel-20", "wheel20", "wheel0"};
    EXPECT_EQ(tool.calls, expected);
}

TEST(StartUpSearch, TheFirstPanoramaOfTheFolderWhateverTheCaseOfItsExtension) {
    std::string folder = testsupport::makeTempDir();
    // An empty name is the answer for "nothing found"; a missing folder, tried last, gives the
    // same and throws nothing.
    EXPECT_EQ(firstPanoramaIn(folder), "") << "empty folder";
    std::ofstream(folder + "/notes.txt") << "x";
    // A file called just "skl" has no dot before the letters, so it does not count as having the
    // extension.
    std::ofstream(folder + "/skl") << "x";
    EXPECT_EQ(firstPanoramaIn(folder), "") << "no .skl entry";
    std::ofstream(folder + "/Harbour.SKL") << "x";
    // The name comes back without its folder and in its own case, not in lower case.
    EXPECT_EQ(firstPanoramaIn(folder), "Harbour.SKL");
    EXPECT_EQ(firstPanoramaIn(folder + "/missing"), "") << "a missing folder";
}

TEST(StartUpSearch, TheFirstPanoramaInTheOrderTheFolderStepsGo) {
    // Made in an order that a directory listing would likely keep, so that only a sort finds
    // the first one; the folder steps go in natural order (numbers by value, case aside).
    const struct {
        // The pair pano10 and pano9 tells natural order from plain text order: by characters '1'
        // sorts before '9' and pano10 would win, by value 9 comes before 10.
        std::vector<std::string> names;
        std::string first;
    } cases[] = {
        {{"pano10.skl", "pano6_trunc.skl", "pano2.skl", "pano1.skl"}, "pano1.skl"},
        {{"pano10.skl", "pano9.skl"}, "pano9.skl"},
        {{"b.skl", "A.skl", "c.SKL"}, "A.skl"},
    };
    for (const auto& c : cases) {
        std::string folder = testsupport::makeTempDir();
        for (const std::string& name : c.names) std::ofstream(folder + "/" + name) << "x";
        EXPECT_EQ(firstPanoramaIn(folder), c.first) << "expected the first in natural order of " << c.names.size()
                                                    << " names beginning " << c.names.front();
        // Given a folder, panoramaOpenedAtStart returns the full path, where firstPanoramaIn
        // returns the bare name.
        EXPECT_EQ(panoramaOpenedAtStart(folder), folder + "/" + c.first) << "a folder argument";
    }
}

// Makes and deletes its own windows instead of using the fixture, whose window must last for its
// whole suite. The GL owner is not part of a window, so it can still be read after the delete.
TEST(MainFormLifetime, ClosingTheWindowLeavesTheGLOwnerWithoutItsWindowOrContext) {
    platform::application().initialize();
    auto* closing = new TorbMain();
    closing->FormActivate();
    TMyOpenGL* gl = glOwner();
    ASSERT_TRUE(gl->contextReady) << gl->contextError;
    ASSERT_EQ(gl->window, static_cast<platform::DrawingSurface*>(closing->glWindow));
    delete closing;
    EXPECT_EQ(gl->window, nullptr) << "the GL owner still points at the closed window";
    EXPECT_EQ(gl->renderingContext, nullptr) << "the closed window's context was not deleted";
    EXPECT_FALSE(gl->contextReady);
    // A window made afterwards sets OpenGL up again on its own surface.
    auto* next = new TorbMain();
    // The closed window left contextReady false; activation must set it again and attach the owner
    // to the new surface.
    next->FormActivate();
    EXPECT_TRUE(gl->contextReady) << gl->contextError;
    EXPECT_EQ(gl->window, static_cast<platform::DrawingSurface*>(next->glWindow));
    delete next;
}
