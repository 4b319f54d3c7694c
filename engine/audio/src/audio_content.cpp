/*
 * Ties audio to content loading: it registers a factory that builds an AudioSource from its
 * properties, and a reader that turns .wav files into AudioClip assets. The factory asks Resources
 * for its clip, so the reader serves it when the installed loader is the one it was registered
 * with.
 */
#include "engine/audio/audio_content.h"

#include <fstream>
#include <iterator>

#include "engine/audio/audio_source.h"
#include "engine/content/component_registry.h"
#include "engine/content/resources.h"

namespace engine {

void RegisterAudioComponents() {
    content::RegisterComponent("AudioSource", [](const content::Properties& p) {
        auto source = std::make_unique<AudioSource>();
        // Without the key the source has no clip and Play does nothing; a key that is present must
        // name a loadable clip, or the load fails.
        if (p.Has("clip")) {
            const std::string path = p.RequireString("clip");
            auto clip = content::Resources::Load<AudioClip>(path);
            if (!clip)
                p.Fail("clip", "the path of an AudioClip (\"" + path + "\" has none)");
            source->SetClip(std::move(clip));
        }
        source->SetVolume(p.Float("volume", 1.0f));
        source->SetLoop(p.Bool("loop", false));
        return source;
    });
}

void RegisterAudioAssets(content::FileResourceLoader& loader) {
    loader.RegisterType<AudioClip>(
        {".wav"},
        [](const std::filesystem::path& file, const std::string&) -> Result<std::shared_ptr<content::Asset>> {
            std::ifstream in(file, std::ios::binary);
            if (!in)
                return Error{"", file.string(), "cannot be read"};
            const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                                  std::istreambuf_iterator<char>()};
            auto clip = ReadWav(bytes);
            // ReadWav gets only bytes, so its error is wrapped again here to name the file.
            if (!clip)
                return Error{"", file.string(), clip.error().what};
            return std::move(clip).value();
        });
}

}  // namespace engine
