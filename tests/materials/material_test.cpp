// Material numbering, the manager's material maps, and the OpenGL state each material
// kind's apply leaves, read back from a real context.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <array>
#include <cstdio>
#include <memory>
#include <ctime>
#include <stdexcept>
#include <string>
#include "materials/material.h"
#include "materials/materialambientdiffusespecular.h"
#include "materials/materialflatcolor.h"
#include "materials/materialmanager.h"
#include "tests/support/images/test_images.h"
#include "tests/support/gl/texture_state.h"
#include "tests/support/platform/gl_test_context.h"

using namespace testimages;

namespace {

// Made while the program starts, before any test runs, so it is the process's first material.
const int firstMaterialId = [] {
    // Only the number leaves the initialiser: the material itself is destroyed when the lambda
    // returns, and its registry entry goes with it.
    TMaterial material;
    return material.id;
}();

TEST(MaterialNumbering, FirstMaterialIsNumberOne) {
    EXPECT_EQ(firstMaterialId, 1);
    EXPECT_EQ(materialRegistry().count(1), 0u) << "the first material was destroyed, so its entry is gone";
}

// The numbers are checked relative to lastMaterialId, because materials made by earlier tests have
// already moved the counter. If it stands at 7, the two kinds get 8 and 9 from one shared
// sequence, and the material made later gets 10.
TEST(MaterialNumbering, NumbersRiseAcrossKindsAndAreNeverReused) {
    int start = lastMaterialId;
    auto flat = std::make_unique<TMaterialFlatColor>(TCADVec4(1, 0, 0, 1));
    auto lit = std::make_unique<TMaterialAmbientDiffuseSpecular>(TCADVec3(0.75, 0.75, 0.75), -1, TCADVec3(),
                                                                 0.0, 0.0, TCADVec3(1, 1, 1), 0.0);
    EXPECT_EQ(flat->id, start + 1);
    EXPECT_EQ(lit->id, start + 2);
    ASSERT_EQ(materialRegistry().count(flat->id), 1u);
    EXPECT_EQ(materialRegistry().at(flat->id), flat.get());
    EXPECT_EQ(materialRegistry().at(lit->id), lit.get());

    // The number is copied out first, since flat holds no object after the reset.
    int flatId = flat->id;
    flat.reset();
    EXPECT_EQ(materialRegistry().count(flatId), 0u) << "destruction erases the registry entry";
    EXPECT_EQ(materialRegistry().count(lit->id), 1u) << "other entries stay";
    // Made while start + 1 is free again, so numbering that filled gaps would show up here.
    TMaterial next;
    EXPECT_EQ(next.id, start + 3) << "a freed number is not handed out again";
    EXPECT_EQ(next.textureTime, 0);
    EXPECT_TRUE(next.name.empty());
}

// The key holds one byte per channel with red lowest and alpha highest: 0x80402010 gives red 0x10,
// green 0x20, blue 0x40 and alpha 0x80, each divided by 255.
TEST(FlatColorMaterials, ColourIsUnpackedFromTheKeyAndCached) {
    struct Case {
        int key;
        TCADVec4 colour;
    };
    // This is 1/255, so a byte of 255 comes out as 1.
    const double unit = 0.00392156862745098;
    // The key -1 has every bit set and must give 255 in each channel, so the sign of the int must
    // not disturb the unpacking. The key 0xFF sets red alone and leaves alpha at 0.
    const Case cases[] = {
        {-1, {1, 1, 1, 1}},
        {0xFF, {1, 0, 0, 0}},
        {int(0x80402010u), {0x10 * unit, 0x20 * unit, 0x40 * unit, 0x80 * unit}},
        {0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        TMaterialPtr material = materialManager().flatColorMaterial(c.key);
        auto* flat = dynamic_cast<TMaterialFlatColor*>(material.get());
        ASSERT_NE(flat, nullptr);
        EXPECT_DOUBLE_EQ(flat->color.x, c.colour.x);
        EXPECT_DOUBLE_EQ(flat->color.y, c.colour.y);
        EXPECT_DOUBLE_EQ(flat->color.z, c.colour.z);
        EXPECT_DOUBLE_EQ(flat->color.w, c.colour.w);
        EXPECT_TRUE(flat->name.empty());
        EXPECT_EQ(materialManager().flatColorMaterial(c.key), material) << "one object per colour";
        // This holds for the keys with alpha 0 and 0x80 too: a flat colour counts as opaque
        // whatever its alpha byte says.
        EXPECT_FALSE(material->isTransparent());
        EXPECT_EQ(material->passCount(), 1);
    }
}

// Each test puts OpenGL into a state the material should change, applies the material and reads
// the state back. The manager is shared between tests, so its textures are released on both sides
// of each one.
class MaterialStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The context comes first, because the calls after it work on OpenGL textures.
        testsupport::ensureGLContext();
        materialManager().releaseTextures();
        directory = testsupport::makeTempDir();
    }
    void TearDown() override { materialManager().releaseTextures(); }

