// The lit material with ambient, diffuse and specular terms and an optional texture. Its
// texture belongs to the manager's texture cache; the material only holds its name and
// fetches it again after the cache has been re-created.
#include "materials/materialambientdiffusespecular.h"
#include <GL/gl.h>
#include <ctime>
#include "materials/materialmanager.h"

// Turns the stored colour terms into fixed-function lighting state, on pass 0 only. Before a
// textured draw, apply has refresh look the texture up again by name if it is not newer than the
// last reload. The name must therefore be set before the first apply, since an empty one yields
// -1.
TMaterialAmbientDiffuseSpecular::TMaterialAmbientDiffuseSpecular(const TCADVec3& ambient, int texture,
                                                                 const TCADVec3& specular, double shininess,
                                                                 double specularLevel, const TCADVec3& diffuse,
                                                                 double transparency)
    : ambient(ambient),
      diffuse(diffuse),
      texture(texture),
      specular(specular),
      shininess(shininess),
      specularLevel(specularLevel),
      transparency(transparency) {}

void TMaterialAmbientDiffuseSpecular::apply(int pass) {
    if (pass != 0) return;
    if (texture != -1) {
        glEnable(GL_TEXTURE_2D);
        refresh();
        // After a refresh that found nothing this binds -1 once; the next apply disables texturing.
        glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    } else {
        glDisable(GL_TEXTURE_2D);
    }

    // Blended surfaces are depth-tested but write no depth, so they do not hide what is drawn
    // behind them later. The other branch undoes this, as OpenGL state outlasts the material.
    if (isTransparent()) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    glEnable(GL_LIGHTING);
    glPolygonMode(GL_FRONT, GL_FILL);

    // The alpha in values[3] is kept for the diffuse call below, and lighting takes its output
    // alpha from the diffuse term.
    GLfloat values[4] = {GLfloat(ambient.x), GLfloat(ambient.y), GLfloat(ambient.z), GLfloat(1.0 - transparency)};
    glMaterialfv(GL_FRONT, GL_AMBIENT, values);
    // Ambient is subtracted so that both terms together reach the diffuse colour under full light:
    // ambient 0.2 and diffuse 0.8 leave 0.6.
    if (texture == -1) {
        values[0] = GLfloat(diffuse.x - ambient.x);
        values[1] = GLfloat(diffuse.y - ambient.y);
        values[2] = GLfloat(diffuse.z - ambient.z);
    } else {
        double specularSum = specular.x + specular.y + specular.z;
        // White specular (sum 3) at level 1 gives 1 - 3/12 = 0.75; with ambient 0.75 the diffuse
        // term is then 0.25 * 0.75 = 0.1875.
        double factor = 1.0 - specularLevel * specularSum / 12.0;
        values[0] = GLfloat((1.0 - ambient.x) * factor);
        values[1] = GLfloat((1.0 - ambient.y) * factor);
        values[2] = GLfloat((1.0 - ambient.z) * factor);
    }
    glMaterialfv(GL_FRONT, GL_DIFFUSE, values);
    glMaterialf(GL_FRONT, GL_SHININESS, GLfloat(shininess));
    GLfloat specularTerm[4] = {GLfloat(specular.x * specularLevel), GLfloat(specular.y * specularLevel),
                               GLfloat(specular.z * specularLevel), 1.0f};
    glMaterialfv(GL_FRONT, GL_SPECULAR, specularTerm);
    glLightModelf(GL_LIGHT_MODEL_LOCAL_VIEWER, 1.0f);
    glColor4ub(255, 255, 255, 255);
    glEnable(GL_LIGHT0);
    GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The default global ambient is 0.2, which would dim the material's ambient term to a fifth.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
}

bool TMaterialAmbientDiffuseSpecular::refresh() {
    // Equal times count as stale because both are whole seconds: 100 against a reload at 100
    // fetches again, 101 does not.
    if (textureTime > textureReloadTime) return false;
    texture = materialManager().loadTextureFile(name, false, false);
    textureTime = int(std::time(nullptr));
    return true;
}
