#pragma once

#include <string>

namespace engine {
class GameObject;
}

namespace engine::content {

/// Anything the resource loader serves by path.
class Asset {
  public:
    virtual ~Asset() = default;
    /// The resource path it was loaded from ("Prefab/Sphere").
    const std::string& path() const { return path_; }
    void SetPath(std::string path) { path_ = std::move(path); }

  private:
    std::string path_;
};

/// An object tree kept as a template (never active itself); Instantiate copies it.
class Prefab : public Asset {
  public:
    explicit Prefab(GameObject* root) : root_(root) {}
    GameObject* root() const { return root_; }

  private:
    GameObject* root_;
};

/// The raw text of a content file (JSON tables, the localisation table).
class TextAsset : public Asset {
  public:
    explicit TextAsset(std::string text) : text_(std::move(text)) {}
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

}  // namespace engine::content
