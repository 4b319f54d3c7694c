#pragma once

#include <array>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/physics/physics.h"
#include "game/gameplay/game_types.h"

/// The blast worker: the ray fan and the sphere overlap, over two reused hit buffers, and the smoke.
class BombExplorerManager {
  public:
    static BombExplorerManager& GetInstance();
    static void ResetForTests();
    /// Capacity of each hit buffer.
    static constexpr int MAX_RAYCAST_GOS = 256;
    static std::array<engine::RaycastHit, MAX_RAYCAST_GOS> raycastHits;
    static int raycastHitsLength;
    static std::array<engine::Collider*, MAX_RAYCAST_GOS> sphereColliders;
    static int sphereCollidersLength;
    /// Smoke puffs now shown.
    std::vector<engine::Handle<engine::GameObject>> UsingGos;

    void StartExplore(glm::vec3 bombPosition, BombExplorerType explorerType);
    void BombSmoke(glm::vec3 bombPosition);
    void OneDirectionExplore(glm::vec3 startPosition, glm::vec3 direction);
    void SphereCastExplore(glm::vec3 centerPos);
    /// Hides every smoke puff shown; each goes back to the pool when its own timer runs out.
    void Clear();

  private:
    static std::unique_ptr<BombExplorerManager> _inst;
};
