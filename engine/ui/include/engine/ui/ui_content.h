#pragma once

namespace engine {

namespace content {
class FileResourceLoader;
}

/// Registers Canvas, RectTransform, Image, Text and Button for content files.
void RegisterUiComponents();
/// Serves LocalizationTable assets from ".json" files.
void RegisterUiAssets(content::FileResourceLoader& loader);

}  // namespace engine
