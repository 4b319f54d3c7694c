#include "game/screens/screen_components.h"

#include "engine/content/component_registry.h"
#include "engine/content/properties.h"
#include "game/screens/my_button.h"

void RegisterScreenComponents() {
    engine::content::RegisterComponent("MyButton", [](const engine::content::Properties& p) {
        auto button = std::make_unique<MyButton>();
        button->ReadProperties(p);
        return button;
    });
}
