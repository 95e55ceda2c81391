// The scene root: owns the camera and the panorama project, binds the project's brightness
// to the smoothed value "blackout", sets the two lights and draws the scene and the overlay.
#include "document/universe.h"
#include <GL/gl.h>
#include "core/valueinertia.h"
#include "gl/rendercontext.h"
#include "gl/viewparameters.h"
#include "sgui/sgui.h"

namespace {
TUniverse* theUniverse = nullptr;

// The camera turns to the start view of the project's panorama (a picture's own, from its
// metadata or its centre).
void handStartViewDown(TCamera* camera, TUniverse* scene) {
    if (!camera) return;
    camera->startView = [scene] {
        TCamera::StartView view;
        if (!scene->project) return view;
        PictureStartView start = scene->project->startView();
        view.heading = start.heading;
        view.pitch = start.pitch;
        view.horizontalFov = start.horizontalFov;
        return view;
    };
}
}  // namespace

TUniverse* universe() {
    if (theUniverse) return theUniverse;
    theUniverse = new TUniverse();
    guiManager();
    // Resetting the registry drops the values the first camera registered: that camera runs
    // unsmoothed until a project replaces it.
    getInertia();
    return theUniverse;
}

void destroyUniverse() {
    if (!theUniverse) return;
    delete theUniverse;
    theUniverse = nullptr;
}

TUniverse::TUniverse() : camera(new TCamera()) { handStartViewDown(camera, this); }

TUniverse::~TUniverse() {
    // The bound variables of the project and the camera go before the registry that writes them.
    delete project;
    project = nullptr;
    delete camera;
    camera = nullptr;
    destroyGuiManager();
    destroyInertia();
}

SimpleProject* TUniverse::currentProject() {
    if (!project) newProject();
    return project;
}

void TUniverse::newProject() {
    if (project) {
        delete project;
        project = nullptr;
    }
    if (camera) {
        delete camera;
        camera = new TCamera();
    }
    project = new SimpleProject();
    handStartViewDown(camera, this);
    if (camera) camera->setViewpoint();
    TValueInertia::registerValue("blackout", 1.0, 0.0, 0.0, &project->fade);
}

void TUniverse::render(TRenderContext* context) {
    if (camera) {
        camera->setViewportSize(currentViewParameters->pixelWidth, currentViewParameters->pixelHeight);
        camera->applyView();
        TCADVec3 eye = camera->eyePosition();
        const GLfloat ambient0[4] = {0.1f, 0.1f, 0.1f, 1.0f};
        const GLfloat diffuse0[4] = {0.9f, 0.9f, 0.9f, 1.0f};
        const GLfloat position0[4] = {float(eye.x), float(eye.y), float(eye.z), 1.0f};
        glLightfv(GL_LIGHT0, GL_AMBIENT, ambient0);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse0);
        glLightfv(GL_LIGHT0, GL_POSITION, position0);
        glEnable(GL_LIGHT0);
        const GLfloat ambient1[4] = {0.0f, 0.0f, 0.05f, 1.0f};
        const GLfloat diffuse1[4] = {0.65f, 0.63f, 0.55f, 1.0f};
        const GLfloat position1[4] = {1.0f, 1.0f, 30.0f, 1.0f};
        glLightfv(GL_LIGHT1, GL_AMBIENT, ambient1);
        glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse1);
        glLightfv(GL_LIGHT1, GL_POSITION, position1);
        glEnable(GL_LIGHT1);
    }
    if (project) {
        if (context->isPlainMode()) glDisable(GL_LIGHTING);
        else glEnable(GL_LIGHTING);
        project->render(context);
    }
    guiManager()->render();
}
