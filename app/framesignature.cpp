// Packs what a frame draws into a byte string. Exact bit patterns are compared, not hashes,
// so that a change, however small, is never mistaken for no change.
#include "app/framesignature.h"
#include <cstring>
#include "app/sharedglobals.h"
#include "document/universe.h"
#include "gl/myopengl.h"
#include "gl/viewparameters.h"
#include "materials/materialmanager.h"
#include "sgui/sgui.h"

namespace {

class SignatureWriter {
public:
    template <typename Value>
    void add(const Value& value) {
        char bytes[sizeof(Value)];
        std::memcpy(bytes, &value, sizeof(Value));
        text.append(bytes, sizeof(Value));
    }
    void add(const std::string& value) {
        add(value.size());
        text += value;
    }
    void add(const TCADVec3& value) {
        add(value.x);
        add(value.y);
        add(value.z);
    }
    std::string text;
};

}  // namespace

std::string frameSignature() {
    SignatureWriter out;
    const ViewParameters* view = viewParameters();
    out.add(view->pixelWidth);
    out.add(view->pixelHeight);
    int surfaceWidth = 0, surfaceHeight = 0;
    glOwner()->surfaceSize(surfaceWidth, surfaceHeight);
    out.add(surfaceWidth);
    out.add(surfaceHeight);
    out.add(sharedGlobals()->playing);
    out.add(materialManager().textureGeneration);

    TUniverse* scene = universe();
    out.add(scene->camera != nullptr);
    if (scene->camera) {
        const TCamera& camera = *scene->camera;
        // The view is built from the eye and the drawn direction (the up vector follows from
        // it), the projection from the smoothed field of view.
        out.add(camera.position);
        out.add(camera.viewDirection);
        out.add(camera.fieldOfView(true));
    }
    out.add(scene->project != nullptr);
    if (scene->project) {
        out.add(scene->project->fade);
        out.add(scene->project->faces.size());
        for (const auto& face : scene->project->faces) out.add(face.second);
    }

    const TSimpleGUIManager& overlay = *guiManager();
    out.add(overlay.hint);
    out.add(overlay.tooltipText());
    out.add(overlay.enabled);
    if (overlay.enabled) {
        out.add(overlay.hoverIndex);
        out.add(TSimpleGUIElement::backgroundTexture);
        out.add(TSimpleGUIElement::litBackgroundTexture);
        out.add(TSimpleGUIElement::captionMaterial.get());
        out.add(overlay.elements.size());
        for (const TSimpleGUIElementPtr& element : overlay.elements) {
            out.add(element->visible);
            // A hidden element draws nothing, wherever its rectangle is.
            if (!element->visible) continue;
            out.add(element->x0);
            out.add(element->x1);
            out.add(element->y0);
            out.add(element->y1);
            out.add(element->iconTexture);
            out.add(element->caption);
        }
    }
    return out.text;
}
