// The scene and template loader: a scene file checked whole, and a template file built.
#include "content_fuzz.h"
#include "engine/core/engine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::UseShippedContent();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = fuzz::AsFile(data, size, "Fuzz.json");
    const std::size_t before = engine::engine().AllObjects().size();
    {
        const auto builder = engine::content::MakeSceneBuilder(file);
        FUZZ_CHECK(builder || builder.error().Text().rfind(file.string() + ": ", 0) == 0);
    }
    // A scene file is checked whole before its first object is made.
    FUZZ_CHECK(engine::engine().AllObjects().size() == before);

    const auto loaded = engine::content::LoadPrefabFile(file);
    if (!loaded) {
        FUZZ_CHECK(loaded.error().Text().rfind(file.string() + ": ", 0) == 0);
        FUZZ_CHECK(engine::engine().AllObjects().size() == before);
        return 0;
    }
    engine::GameObject* root = *loaded;
    FUZZ_CHECK(!root->activeInHierarchy());
    fuzz::FreshEngine();
    return 0;
}