    // The state no material would leave: everything on, depth writes off, lines.
    static void scrambleState() {
        // Starting from values that an opaque pass 0 has to change keeps a check from passing
        // merely because the state was already right.
        glEnable(GL_LIGHTING);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        // Lighting is on but its light is off, so a lit material has to switch the light on
        // itself.
        glDisable(GL_LIGHT0);
        glDepthMask(GL_FALSE);
        // Both sides are set to lines, which lets a test tell a material that sets the front only
        // from one that sets both.
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
        // These factors differ from the usual alpha blending pair, so a transparent material must
        // set its own.
        glBlendFunc(GL_ONE, GL_ZERO);
    }

    // The count must be at least the number of values OpenGL writes for the name: 4 for a colour,
    // 1 for a single flag. The -99 filling makes a value that was never written stand out, for
    // example after a name OpenGL rejects.
    static std::vector<GLfloat> floats(GLenum name, int count = 4) {
        std::vector<GLfloat> values(size_t(count), -99.0f);
        glGetFloatv(name, values.data());
        return values;
    }
    // Reads the front face's term only. Shininess is a single value and is asked for with a count
    // of 1.
    static std::vector<GLfloat> materialTerm(GLenum name, int count = 4) {
        std::vector<GLfloat> values(size_t(count), -99.0f);
        glGetMaterialfv(GL_FRONT, name, values.data());
        return values;
    }
    // A size mismatch ends this helper before got is read past its end, but the calling test
    // carries on. The tolerance covers the doubles having passed through OpenGL as floats.
    static void expectNear(const std::vector<GLfloat>& got, std::initializer_list<double> want, const char* what) {
        ASSERT_EQ(got.size(), want.size()) << what;
        size_t index = 0;
        for (double value : want) {
            EXPECT_NEAR(got[index], value, 1e-5) << what << " component " << index;
            ++index;
        }
    }
    static GLboolean depthMask() {
        GLboolean mask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        return mask;
    }

    std::string directory;
};

TEST_F(MaterialStateTest, FlatColourLeavesAnUnlitUntexturedOpaqueState) {
    // With red in the lowest byte, 0xFF336699 is red 0x99, green 0x66, blue 0x33 and alpha 0xFF,
    // that is 0.6, 0.4, 0.2 and 1.
    TMaterialPtr material = materialManager().flatColorMaterial(int(0xFF336699u));
    scrambleState();
    material->apply(0);
    EXPECT_EQ(glIsEnabled(GL_LIGHTING), GL_FALSE);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_FALSE);
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
    EXPECT_EQ(depthMask(), GL_TRUE);
    // OpenGL returns two values for the polygon mode, the front's and then the back's, so the
    // array needs room for both.
    GLint modes[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_FILL) << "front faces filled";
    EXPECT_EQ(modes[1], GL_LINE) << "back faces untouched";
    expectNear(floats(GL_CURRENT_COLOR), {0x99 / 255.0, 0x66 / 255.0, 0x33 / 255.0, 1.0}, "colour");
}

