#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/localization.h"
#include "engine/ui/rect_transform.h"

// A fresh engine with one canvas, and helpers to place widgets and tap them.
class UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::ResetProcessState();
        canvas = engine::engine().CreateGameObject("Canvas");
        canvas->AddComponent<engine::Canvas>();
    }
    void TearDown() override { engine::ResetProcessState(); }

    static void Frame() { engine::engine().RunFrame(1.0f / 60.0f); }

    // A centred widget of `size` at `position` from its parent's centre, with an image.
    static engine::GameObject* Widget(engine::GameObject* parent, const std::string& name, glm::vec2 position,
                                      glm::vec2 size) {
        engine::GameObject* o = engine::engine().CreateGameObject(name);
        o->transform().SetParent(&parent->transform(), false);
        o->AddComponent<engine::RectTransform>()->SetSizeDelta(size);
        o->transform().SetLocalPosition({position, 0.0f});
        o->AddComponent<engine::Image>();
        return o;
    }

    // A widget with a button that counts its clicks.
    engine::Button* ButtonWidget(engine::GameObject* parent, const std::string& name, glm::vec2 position,
                                 glm::vec2 size, int* clicks) {
        engine::Button* b = Widget(parent, name, position, size)->AddComponent<engine::Button>();
        b->onClick.AddListener([clicks] { ++*clicks; });
        return b;
    }

    // A press and its release at one canvas point, run to the end.
    static void Tap(glm::vec2 point) {
        engine::ScriptedInput::Tap(point);
        Frame();
        Frame();
    }

    engine::GameObject* canvas = nullptr;
};
