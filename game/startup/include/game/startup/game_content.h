#pragma once

namespace engine::content {
class FileResourceLoader;
}

/// Registers every asset type with `loader` and every component type of the engine and the game
/// with the content registry: what the program, the level tools and whole-scene tests need before
/// a scene or level file is read.
void RegisterGameContent(engine::content::FileResourceLoader& loader);