TEST_F(MaterialStateTest, PassesOtherThanZeroChangeNothing) {
    std::string file = directory + "/pass.jpg";
    writeSolidJpeg(file, 8, 8, {200, 100, 50});
    // Both materials are made before the state is scrambled, because loading a texture may change
    // the state being watched.
    TMaterialPtr kinds[] = {materialManager().flatColorMaterial(0x11223344), materialManager().texturedMaterial(file)};
    for (const TMaterialPtr& material : kinds) {
        scrambleState();
        glBindTexture(GL_TEXTURE_2D, 0);
        // These materials have one pass, number 0, so pass 1 must return without touching
        // anything. A caller that runs too many passes then does no harm to the state.
        material->apply(1);
        EXPECT_EQ(glIsEnabled(GL_LIGHTING), GL_TRUE);
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_TRUE);
        EXPECT_EQ(glIsEnabled(GL_BLEND), GL_TRUE);
        EXPECT_EQ(glIsEnabled(GL_LIGHT0), GL_FALSE);
        EXPECT_EQ(depthMask(), GL_FALSE);
        EXPECT_EQ(integerState(GL_TEXTURE_BINDING_2D), 0);
        expectNear(floats(GL_CURRENT_COLOR), {0.1, 0.2, 0.3, 0.4}, "colour");
    }
}

TEST_F(MaterialStateTest, TexturedMaterialLeavesTheListedState) {
    std::string file = directory + "/white.jpg";
    // A side of 16 makes the next mipmap level 8 wide, which is how the check below sees that a
    // chain exists.
    writeSolidJpeg(file, 16, 16, {255, 255, 255});
    TMaterialPtr material = materialManager().texturedMaterial(file);
    auto* lit = dynamic_cast<TMaterialAmbientDiffuseSpecular*>(material.get());
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(lit->name, file);
    ASSERT_NE(lit->texture, -1);
    EXPECT_EQ(lit->texture, materialManager().textureCache.at(file));
    EXPECT_EQ(materialManager().texturedMaterial(file), material) << "one object per file name";
    // The parameter helpers read whichever texture is bound, so this one has to be bound first.
    glBindTexture(GL_TEXTURE_2D, GLuint(lit->texture));
    EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_S), GL_REPEAT) << "made repeating and mipmapped";
    EXPECT_EQ(levelParameter(1, GL_TEXTURE_WIDTH), 8);

    scrambleState();
    // Unbound again, so that the binding found afterwards can only come from apply.
    glBindTexture(GL_TEXTURE_2D, 0);
    material->apply(0);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_TRUE);
    EXPECT_EQ(integerState(GL_TEXTURE_BINDING_2D), lit->texture);
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
    EXPECT_EQ(depthMask(), GL_TRUE);
    EXPECT_EQ(glIsEnabled(GL_LIGHTING), GL_TRUE);
    EXPECT_EQ(glIsEnabled(GL_LIGHT0), GL_TRUE);
    GLint modes[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_FILL);
    expectNear(materialTerm(GL_AMBIENT), {0.75, 0.75, 0.75, 1.0}, "ambient");
    // The diffuse term is what remains of the diffuse colour after the ambient: 1 - 0.75 = 0.25.
    expectNear(materialTerm(GL_DIFFUSE), {0.25, 0.25, 0.25, 1.0}, "diffuse");
    expectNear(materialTerm(GL_SPECULAR), {0, 0, 0, 1.0}, "specular");
    expectNear(materialTerm(GL_SHININESS, 1), {0.0}, "shininess");
    expectNear(floats(GL_LIGHT_MODEL_LOCAL_VIEWER, 1), {1.0}, "local viewer");
    expectNear(floats(GL_LIGHT_MODEL_AMBIENT), {1, 1, 1, 1}, "light model ambient");
    expectNear(floats(GL_CURRENT_COLOR), {1, 1, 1, 1}, "colour");
    // The second may have turned between the apply and this check, hence the allowance of one.
    EXPECT_GE(lit->textureTime, int(std::time(nullptr)) - 1) << "the first apply fetched the texture name";
}

