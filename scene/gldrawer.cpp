// Drawing helpers: the outline font (fontconfig finds the file, FreeType reads the glyph
// outlines, the GLU tessellator fills them into one display list per code 0..255), text
// and its width, and quad face lists drawn with a material's passes.
#include "scene/gldrawer.h"
#include <GL/gl.h>
#include <GL/glu.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <stdexcept>
#include "gl/glextensions.h"
#include "platform/fontlookup.h"

int fontListBase = -1;
float charWidths[256] = {};
float charAdvances[256] = {};
int lastTextSize = 14;

namespace {

// The face name asked of the font configuration, and the height of the logical font whose
// units `charWidths` are given in: the cell (ascent plus descent) is 8 units high.
const char* const fontFamily = "Tahoma";
constexpr double logicalFontHeight = 8.0;

// Unicode code points of the Windows-1252 codes 0x80..0x9F; 0 where the code page leaves
// the code undefined. Every other code is its own code point.
const uint16_t windows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

uint32_t codePointOf(int code) {
    if (code >= 0x80 && code <= 0x9F) return windows1252High[code - 0x80];
    return uint32_t(code);
}

typedef std::array<GLdouble, 3> Point;

// One glyph's contours in em units, flattened to polygons.
struct OutlineCollector {
    double scale = 1.0;  // em units per font unit
    std::vector<std::vector<Point>> contours;
    Point current{};

    Point toEm(const FT_Vector* v) const { return {v->x * scale, v->y * scale, 0.0}; }
    void add(const Point& p) {
        const Point& last = contours.back().back();
        if (p[0] != last[0] || p[1] != last[1]) contours.back().push_back(p);
        current = p;
    }
    // Enough segments that the chord stays within about a thousandth of the em of the curve.
    static int segmentsFor(double bend) {
        int n = int(std::ceil(std::sqrt(bend / 0.004)));
        return std::clamp(n, 1, 32);
    }
};

int moveTo(const FT_Vector* to, void* user) {
    auto* collector = static_cast<OutlineCollector*>(user);
    collector->current = collector->toEm(to);
    collector->contours.push_back({collector->current});
    return 0;
}

int lineTo(const FT_Vector* to, void* user) {
    auto* collector = static_cast<OutlineCollector*>(user);
    collector->add(collector->toEm(to));
    return 0;
}

int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* collector = static_cast<OutlineCollector*>(user);
    Point p0 = collector->current, p1 = collector->toEm(control), p2 = collector->toEm(to);
    double bend = std::hypot(p0[0] - 2 * p1[0] + p2[0], p0[1] - 2 * p1[1] + p2[1]);
    int n = OutlineCollector::segmentsFor(bend);
    for (int i = 1; i <= n; ++i) {
        double t = double(i) / n, u = 1 - t;
        collector->add({u * u * p0[0] + 2 * u * t * p1[0] + t * t * p2[0],
                        u * u * p0[1] + 2 * u * t * p1[1] + t * t * p2[1], 0.0});
    }
    return 0;
}

int cubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
    auto* collector = static_cast<OutlineCollector*>(user);
    Point p0 = collector->current, p1 = collector->toEm(control1), p2 = collector->toEm(control2),
          p3 = collector->toEm(to);
    double bend = std::max(std::hypot(p0[0] - 2 * p1[0] + p2[0], p0[1] - 2 * p1[1] + p2[1]),
                           std::hypot(p1[0] - 2 * p2[0] + p3[0], p1[1] - 2 * p2[1] + p3[1]));
    int n = OutlineCollector::segmentsFor(bend * 1.5);
    for (int i = 1; i <= n; ++i) {
        double t = double(i) / n, u = 1 - t;
        double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        collector->add({a * p0[0] + b * p1[0] + c * p2[0] + d * p3[0],
                        a * p0[1] + b * p1[1] + c * p2[1] + d * p3[1], 0.0});
    }
    return 0;
}

