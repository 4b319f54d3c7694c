#pragma once

namespace engine {

namespace content {
class FileResourceLoader;
}

/// Registers AudioSource for content files.
void RegisterAudioComponents();
/// Serves AudioClip assets from ".wav" files.
void RegisterAudioAssets(content::FileResourceLoader& loader);

}  // namespace engine
