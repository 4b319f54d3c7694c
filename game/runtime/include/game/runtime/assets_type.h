#pragma once

#include <string_view>

/// The pooled kinds of scene object.
enum class AssetsType : int {
    GameObject_Sphere = 0,
    GameObject_BombSmoke = 1,
};

/// The member's name ("GameObject_Sphere"), used for holder objects and messages.
std::string_view AssetsTypeName(AssetsType type);
