#pragma once

#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"

namespace engine::content {

struct PropertiesData;

/// Largest magnitude of a number of a content file where its property sets no range of its own.
inline constexpr double kMaxContentNumber = 1e6;

/// "0.5", "1000000": a number as a range in a message names it.
std::string NumberText(double value);

/// Read-only view of one JSON object or array of a content file, with typed getters.
/// A missing key gives the default; a key of the wrong type, or a missing required key,
/// makes the load fail with an error that names the file, the JSON path and what was expected.
class Properties {
  public:
    Properties(std::shared_ptr<const PropertiesData> data, const void* node, std::string path);

    bool Has(std::string_view key) const;
    /// True when this node is a JSON object (not an array or a single value).
    bool IsObject() const;
    /// A number from -kMaxContentNumber to kMaxContentNumber.
    float Float(std::string_view key, float fallback) const;
    /// A number from `min` to `max`.
    float Float(std::string_view key, float fallback, double min, double max) const;
    /// A number from `min` to `max`, at full precision.
    double Double(std::string_view key, double fallback, double min, double max) const;
    /// A whole number from -kMaxContentNumber to kMaxContentNumber.
    int Int(std::string_view key, int fallback) const;
    /// A whole number from `min` to `max`.
    int Int(std::string_view key, int fallback, int min, int max) const;
    bool Bool(std::string_view key, bool fallback) const;
    std::string String(std::string_view key, std::string_view fallback) const;
    glm::vec2 Vec2(std::string_view key, glm::vec2 fallback) const;
    /// True when `key` holds a whole number (of any magnitude).
    bool IsInteger(std::string_view key) const;
    /// The numbers of the array at `key`, of any magnitude; none when the key is absent.
    std::vector<double> Numbers(std::string_view key) const;
    /// The [x, y] pairs of the array at `key`, of any magnitude; none when the key is absent.
    std::vector<glm::dvec2> Points(std::string_view key) const;
    glm::vec3 Vec3(std::string_view key, glm::vec3 fallback) const;
    /// [r, g, b] or [r, g, b, a], each 0 to 1.
    glm::vec4 Color(std::string_view key, glm::vec4 fallback) const;
    /// Numbers, each from -kMaxContentNumber to kMaxContentNumber.
    std::vector<float> Floats(std::string_view key) const;
    std::vector<std::string> Strings(std::string_view key) const;

    float RequireFloat(std::string_view key) const;
    int RequireInt(std::string_view key) const;
    std::string RequireString(std::string_view key) const;
    /// The object at `key` (required).
    Properties Object(std::string_view key) const;
    /// The array at `key` (required), one view per element.
    std::vector<Properties> Array(std::string_view key) const;
    /// The array at `key`, or none when the key is absent.
    std::vector<Properties> OptionalArray(std::string_view key) const;

    /// "file.json: $.objects[2].components[0].radius" style location of this node.
    std::string Where(std::string_view key = {}) const;
    /// Fails the load with `what` expected at `key` of this node.
    [[noreturn]] void Fail(std::string_view key, std::string_view what) const;
    const std::string& file() const;

  private:
    const void* Find(std::string_view key) const;
    std::shared_ptr<const PropertiesData> data_;
    const void* node_;
    std::string path_;
};

/// Parses `text`, the JSON of the content file `file`, and hands its top level to `read`. Bad content,
/// in the text or found by `read` through Properties, gives the error that names the file, the JSON
/// path and what was expected.
Result<void> ReadContentText(std::string_view text, const std::string& file,
                             const std::function<void(const Properties& root)>& read);

}  // namespace engine::content
