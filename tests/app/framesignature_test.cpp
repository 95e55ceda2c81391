// The frame signature and the frame routine's skipping of unchanged frames: every value a frame
// draws changes the signature, nothing else does; an unchanged frame is not drawn but still
// closes the frame clock; an exposure, a new size or SKYLUMEN_DRAW_EVERY_TICK draws it anyway.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include "app/framesignature.h"
#include "app/mainform.h"
#include "app/sharedglobals.h"
#include "core/valueinertia.h"
#include "document/universe.h"
#include "gl/myopengl.h"
#include "gl/viewparameters.h"
#include "materials/materialmanager.h"
#include "sgui/sgui.h"
#include "sgui/sgui_button.h"
#include "core/widepath.h"
#include "tests/document/panorama_fixtures.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/platform/gl_test_context.h"
#include "tests/support/core/heap_memory.h"

namespace {

struct SignatureCase {
    const char* what;
    std::function<void()> change;
    bool changesThePicture;
};

TEST(FrameSignature, ChangesWithEverythingTheFrameDrawsAndNothingElse) {
    TUniverse* scene = universe();
    scene->currentProject();
    TSimpleGUIManager* overlay = guiManager();
    bool wasEnabled = overlay->enabled;
    overlay->enabled = true;
    TSimpleGUIElementPtr shown = std::make_shared<TSimpleGUIButton>(10, 50, 10, 50, "", "", -1, 0, 0);
    TSimpleGUIElementPtr hidden = std::make_shared<TSimpleGUIButton>(60, 90, 10, 50, "", "", -1, 0, 0);
    shown->visible = true;
    hidden->visible = false;
    overlay->elements.push_back(shown);
    overlay->elements.push_back(hidden);

    const std::vector<SignatureCase> cases = {
        {"nothing", [] {}, false},
        {"view direction", [scene] { scene->camera->viewDirection.x += 1e-9; }, true},
        {"eye position", [scene] { scene->camera->position.z += 0.5; }, true},
        // A new field of view reaches the picture through the smoothed value, on the next tick.
        {"field of view", [scene] { scene->camera->fov += 1; TValueInertia::tickAll(0.05); }, true},
        {"project fade", [scene] { scene->project->fade += 0.001; }, true},
        {"face texture", [scene] { scene->project->faces.emplace_back(L"face", 7); }, true},
        {"texture contents", [] { ++materialManager().textureGeneration; }, true},
        {"drawing width", [] { viewParameters()->pixelWidth += 1; }, true},
        {"drawing height", [] { viewParameters()->pixelHeight += 1; }, true},
        {"automatic rotation", [] { sharedGlobals()->playing = !sharedGlobals()->playing; }, true},
        {"hovered element", [overlay] { overlay->hoverIndex = int(overlay->elements.size()) - 2; }, true},
        {"element edge", [shown] { shown->x1 += 0.25; }, true},
        {"element icon", [shown] { shown->iconTexture = 3; }, true},
        {"element caption", [shown] { shown->caption = "A"; }, true},
        // The shown element's hint, waited for on the frame clock, appears as its tooltip.
        {"tooltip pending", [overlay, shown] {
             shown->hint = "Tip";
             overlay->tooltip.pointerOver(int(overlay->elements.size()) - 2, 1000);
         }, false},
        {"tooltip shown", [overlay] { overlay->tooltip.advance(1000 + TSimpleGUITooltip::delayMilliseconds); }, true},
        {"tooltip gone", [overlay] { overlay->tooltip.pointerOver(-1, 5000); }, true},
        {"element hidden", [shown] { shown->visible = false; }, true},
        {"element shown", [shown] { shown->visible = true; }, true},
        {"hidden element moves", [hidden] { hidden->x0 -= 20; hidden->y1 += 5; }, false},
        {"background texture", [] { TSimpleGUIElement::backgroundTexture += 1; }, true},
        {"pointer position alone", [overlay] { overlay->pointerX += 3; }, false},
        {"overlay switched off", [overlay] { overlay->enabled = false; }, true},
    };
    for (const SignatureCase& item : cases) {
        std::string before = frameSignature();
        item.change();
        std::string after = frameSignature();
        EXPECT_EQ(before != after, item.changesThePicture)
            << item.what << ": expected the signature to " << (item.changesThePicture ? "change" : "stay");
        EXPECT_EQ(after, frameSignature()) << item.what << ": the same state gave two signatures";
    }

    sharedGlobals()->playing = false;
    overlay->elements.resize(overlay->elements.size() - 2);
    overlay->hoverIndex = -1;
    overlay->enabled = wasEnabled;
    TSimpleGUIElement::backgroundTexture -= 1;
    destroyUniverse();
}

// The frame clock of these tests, stepped by hand: a tick is 12 ms of it, however long the
// frame took on the machine.
uint32_t steppedMilliseconds = 0;
uint32_t steppedClock() { return steppedMilliseconds; }

// The frame routine on the hidden main window of the test display.
class SkippedFrameTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        if (HasFatalFailure()) return;
        steppedMilliseconds = glOwner()->tickNow + 12;
        glOwner()->clock = steppedClock;
        window->drawEveryTick = false;
        glGenQueries(1, &query);
        ASSERT_TRUE(settle()) << "the overlay never came to rest";
    }
    void TearDown() override {
        glDeleteQueries(1, &query);
        glOwner()->clock = nullptr;
    }

    // Runs one frame 12 ms of the stepped clock after the last; the number of samples it drew
    // (0 when it drew nothing).
    GLuint frameSamples() {
        steppedMilliseconds += 12;
        glBeginQuery(GL_SAMPLES_PASSED, query);
        window->renderFrame();
        glEndQuery(GL_SAMPLES_PASSED);
        GLuint samples = 0;
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &samples);
        return samples;
    }

    // Runs ticks 12 ms apart until overlay moves and smoothed values have come to rest and a
    // frame is skipped; true when that happened within 36 seconds of the stepped clock (a
    // panorama's fade from black comes to rest after about 7), a bound that only keeps a fault
    // from running for ever.
    bool settle() {
        for (int tick = 0; tick < 3000; ++tick) {
            std::string before = window->drawnSignature;
            // A frame that draws updates the drawn signature even when it draws no sample.
            if (frameSamples() == 0 && !before.empty() && window->drawnSignature == before) return true;
        }
        return false;
    }

    GLuint query = 0;
};

