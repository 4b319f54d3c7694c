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
    /// The one blast worker, made on first use.
    static BombExplorerManager& GetInstance();
    /// Forgets the instance and clears the tap pause; for test fixtures.
    static void ResetForTests();
    /// Capacity of each hit buffer.
    static constexpr int MAX_RAYCAST_GOS = 256;
    /// Hits of the last blast ray.
    static std::array<engine::RaycastHit, MAX_RAYCAST_GOS> raycastHits;
    /// Number of hits of the last blast ray.
    static int raycastHitsLength;
    /// Colliders of the last overlap blast.
    static std::array<engine::Collider*, MAX_RAYCAST_GOS> sphereColliders;
    /// Number of colliders of the last overlap blast.
    static int sphereCollidersLength;
    /// Smoke puffs now shown.
    std::vector<engine::Handle<engine::GameObject>> UsingGos;

    /// Shows the smoke and blasts with the given kind.
    void StartExplore(glm::vec3 bombPosition, BombExplorerType explorerType);
    /// Shows a pooled smoke puff for 3 seconds and plays the blast sound.
    void BombSmoke(glm::vec3 bombPosition);
    /// One ray of the fan: balls before the nearest pin are blown out, the rest pushed.
    void OneDirectionExplore(glm::vec3 startPosition, glm::vec3 direction);
    /// The overlap blast: every ball within BOMB_SPHERE_RADIUS is blown out.
    void SphereCastExplore(glm::vec3 centerPos);
    /// Hides every smoke puff shown; each goes back to the pool when its own timer runs out.
    void Clear();

  private:
    static std::unique_ptr<BombExplorerManager> _inst;
};
