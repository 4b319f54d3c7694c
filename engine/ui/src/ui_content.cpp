/*
 * Connects the UI components and translation tables to the content system by registering a factory
 * for each component name and a loader for ".json" tables.
 */
#include "engine/ui/ui_content.h"

#include <fstream>
#include <sstream>

#include "engine/content/component_registry.h"
#include "engine/content/resources.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/localization.h"
#include "engine/ui/text.h"

namespace engine {
namespace {

// Suits a default-constructible component with a ReadProperties method; the properties are read
// before the component is handed over.
template <class T>
void RegisterReading(const char* type) {
    content::RegisterComponent(type, [](const content::Properties& p) {
        auto component = std::make_unique<T>();
        component->ReadProperties(p);
        return component;
    });
}

}  // namespace

void RegisterUiComponents() {
    // Registered by hand because its one property goes through a setter.
    content::RegisterComponent("Canvas", [](const content::Properties& p) {
        auto canvas = std::make_unique<Canvas>();
        canvas->SetSortingOrder(p.Int("sortingOrder", 0));
        return canvas;
    });
    RegisterReading<RectTransform>("RectTransform");
    RegisterReading<Image>("Image");
    RegisterReading<Text>("Text");
    RegisterReading<Button>("Button");
}

void RegisterUiAssets(content::FileResourceLoader& loader) {
    loader.RegisterType<LocalizationTable>(
        {".json"},
        [](const std::filesystem::path& file, const std::string&) -> Result<std::shared_ptr<content::Asset>> {
            // Binary mode passes the bytes to the parser without newline translation.
            std::ifstream in(file, std::ios::binary);
            if (!in)
                return Error{"", file.string(), "cannot be read"};
            std::stringstream text;
            text << in.rdbuf();
            auto table = LocalizationTable::Parse(text.str(), file.string());
            if (!table)
                return table.error();
            // Moves the table out of the result; the shared pointer then converts to one of the
            // base type Asset.
            return std::move(table).value();
        });
}

}  // namespace engine