TEST_F(SkippedFrameTest, AnUnchangedFrameIsNotDrawnButClosesTheFrameClock) {
    ASSERT_FALSE(guiManager()->elements.empty()) << "the control bar was built";
    // A marker colour in the back buffer survives only if the frame neither clears nor draws.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(frameSamples(), 0u);
    std::vector<uint8_t> pixel = testsupport::readPixels(1, 1, 1, 1);
    EXPECT_EQ(pixel, (std::vector<uint8_t>{255, 0, 0, 255})) << "the skipped frame touched the back buffer";
    TMyOpenGL* gl = glOwner();
    EXPECT_FALSE(gl->isInFrame());
    EXPECT_EQ(gl->tickPrevious, gl->tickNow) << "the next tick must measure its time from this one";
    EXPECT_EQ(window->drawnSignature, frameSignature());
}

TEST_F(SkippedFrameTest, AChangeAnExposureANewSizeAndDrawingEveryTickDrawTheFrame) {
    const std::vector<std::pair<const char*, std::function<void()>>> causes = {
        {"a turned camera", [] { universe()->camera->turn(30, 0); }},
        {"a hovered button", [] { guiManager()->hoverIndex = 0; }},
        {"an exposure", [] { window->redrawNeeded = true; }},
        {"a new size", [] { window->applyViewSize(700, 500); }},
        {"drawing every tick", [] { window->drawEveryTick = true; }},
    };
    for (const auto& cause : causes) {
        cause.second();
        EXPECT_GT(frameSamples(), 0u) << cause.first << " must draw the frame";
        EXPECT_EQ(window->drawnSignature, frameSignature()) << cause.first;
        EXPECT_FALSE(window->redrawNeeded) << cause.first;
        // Smoothed values and overlay moves go on for a while; then nothing is drawn again.
        if (!window->drawEveryTick) {
            EXPECT_TRUE(settle()) << "after " << cause.first << " the unchanged frame is skipped again";
        }
    }
    EXPECT_GT(frameSamples(), 0u) << "drawing every tick draws an unchanged frame";
    window->drawEveryTick = false;
    guiManager()->hoverIndex = -1;
    window->applyViewSize(window->ClientWidth(), window->ClientHeight());
}

