// The drawing helpers on a real OpenGL context: the outline font's widths and glyph lists,
// text placement and size, face lists and material passes, captured with GL feedback mode
// and read back from the frame buffer.
#include "scene/gldrawer.h"
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>
#include "tests/support/gl/gl_feedback.h"
#include "tests/support/platform/gl_test_context.h"

namespace {

using testsupport::capturePolygons;
using testsupport::FeedbackVertex;

constexpr int viewSize = 200;

// A material that records its passes and draws in white.
class RecordingMaterial : public TMaterial {
public:
    explicit RecordingMaterial(int passes) : passes(passes) {}
    int passCount() override { return passes; }
    void apply(int pass) override {
        applied.push_back(pass);
        glColor4f(1, 1, 1, 1);
    }
    int passes;
    std::vector<int> applied;
};

// Window coordinates equal object coordinates: the overlay's kind of projection.
void setUpOverlayView() {
    testsupport::ensureGLContext();
    testsupport::resizeGLContext(viewSize, viewSize);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, viewSize, 0, viewSize, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
}

// Rebuilds the quads from their triangles: OpenGL splits quad (0, 1, 2, 3) into (0, 1, 3) and
// (1, 2, 3) here.
std::vector<std::vector<FeedbackVertex>> quadsOf(const std::vector<std::vector<FeedbackVertex>>& triangles) {
    std::vector<std::vector<FeedbackVertex>> quads;
    EXPECT_EQ(triangles.size() % 2, 0u);
    for (size_t i = 0; i + 1 < triangles.size(); i += 2) {
        const auto& first = triangles[i];
        const auto& second = triangles[i + 1];
        EXPECT_EQ(first.size(), 3u);
        EXPECT_EQ(second.size(), 3u);
        EXPECT_TRUE(second[0].x == first[1].x && second[0].y == first[1].y && second[2].x == first[2].x &&
                    second[2].y == first[2].y)
            << "the quad split into triangles differs from the one this test reads";
        quads.push_back({first[0], first[1], second[1], first[2]});
    }
    return quads;
}

struct Bounds {
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
};

Bounds boundsOf(const std::vector<std::vector<FeedbackVertex>>& polygons) {
    Bounds bounds;
    for (const auto& polygon : polygons)
        for (const auto& v : polygon) {
            bounds.minX = std::min(bounds.minX, v.x);
            bounds.maxX = std::max(bounds.maxX, v.x);
            bounds.minY = std::min(bounds.minY, v.y);
            bounds.maxY = std::max(bounds.maxY, v.y);
        }
    return bounds;
}

// The x translation a glyph's display list leaves behind: its advance in em units.
double listAdvance(int code) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glCallList(GLuint(fontListBase + code));
    GLdouble matrix[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, matrix);
    glPopMatrix();
    return matrix[12];
}

TEST(GLDrawerFont, StartsWithSizeFourteenThenUsesTheLastSizeGiven) {
    // Before any text was drawn with a size, -1 means 14.
    EXPECT_EQ(lastTextSize, 14);
    setUpOverlayView();
    auto material = std::make_shared<RecordingMaterial>(1);
    auto heightAt = [&](int size) {
        return boundsOf(capturePolygons([&] { drawText("H", 20, 30, material, false, size); })).maxY - 30.0f;
    };
    float defaultHeight = heightAt(-1);
    float sixteen = heightAt(16);
    float afterSixteen = heightAt(-1);
    EXPECT_EQ(lastTextSize, 16);
    ASSERT_GT(sixteen, 0.0f);
    EXPECT_NEAR(defaultHeight / sixteen, 14.0 / 16.0, 1e-3) << "size -1 first: got height " << defaultHeight;
    EXPECT_NEAR(afterSixteen, sixteen, 1e-3) << "size -1 after 16";
}

