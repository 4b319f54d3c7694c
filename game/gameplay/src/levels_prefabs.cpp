/*
 * Builds the asset with a placeholder at index 0 and then one prefab per level file in file order,
 * so its indices match LevelLibrary's tables.
 */
#include "game/gameplay/levels_prefabs.h"

#include "game/gameplay/level_builder.h"
#include "game/runtime/plexo_assets.h"
#include "level_library.h"

std::shared_ptr<LevelsPrefabs> LevelsPrefabs::Build() {
    auto asset = std::make_shared<LevelsPrefabs>();
    asset->SetPath(PlexoAssets::Config_LevelsPrefabs);
    asset->levelPrefabs.emplace_back(LevelBuilder::BuildPlaceholder());
    for (const LevelFile& level : LevelLibrary::Files())
        asset->levelPrefabs.emplace_back(LevelBuilder::Build(level));
    return asset;
}
