/*
 * Registers the factories that build screen components from content properties: one for MyButton,
 * and one for Camera if the registry has none yet. It must run before content naming these
 * components is loaded.
 */
#include "game/screens/screen_components.h"

#include "engine/content/component_registry.h"
#include "engine/content/properties.h"
#include "engine/core/camera.h"
#include "game/screens/my_button.h"

void RegisterScreenComponents() {
    engine::content::RegisterComponent("MyButton", [](const engine::content::Properties& p) {
        auto button = std::make_unique<MyButton>();
        button->ReadProperties(p);
        return button;
    });
    // The game scene's camera; the engine registers no factory for it.
    if (!engine::content::FindComponent("Camera")) {
        engine::content::RegisterComponent("Camera", [](const engine::content::Properties& p) {
            auto camera = std::make_unique<engine::Camera>();
            // Each fallback is the new camera's own current value, so a property absent from the
            // content leaves the engine's default in place.
            camera->orthographic(p.Bool("orthographic", camera->orthographic()));
            camera->fieldOfView(p.Float("fieldOfView", camera->fieldOfView()));
            camera->orthographicSize(p.Float("orthographicSize", camera->orthographicSize()));
            camera->nearClipPlane(p.Float("nearClipPlane", camera->nearClipPlane()));
            camera->farClipPlane(p.Float("farClipPlane", camera->farClipPlane()));
            return camera;
        });
    }
}