TEST(GLDrawerFont, BuildsOnceAndWidthsAreInUnitsOfAFontEightHigh) {
    setUpOverlayView();
    buildFont();
    ASSERT_NE(fontListBase, -1);
    int base = fontListBase;
    buildFont();
    EXPECT_EQ(fontListBase, base) << "a second buildFont must not build again";
    for (int code = 0; code < 256; ++code) EXPECT_TRUE(glIsList(GLuint(base + code))) << "no list for code " << code;

    for (int code = 33; code < 127; ++code) {
        EXPECT_GT(charWidths[code], 0.0f) << "code " << code;
        EXPECT_LE(charWidths[code], 8.0f) << "code " << code;
    }
    EXPECT_GT(charWidths[int('M')], 2 * charWidths[int('i')]);
    // The lists advance in em units; the widths are in the units of a font whose cell is 8
    // high, so every code has the same ratio of the two, a little above 1/8.
    double ratio = listAdvance('M') / charWidths[int('M')];
    EXPECT_GT(ratio, 1.0 / 8.0);
    EXPECT_LT(ratio, 1.5 / 8.0);
    for (int code : {int('a'), int('i'), int('W'), int(' '), int('1'), 0xE9, 0x97})
        EXPECT_NEAR(listAdvance(code), ratio * charWidths[code], 1e-5) << "code " << code;
}

TEST(GLDrawerFont, TextWidthSumsUnsignedCodesTimesSize) {
    setUpOverlayView();
    EXPECT_EQ(textWidth("", 16), 0.0);
    EXPECT_DOUBLE_EQ(textWidth("Ab", 3), 3.0 * (double(charWidths[int('A')]) + charWidths[int('b')]));
    // Bytes above 127 are codes 128..255 in the Windows-1252 code page.
    std::string accented = "\xE9\xDC";  // e acute, U diaeresis
    EXPECT_DOUBLE_EQ(textWidth(accented, 2), 2.0 * (double(charWidths[0xE9]) + charWidths[0xDC]));
    EXPECT_FLOAT_EQ(charWidths[0xE9], charWidths[int('e')]);
    EXPECT_FLOAT_EQ(charWidths[0xDC], charWidths[int('U')]);
    // 0x97 is the em dash and 0x85 the ellipsis there, not control codes.
    EXPECT_GT(charWidths[0x97], 2 * charWidths[int('-')]);
    EXPECT_GT(charWidths[0x85], 2 * charWidths[int('.')]);
}

TEST(GLDrawerText, DrawsGlyphsOnTheBaselineAtTheGivenPlace) {
    setUpOverlayView();
    auto material = std::make_shared<RecordingMaterial>(1);
    Bounds bounds = boundsOf(capturePolygons([&] { drawText("H", 50, 60, material, false, 40); }));
    EXPECT_NEAR(bounds.minY, 60.0f, 0.01f) << "H stands on the baseline";
    EXPECT_GT(bounds.minX, 50.0f);
    EXPECT_LT(bounds.minX, 50.0f + 0.2f * 40);
    EXPECT_GT(bounds.maxY - bounds.minY, 0.6f * 40);
    EXPECT_LT(bounds.maxY - bounds.minY, 0.8f * 40);

    // The same text with back faces culled, as in the overlay: the glyphs face the viewer.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    drawText("H", 50, 60, material, false, 40);
    glDisable(GL_CULL_FACE);
    auto pixels = testsupport::readPixels(0, 0, viewSize, viewSize);
    int inside = 0, insideLit = 0, outsideLit = 0;
    for (int y = 0; y < viewSize; ++y)
        for (int x = 0; x < viewSize; ++x) {
            bool lit = pixels[(size_t(y) * viewSize + x) * 4] > 128;
            bool within = x >= bounds.minX - 1 && x <= bounds.maxX + 1 && y >= bounds.minY - 1 && y <= bounds.maxY + 1;
            inside += within;
            insideLit += within && lit;
            outsideLit += !within && lit;
        }
    EXPECT_EQ(outsideLit, 0) << "lit pixels outside the glyph";
    EXPECT_GT(insideLit, inside / 4) << "the glyph's box is mostly empty: " << insideLit << " of " << inside;
    // The left stem of the H, a fifth of the way up, is filled; the middle above the bar is not.
    int stemX = int(bounds.minX + 0.05f * 40), stemY = int(bounds.minY + 0.2f * (bounds.maxY - bounds.minY));
    EXPECT_GT(pixels[(size_t(stemY) * viewSize + stemX) * 4], 200) << "left stem at " << stemX << ", " << stemY;
    int gapX = int((bounds.minX + bounds.maxX) / 2), gapY = int(bounds.minY + 0.85f * (bounds.maxY - bounds.minY));
    EXPECT_LT(pixels[(size_t(gapY) * viewSize + gapX) * 4], 50) << "inside the H at " << gapX << ", " << gapY;
}