TEST_F(MaterialStateTest, TransparentUntexturedMaterialBlendsAndUsesDiffuseMinusAmbient) {
    // The arguments are ambient, texture, specular, shininess, specular level, diffuse and
    // transparency. Transparency 0.4 gives alpha 1 - 0.4 = 0.6 in the ambient and diffuse terms,
    // the diffuse is 0.9 - 0.2 = 0.7 in red, and the specular is scaled by its level, 1.0 * 0.5 =
    // 0.5, with its alpha left at 1.
    TMaterialAmbientDiffuseSpecular lit(TCADVec3(0.2, 0.3, 0.4), -1, TCADVec3(1.0, 0.5, 0.0), 20.0, 0.5,
                                        TCADVec3(0.9, 0.8, 0.7), 0.4);
    EXPECT_TRUE(lit.isTransparent());
    scrambleState();
    lit.apply(0);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_FALSE);
    EXPECT_EQ(lit.textureTime, 0) << "refresh is not called without a texture";
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_TRUE);
    EXPECT_EQ(integerState(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(integerState(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(depthMask(), GL_FALSE);
    expectNear(materialTerm(GL_AMBIENT), {0.2, 0.3, 0.4, 0.6}, "ambient");
    expectNear(materialTerm(GL_DIFFUSE), {0.7, 0.5, 0.3, 0.6}, "diffuse");
    expectNear(materialTerm(GL_SPECULAR), {0.5, 0.25, 0.0, 1.0}, "specular");
    expectNear(materialTerm(GL_SHININESS, 1), {20.0}, "shininess");
}

TEST_F(MaterialStateTest, TexturedDiffuseIsScaledBySpecularLevel) {
    std::string file = directory + "/spec.jpg";
    writeSolidJpeg(file, 8, 8, {128, 128, 128});
    int texture = materialManager().loadTextureFile(file, false, false);
    TMaterialAmbientDiffuseSpecular lit(TCADVec3(0.2, 0.3, 0.4), texture, TCADVec3(1.0, 0.5, 0.0), 10.0, 0.5,
                                        TCADVec3(1, 1, 1), 0.0);
    // The first apply fetches the texture by the material's name, so the name must be the file's
    // for the same texture to come back.
    lit.name = file;
    lit.apply(0);
    EXPECT_EQ(lit.texture, texture);
    // This is 1 - 0.0625 = 0.9375, so red becomes (1 - 0.2) * 0.9375 = 0.75. The 1.5 equals the
    // sum of the specular colour's components.
    double k = 1.0 - 0.5 * 1.5 / 12.0;
    expectNear(materialTerm(GL_DIFFUSE), {0.8 * k, 0.7 * k, 0.6 * k, 1.0}, "diffuse");
}

TEST_F(MaterialStateTest, ApplyFetchesTheTextureNameAgainAfterAReload) {
    std::string file = directory + "/refresh.jpg";
    writeSolidJpeg(file, 8, 8, {255, 255, 255});
    TMaterialPtr material = materialManager().texturedMaterial(file);
    auto* lit = dynamic_cast<TMaterialAmbientDiffuseSpecular*>(material.get());
    material->apply(0);

    // A name that is current is not fetched again.
    lit->texture = 4242;
    // A fetch time later than the last reload marks the name as current, so the planted 4242 has
    // to survive the apply.
    lit->textureTime = textureReloadTime + 1;
    material->apply(0);
    EXPECT_EQ(lit->texture, 4242);
    EXPECT_EQ(integerState(GL_TEXTURE_BINDING_2D), 4242);

    // After a reload (even one in the same second) the name is fetched from the cache.
    lit->textureTime = int(std::time(nullptr));
    materialManager().reloadTextures();
    material->apply(0);
    ASSERT_EQ(materialManager().textureCache.count(file), 1u);
    EXPECT_EQ(lit->texture, materialManager().textureCache.at(file));
    EXPECT_EQ(integerState(GL_TEXTURE_BINDING_2D), lit->texture);
    // Binding an unused name creates a texture under it, so the planted one is deleted here.
    glDeleteTextures(1, std::array<GLuint, 1>{4242}.data());
}

TEST_F(MaterialStateTest, TextureThatVanishesLeavesTheMaterialUntextured) {
    std::string file = directory + "/vanishing.jpg";
    writeSolidJpeg(file, 8, 8, {255, 255, 255});
    TMaterialPtr material = materialManager().texturedMaterial(file);
    auto* lit = dynamic_cast<TMaterialAmbientDiffuseSpecular*>(material.get());
    material->apply(0);
    // The order matters: the cache is emptied and the file removed before the reload time moves,
    // so the next fetch finds the texture in neither place.
    materialManager().releaseTextures();
    std::remove(file.c_str());
    materialManager().reloadTextures();  // empty cache: only the time moves

    material->apply(0);
    EXPECT_EQ(lit->texture, -1);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_TRUE) << "this apply had enabled texturing before the fetch";
    // The missing texture's -1 is bound as an unsigned name and reads back as -1. Only the next
    // apply, which starts out with -1, takes the untextured path.
    EXPECT_EQ(integerState(GL_TEXTURE_BINDING_2D), -1);
    expectNear(materialTerm(GL_DIFFUSE), {0.25, 0.25, 0.25, 1.0}, "untextured diffuse");
    material->apply(0);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_FALSE) << "later applies disable texturing";
}

TEST_F(MaterialStateTest, MissingTextureFileGivesACachedUntexturedMaterial) {
    std::string file = directory + "/later.jpg";
    TMaterialPtr material = materialManager().texturedMaterial(file);
    auto* lit = dynamic_cast<TMaterialAmbientDiffuseSpecular*>(material.get());
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(lit->texture, -1);
    // The file appears only after the material was stored without a texture. The second request
    // returns that stored object, and apply does not fetch for a material whose texture is -1.
    writeSolidJpeg(file, 8, 8, {255, 255, 255});
    EXPECT_EQ(materialManager().texturedMaterial(file), material);
    EXPECT_EQ(lit->texture, -1) << "the texture is not retried";
    scrambleState();
    material->apply(0);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_FALSE);
    expectNear(materialTerm(GL_DIFFUSE), {0.25, 0.25, 0.25, 1.0}, "untextured diffuse");
}

TEST_F(MaterialStateTest, DecoderErrorInTexturedMaterialStoresNoMaterial) {
    std::string file = directory + "/broken.jpg";
    // The file exists but is no JPEG. Unlike a missing file, which gives an untextured material,
    // this throws, and no entry may stay behind under the name.
    writeBytes(file, {'b', 'r', 'o', 'k', 'e', 'n'});
    EXPECT_THROW(materialManager().texturedMaterial(file), std::runtime_error);
    EXPECT_EQ(materialManager().textureMaterials.count(file), 0u);
}

TEST_F(MaterialStateTest, FactorPairStartsAtOne) {
    TMaterialAmbientDiffuseSpecular lit(TCADVec3(), -1, TCADVec3(), 0, 0, TCADVec3(), 0);
    EXPECT_DOUBLE_EQ(lit.firstFactor(), 1.0);
    EXPECT_DOUBLE_EQ(lit.secondFactor(), 1.0);
    // Two different values, so that swapped factors would be noticed.
    lit.setFactors(0.25, 3.0);
    EXPECT_DOUBLE_EQ(lit.firstFactor(), 0.25);
    EXPECT_DOUBLE_EQ(lit.secondFactor(), 3.0);
}

}  // namespace