// Vertices the tessellator makes where contours cross; they must outlive the polygon.
struct TessellationState {
    std::deque<Point> combined;
    GLenum error = 0;
};

void GLAPIENTRY tessBegin(GLenum type) { glBegin(type); }
void GLAPIENTRY tessVertex(void* data) { glVertex3dv(static_cast<const GLdouble*>(data)); }
void GLAPIENTRY tessEnd() { glEnd(); }
// Having an edge-flag callback makes the tessellator emit separate triangles only, never
// strips or fans; the flags themselves are of no use for filled glyphs.
void GLAPIENTRY tessEdgeFlag(GLboolean) {}
void GLAPIENTRY tessCombine(GLdouble coords[3], void* /*vertexData*/[4], GLfloat /*weight*/[4], void** out,
                            void* polygonData) {
    auto* state = static_cast<TessellationState*>(polygonData);
    state->combined.push_back({coords[0], coords[1], coords[2]});
    *out = state->combined.back().data();
}
void GLAPIENTRY tessError(GLenum error, void* polygonData) { static_cast<TessellationState*>(polygonData)->error = error; }

// Compiles one glyph's filled outline, then the advance, into display list `list`;
// returns the advance in font units.
double compileGlyph(GLUtesselator* tess, FT_Face face, FT_UInt glyphIndex, double emPerUnit, GLuint list) {
    OutlineCollector collector;
    collector.scale = emPerUnit;
    double advanceUnits = 0.0;
    bool evenOdd = false;
    if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) == 0 &&
        face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline_Funcs funcs = {moveTo, lineTo, conicTo, cubicTo, 0, 0};
        FT_Outline_Decompose(&face->glyph->outline, &funcs, &collector);
        advanceUnits = double(face->glyph->metrics.horiAdvance);
        evenOdd = (face->glyph->outline.flags & FT_OUTLINE_EVEN_ODD_FILL) != 0;
    }

    glNewList(list, GL_COMPILE);
    glNormal3d(0.0, 0.0, 1.0);
    if (!collector.contours.empty()) {
        TessellationState state;
        gluTessProperty(tess, GLU_TESS_WINDING_RULE, evenOdd ? GLU_TESS_WINDING_ODD : GLU_TESS_WINDING_NONZERO);
        gluTessBeginPolygon(tess, &state);
        for (auto& contour : collector.contours) {
            // The closing point repeats the first one in most outlines.
            if (contour.size() > 1 && contour.front() == contour.back()) contour.pop_back();
            if (contour.size() < 3) continue;
            gluTessBeginContour(tess);
            for (auto& point : contour) gluTessVertex(tess, point.data(), point.data());
            gluTessEndContour(tess);
        }
        gluTessEndPolygon(tess);
    }
    glTranslated(advanceUnits * emPerUnit, 0.0, 0.0);
    glEndList();
    return advanceUnits;
}

// The font's cell height in font units, the reference of the logical font height.
double cellHeightOf(FT_Face face) {
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0)
        return double(os2->usWinAscent) + os2->usWinDescent;
    if (face->ascender - face->descender > 0) return double(face->ascender) - face->descender;
    return face->units_per_EM;
}

template <typename Pass>
void forEachPass(const TMaterialPtr& material, Pass draw) {
    int pass = 0;
    do {
        if (material) material->apply(pass);
        draw();
        ++pass;
    } while (material && pass < material->passCount());
}

}  // namespace