TEST(GLDrawerText, DrawnWidthIsWhatTheGlyphsCover) {
    setUpOverlayView();
    auto material = std::make_shared<RecordingMaterial>(1);
    for (const std::string text : {"H", "Open a panorama", "iiii", "WWWW"}) {
        Bounds bounds = boundsOf(capturePolygons([&] { drawText(text, 10, 100, material, false, 20); }));
        double width = drawnTextWidth(text, 20);
        // The glyphs sit inside the advance, with side bearings of a few percent of the size.
        EXPECT_GT(width, bounds.maxX - 10.0f) << text;
        EXPECT_LT(width, bounds.maxX - 10.0f + 0.3 * 20) << text;
        EXPECT_NEAR(drawnTextWidth(text, 40), 2 * width, 1e-9) << text;
    }
}

TEST(GLDrawerText, CentringMovesByHalfTheWidthLeftAndHalfTheSizeUp) {
    setUpOverlayView();
    auto material = std::make_shared<RecordingMaterial>(1);
    std::string text = "Op";
    Bounds plain = boundsOf(capturePolygons([&] { drawText(text, 180, 100, material, false, 10); }));
    Bounds centred = boundsOf(capturePolygons([&] { drawText(text, 180, 100, material, true, 10); }));
    ASSERT_GT(centred.maxX, centred.minX) << "the centred text is out of view";
    EXPECT_NEAR(centred.minX - plain.minX, -textWidth(text, 10) * 0.5, 1e-3);
    EXPECT_NEAR(centred.minY - plain.minY, 5.0, 1e-3);
}

TEST(GLDrawerText, DrawsOncePerMaterialPassAndRestoresTheMatrix) {
    setUpOverlayView();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(3, 4, 0);
    auto single = std::make_shared<RecordingMaterial>(1);
    auto twoPasses = std::make_shared<RecordingMaterial>(2);
    auto noPasses = std::make_shared<RecordingMaterial>(0);
    size_t once = capturePolygons([&] { drawText("xy", 10, 10, single, false, 16); }).size();
    size_t twice = capturePolygons([&] { drawText("xy", 10, 10, twoPasses, false, 16); }).size();
    size_t first = capturePolygons([&] { drawText("xy", 10, 10, noPasses, false, 16); }).size();
    ASSERT_GT(once, 0u);
    EXPECT_EQ(twice, 2 * once);
    EXPECT_EQ(first, once) << "the first pass is always drawn";
    EXPECT_EQ(twoPasses->applied, (std::vector<int>{0, 1}));
    EXPECT_EQ(noPasses->applied, (std::vector<int>{0}));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    GLdouble matrix[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, matrix);
    EXPECT_EQ(matrix[12], 3.0);
    EXPECT_EQ(matrix[13], 4.0);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

// Faces for the face-list tests: face k is a square at x offset 20k, corners with texture
// coordinates (i, k) and unit normals whose z is 1.0, 0.8, 0.6, 0.4 for corners 0..3.
std::vector<TCADFace> testFaces(int count) {
    std::vector<TCADFace> faces(count);
    const double corners[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const double normalZ[4] = {1.0, 0.8, 0.6, 0.4};
    for (int k = 0; k < count; ++k)
        for (int i = 0; i < 4; ++i) {
            faces[k].vertex[i] = TCADVec3(10 + corners[i][0] + (k % 8) * 20, 10 + corners[i][1], 0);
            faces[k].texCoord[i] = TCADVec2(i, k);
            faces[k].normal[i] = TCADVec3(0, std::sqrt(1 - normalZ[i] * normalZ[i]), normalZ[i]);
        }
    return faces;
}

// Lights the faces so that a vertex's colour shows its normal: red is the normal's z when it
// points to +z, green is -z when it points to -z.
void lightByNormal() {
    const GLfloat black[4] = {0, 0, 0, 1}, red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, white[4] = {1, 1, 1, 1};
    const GLfloat up[4] = {0, 0, 1, 0}, down[4] = {0, 0, -1, 0};
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, red);
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);
    glLightfv(GL_LIGHT0, GL_POSITION, up);
    glLightfv(GL_LIGHT1, GL_AMBIENT, black);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, green);
    glLightfv(GL_LIGHT1, GL_SPECULAR, black);
    glLightfv(GL_LIGHT1, GL_POSITION, down);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    glDisable(GL_COLOR_MATERIAL);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glEnable(GL_LIGHTING);
}

