#include "game/gameplay/feedback.h"

#include <algorithm>
#include <cmath>

#include "engine/core/camera.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/sprite_renderer.h"

void CameraShake::Shake(engine::Camera& camera) {
    engine::GameObject& go = camera.gameObject();
    CameraShake* shake = go.GetComponent<CameraShake>();
    if (!shake) {
        shake = go.AddComponent<CameraShake>();
    } else if (shake->elapsed < DURATION) {
        shake->Settle();
    }
    shake->rest = go.transform().localPosition();
    shake->elapsed = 0.0f;
}

void CameraShake::Prepare(engine::Camera& camera) {
    if (!camera.gameObject().GetComponent<CameraShake>())
        camera.gameObject().AddComponent<CameraShake>();
}

void CameraShake::Update() {
    if (elapsed >= DURATION)
        return;
    elapsed += engine::engine().deltaTime();
    if (elapsed >= DURATION) {
        Settle();
        return;
    }
    // Two sines of unrelated frequency under a falling envelope: a jolt that dies away, the same every time.
    const float fade = 1.0f - elapsed / DURATION;
    const float a = AMPLITUDE * fade * fade;
    const glm::vec3 offset{a * std::sin(elapsed * 71.0f), a * std::sin(elapsed * 53.0f + 1.3f), 0.0f};
    transform().SetLocalPosition(rest + offset);
}

void CameraShake::OnDisable() {
    if (elapsed < DURATION)
        Settle();
}

void CameraShake::Settle() {
    elapsed = DURATION;
    transform().SetLocalPosition(rest);
}

void NeckFlash::Show(engine::GameObject& neck, float width) {
    // Greys pouring in one after another keep one flash going instead of stacking into a solid red; each
    // holds it at its brightest, as starting it over would keep it dark for as long as they pour.
    if (engine::Transform* shown = neck.transform().Find("NeckFlash")) {
        if (auto* flash = shown->gameObject().GetComponent<NeckFlash>();
            flash && !shown->gameObject().IsMarkedForDestroy()) {
            flash->elapsed = std::min(flash->elapsed, BRIGHTEST);
            return;
        }
    }
    engine::GameObject* go = engine::engine().CreateGameObject("NeckFlash");
    go->transform().SetParent(&neck.transform(), false);
    // Just in front of the cup, so the glass does not hide it.
    go->transform().SetLocalPosition({0.0f, 0.0f, -0.6f});
    auto* sprite = go->AddComponent<engine::SpriteRenderer>();
    sprite->SetSprite("Sprite/Particle/soft");
    sprite->SetSize({width * 1.1f, 0.7f});
    sprite->SetColor(COLOR);
    go->AddComponent<NeckFlash>();
}

void NeckFlash::Update() {
    elapsed += engine::engine().deltaTime();
    if (elapsed >= DURATION) {
        engine::engine().Destroy(&gameObject());
        return;
    }
    // Two pulses, the second fainter, then gone.
    const float t = elapsed / DURATION;
    const float pulse = std::abs(std::sin(t * 2.0f * 3.14159265f));
    glm::vec4 color = COLOR;
    color.a *= pulse * (1.0f - 0.5f * t);
    if (auto* sprite = gameObject().GetComponent<engine::SpriteRenderer>())
        sprite->SetColor(color);
}