void buildFont() {
    if (fontListBase != -1) return;
    fontListBase = int(glGenLists(256));
    std::fill(std::begin(charWidths), std::end(charWidths), 0.0f);
    std::fill(std::begin(charAdvances), std::end(charAdvances), 0.0f);

    platform::FontFile file;
    if (!platform::findFontFile(fontFamily, file))
        throw std::runtime_error(std::string("no font file for \"") + fontFamily + "\"");
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library)) throw std::runtime_error("cannot start the font engine");
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.path.c_str(), file.index, &face) || !FT_IS_SCALABLE(face)) {
        if (face) FT_Done_Face(face);
        FT_Done_FreeType(library);
        throw std::runtime_error("cannot read the font file " + file.path);
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);

    double emPerUnit = 1.0 / face->units_per_EM;
    double logicalPerUnit = logicalFontHeight / cellHeightOf(face);
    GLUtesselator* tess = gluNewTess();
    gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(tessBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(tessVertex));
    gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(tessEnd));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG, reinterpret_cast<_GLUfuncptr>(tessEdgeFlag));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(tessCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(tessError));
    // Outlines lie in the z = 0 plane; the filled triangles face +z.
    gluTessNormal(tess, 0.0, 0.0, 1.0);
    for (int code = 0; code < 256; ++code) {
        uint32_t codePoint = codePointOf(code);
        // A code without a glyph gets the font's default glyph, as the text system does.
        FT_UInt glyphIndex = codePoint ? FT_Get_Char_Index(face, codePoint) : 0;
        double advanceUnits = compileGlyph(tess, face, glyphIndex, emPerUnit, GLuint(fontListBase + code));
        charWidths[code] = float(advanceUnits * logicalPerUnit);
        charAdvances[code] = float(advanceUnits * emPerUnit);
    }
    gluDeleteTess(tess);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

double textWidth(std::string text, double size) {
    buildFont();
    double width = 0.0;
    for (unsigned char code : text) width += charWidths[code];
    return width * size;
}

double drawnTextWidth(const std::string& text, double size) {
    buildFont();
    double width = 0.0;
    for (unsigned char code : text) width += charAdvances[code];
    return width * size;
}

void drawText(std::string text, int x, int y, TMaterialPtr material, bool centred, int size) {
    if (size != -1) lastTextSize = size;
    int s = size == -1 ? lastTextSize : size;
    buildFont();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    if (centred) glTranslated(-textWidth(text, s) * 0.5, s * 0.5, 0.0);
    glTranslated(x, y, 0.0);
    glScaled(s, s, 1.0);
    forEachPass(material, [&] {
        glDisable(GL_LIGHTING);
        glPushAttrib(GL_LIST_BIT | GL_POLYGON_BIT);
        glListBase(GLuint(fontListBase));
        glEnable(GL_MULTISAMPLE);
        glCallLists(GLsizei(text.size()), GL_UNSIGNED_BYTE, text.data());
        glDisable(GL_MULTISAMPLE);
        glPopAttrib();
    });
    glPopMatrix();
}

void drawFaces(const std::vector<TCADFace>& faces, TMaterialPtr material, bool bothSides, bool backOnly,
               bool pickColours) {
    forEachPass(material, [&] {
        glBegin(GL_QUADS);
        for (size_t j = 0; j < faces.size(); ++j) {
            const TCADFace& face = faces[j];
            if (pickColours) {
                uint32_t index = uint32_t(j);
                GLubyte colour[4] = {GLubyte(index), GLubyte(index >> 8), GLubyte(index >> 16), GLubyte(index >> 24)};
                glColor4ubv(colour);
            }
            if (!backOnly) {
                for (int i = 0; i < 4; ++i) {
                    glTexCoord2d(face.texCoord[i].x, face.texCoord[i].y);
                    glNormal3d(face.normal[i].x, face.normal[i].y, face.normal[i].z);
                    glVertex3d(face.vertex[i].x, face.vertex[i].y, face.vertex[i].z);
                }
            }
            if (bothSides || backOnly) {
                for (int i = 3; i >= 0; --i) {
                    glTexCoord2d(face.texCoord[i].x, face.texCoord[i].y);
                    glNormal3d(-face.normal[i].x, -face.normal[i].y, -face.normal[i].z);
                    glVertex3d(face.vertex[i].x, face.vertex[i].y, face.vertex[i].z);
                }
            }
        }
        glEnd();
    });
}