// A material that lights what it draws, so that the colours show the normals.
class LitMaterial : public TMaterial {
public:
    void apply(int) override { lightByNormal(); }
};

struct FaceCase {
    const char* name;
    bool bothSides, backOnly;
    std::vector<int> corners;  // corner order of the quads emitted per face
    std::vector<bool> reversed;
};

TEST(GLDrawerFaces, EmitsCornersInOrderWithNormalsPerSide) {
    setUpOverlayView();
    const FaceCase cases[] = {
        {"front only", false, false, {0, 1, 2, 3}, {false}},
        {"both sides", true, false, {0, 1, 2, 3, 3, 2, 1, 0}, {false, true}},
        {"back only", false, true, {3, 2, 1, 0}, {true}},
        {"back only with both sides", true, true, {3, 2, 1, 0}, {true}},
    };
    const double normalZ[4] = {1.0, 0.8, 0.6, 0.4};
    auto faces = testFaces(2);
    auto material = std::make_shared<LitMaterial>();
    for (const FaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto quads = quadsOf(capturePolygons([&] { drawFaces(faces, material, c.bothSides, c.backOnly, false); }));
        glDisable(GL_LIGHTING);
        ASSERT_EQ(quads.size(), faces.size() * c.reversed.size());
        for (size_t q = 0; q < quads.size(); ++q) {
            size_t face = q / c.reversed.size();
            bool reversed = c.reversed[q % c.reversed.size()];
            for (int v = 0; v < 4; ++v) {
                int corner = c.corners[(q % c.reversed.size()) * 4 + v];
                const FeedbackVertex& got = quads[q][v];
                EXPECT_EQ(got.texture[0], float(corner)) << "quad " << q << " vertex " << v;
                EXPECT_EQ(got.texture[1], float(face)) << "quad " << q << " vertex " << v;
                EXPECT_NEAR(got.x, faces[face].vertex[corner].x, 1e-3);
                EXPECT_NEAR(got.y, faces[face].vertex[corner].y, 1e-3);
                float front = reversed ? 0.0f : float(normalZ[corner]);
                float back = reversed ? float(normalZ[corner]) : 0.0f;
                EXPECT_NEAR(got.colour[0], front, 0.01) << "normal of quad " << q << " corner " << corner;
                EXPECT_NEAR(got.colour[1], back, 0.01) << "normal of quad " << q << " corner " << corner;
            }
        }
    }
}

TEST(GLDrawerFaces, PickColoursAreTheIndexBytesAndPassesRepeatTheFaces) {
    setUpOverlayView();
    auto faces = testFaces(260);
    auto material = std::make_shared<RecordingMaterial>(2);
    // The recording material sets white; the pick colours are set after it, per face.
    auto quads = quadsOf(capturePolygons([&] { drawFaces(faces, material, false, false, true); }));
    ASSERT_EQ(quads.size(), 2 * faces.size());
    EXPECT_EQ(material->applied, (std::vector<int>{0, 1}));
    for (size_t pass = 0; pass < 2; ++pass) {
        for (int face : {0, 1, 255, 256, 258}) {
            const FeedbackVertex& v = quads[pass * faces.size() + face][0];
            int bytes[4];
            for (int i = 0; i < 4; ++i) bytes[i] = int(std::lround(v.colour[i] * 255));
            EXPECT_EQ(bytes[0], face & 0xFF) << "face " << face;
            EXPECT_EQ(bytes[1], (face >> 8) & 0xFF) << "face " << face;
            EXPECT_EQ(bytes[2], 0) << "face " << face;
            EXPECT_EQ(bytes[3], 0) << "face " << face;
            EXPECT_EQ(v.texture[1], float(face)) << "the index restarts at 0 in every pass";
        }
    }
}

}  // namespace