TEST_F(SkippedFrameTest, AfterASecondAtRestTheFreedHeapGoesBackOnce) {
    // Freed pages inside the heap, as the activity before a rest leaves them.
    window->redrawNeeded = true;
    ASSERT_GT(frameSamples(), 0u);
    ASSERT_EQ(window->ticksAtRest, 0) << "a drawn frame starts the count";
    char* pin = testsupport::leaveFreedPagesInsideTheHeap(16);
    ASSERT_NE(pin, nullptr);
    const long before = testsupport::heapResidentKib();
    for (int tick = 1; tick < TorbMain::restTicksBeforeTrim; ++tick) ASSERT_EQ(frameSamples(), 0u);
    EXPECT_EQ(window->ticksAtRest, TorbMain::restTicksBeforeTrim - 1);
    const bool measurable = testsupport::heapIsTheLibrarys();
    if (measurable) {
        EXPECT_GT(testsupport::heapResidentKib(), before - 1024) << "given back before the rest was long enough";
    }
    frameSamples();
    const long after = testsupport::heapResidentKib();
    if (measurable) {
        EXPECT_GT(before - after, 8 * 1024) << "heap resident KiB at rest " << before << ", after the rest's tick " << after;
    }
    for (int tick = 0; tick < 20; ++tick) frameSamples();
    EXPECT_EQ(window->ticksAtRest, TorbMain::restTicksBeforeTrim) << "once per rest";
    universe()->camera->turn(10, 0);
    EXPECT_GT(frameSamples(), 0u);
    EXPECT_EQ(window->ticksAtRest, 0) << "a drawn frame ends the rest";
    EXPECT_TRUE(settle());
    std::free(pin);
}

TEST_F(SkippedFrameTest, TheFirstPanoramaFrameIsDrawnWithBaseLevelsThenTheChainsAreMadeAndDrawn) {
    std::string file = testsupport::makeTempDir() + "/chains.skl";
    fixtures::writeFile(file, fixtures::panoramaBytes(fixtures::markedFaces(fixtures::faceColours)));
    SimpleProject* project = universe()->currentProject();
    ASSERT_NO_THROW(project->loadPanorama(wideFromUtf8(file)));
    ASSERT_EQ(project->faces.size(), 6u);
    ASSERT_EQ(materialManager().facesAwaitingChains.size(), 6u) << "every face awaits its chain after the load";

    unsigned generation = materialManager().textureGeneration;
    EXPECT_GT(frameSamples(), 0u) << "the first panorama frame is drawn";
    EXPECT_FALSE(materialManager().faceChainsPending()) << "the frame routine made the chains after that frame";
    EXPECT_NE(materialManager().textureGeneration, generation);
    EXPECT_TRUE(window->redrawNeeded) << "the frame with the chains is still to be drawn";
    for (const auto& face : project->faces) {
        glBindTexture(GL_TEXTURE_2D, GLuint(face.second));
        GLint minFilter = 0, level1 = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1);
        EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR) << "face texture " << face.second;
        EXPECT_EQ(level1, fixtures::faceSide / 2) << "face texture " << face.second << ": level 1's width";
    }

    std::string firstSignature = window->drawnSignature;
    EXPECT_GT(frameSamples(), 0u) << "the faces with their chains are drawn on the next tick";
    EXPECT_NE(window->drawnSignature, firstSignature);
    EXPECT_EQ(window->drawnSignature, frameSignature());
    EXPECT_FALSE(window->redrawNeeded);
    EXPECT_TRUE(settle()) << "with the chains made, the unchanged frame is skipped again";

    // The panorama goes, and with it its faces' cache entries, so that the suite's other tests
    // see no panorama and no reload looks for its deleted face files.
    std::vector<std::string> facePaths;
    for (const auto& face : project->faces) facePaths.push_back(utf8FromWide(face.first));
    project->clearFaces();
    for (const std::string& path : facePaths) {
        materialManager().textureCache.erase(path);
        materialManager().faceFilterings.erase(path);
    }
}

}  // namespace
