/*
 * Reads typed values out of a parsed JSON document and turns bad content into errors that name the
 * file and the place in it. ReadContentText parses the text, wraps the top node as a Properties
 * with path "$" and hands it to the caller's function. Lookups by key go through Find, and a value
 * of the wrong type or range ends in Fail, which throws ContentError; ReadContentText catches that
 * and returns it as a plain error. Child Properties share ownership of the one document, so their
 * node pointers stay valid as long as they live.
 */
#include "engine/content/properties.h"

#include <charconv>
#include <cstdint>
#include <iterator>

#include "content_error.h"
#include "engine/content/json_text.h"

namespace engine::content {
namespace {

using Json = nlohmann::json;

// The node pointer is untyped, so the cast relies on it having come from the shared document, as
// the pointers made by ReadContentText, Find and Array do.
const Json& AsJson(const void* node) {
    return *static_cast<const Json*>(node);
}

}  // namespace

// Writes the shortest fixed-point text that reads back as the same double: 0.5 gives "0.5", where
// std::to_string would give "0.500000". A value too long for the buffer, such as 1e300 with its
// 301 digits, falls back to std::to_string.
std::string NumberText(double value) {
    char text[64];
    const auto [end, ec] = std::to_chars(std::begin(text), std::end(text), value, std::chars_format::fixed);
    return ec == std::errc() ? std::string(text, end) : std::to_string(value);
}

Properties::Properties(std::shared_ptr<const PropertiesData> data, const void* node, std::string path)
    : data_(std::move(data)), node_(node), path_(std::move(path)) {}

const std::string& Properties::file() const {
    return data_->file;
}

// Builds the place named in errors: file "a.json", path "$.items[2]" and key "size" give "a.json:
// $.items[2].size". An empty key names the node itself.
std::string Properties::Where(std::string_view key) const {
    std::string where = data_->file + ": " + path_;
    if (!key.empty()) {
        where += '.';
        where += key;
    }
    return where;
}

void Properties::Fail(std::string_view key, std::string_view what) const {
    throw ContentError(Error{"", Where(key), "expected " + std::string(what)});
}

// Returns null when the key is absent or this node is not an object. A key holding JSON null is
// still found, so the typed getters reject it instead of using their fallback.
const void* Properties::Find(std::string_view key) const {
    const Json& node = AsJson(node_);
    if (!node.is_object())
        return nullptr;
    auto it = node.find(key);
    if (it == node.end())
        return nullptr;
    // Records the key together with its node, so equal keys in different objects stay apart. Has
    // and IsInteger come through here too, so merely asking about a present key marks it as read.
    data_->read.emplace(node_, std::string(key));
    return &*it;
}

bool Properties::Has(std::string_view key) const {
    return Find(key) != nullptr;
}

bool Properties::IsObject() const {
    return AsJson(node_).is_object();
}

float Properties::Float(std::string_view key, float fallback) const {
    return Float(key, fallback, -kMaxContentNumber, kMaxContentNumber);
}

// The range is checked in double before narrowing, so a value just outside the limits cannot round
// its way in. The fallback is returned without a range check.
float Properties::Float(std::string_view key, float fallback, double min, double max) const {
    return static_cast<float>(Double(key, fallback, min, max));
}

double Properties::Double(std::string_view key, double fallback, double min, double max) const {
    const void* v = Find(key);
    if (!v)
        return fallback;
    if (!AsJson(v).is_number())
        Fail(key, "a number");
    const double value = AsJson(v).get<double>();
    // Written as a negated "inside" test so that NaN, for which both comparisons are false, is
    // refused as well.
    if (!(value >= min && value <= max))
        Fail(key, "a number from " + NumberText(min) + " to " + NumberText(max));
    return value;
}

int Properties::Int(std::string_view key, int fallback) const {
    constexpr int kLimit = static_cast<int>(kMaxContentNumber);
    return Int(key, fallback, -kLimit, kLimit);
}

int Properties::Int(std::string_view key, int fallback, int min, int max) const {
    const void* v = Find(key);
    if (!v)
        return fallback;
    const Json& j = AsJson(v);
    // Goes by how the number is written: 3 passes, while 3.0 is stored as floating point and is
    // refused.
    if (!j.is_number_integer())
        Fail(key, "an integer");
    // An unsigned JSON number may lie beyond every signed type.
    const bool huge =
        j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX);
    // Reading 18446744073709551615 as signed would wrap to -1 and could pass the range check.
    // Clamping to INT64_MAX keeps it above any int maximum, so it fails below.
    const std::int64_t value = huge ? INT64_MAX : j.get<std::int64_t>();
    if (value < min || value > max)
        Fail(key, "an integer from " + std::to_string(min) + " to " + std::to_string(max));
    return static_cast<int>(value);
}

bool Properties::Bool(std::string_view key, bool fallback) const {
    const void* v = Find(key);
    if (!v)
        return fallback;
    if (!AsJson(v).is_boolean())
        Fail(key, "true or false");
    return AsJson(v).get<bool>();
}

std::string Properties::String(std::string_view key, std::string_view fallback) const {
    const void* v = Find(key);
    if (!v)
        return std::string(fallback);
    if (!AsJson(v).is_string())
        Fail(key, "a text");
    return AsJson(v).get<std::string>();
}

bool Properties::IsInteger(std::string_view key) const {
    const void* v = Find(key);
    return v && AsJson(v).is_number_integer();
}

// An absent key and an empty array both give an empty list; callers that must tell them apart ask
// Has first.
std::vector<double> Properties::Numbers(std::string_view key) const {
    const void* v = Find(key);
    if (!v)
        return {};
    const Json& j = AsJson(v);
    if (!j.is_array())
        Fail(key, "an array of numbers");
    std::vector<double> out;
    for (const Json& e : j) {
        if (!e.is_number())
            Fail(key, "an array of numbers");
        out.push_back(e.get<double>());
    }
    return out;
}

std::vector<float> Properties::Floats(std::string_view key) const {
    std::vector<float> out;
    for (const double value : Numbers(key)) {
        if (!(value >= -kMaxContentNumber && value <= kMaxContentNumber)) {
            Fail(key,
                 "numbers from " + NumberText(-kMaxContentNumber) + " to " + NumberText(kMaxContentNumber));
        }
        out.push_back(static_cast<float>(value));
    }
    return out;
}

std::vector<std::string> Properties::Strings(std::string_view key) const {
    const void* v = Find(key);
    if (!v)
        return {};
    const Json& j = AsJson(v);
    if (!j.is_array())
        Fail(key, "an array of texts");
    std::vector<std::string> out;
    for (const Json& e : j) {
        if (!e.is_string())
            Fail(key, "an array of texts");
        out.push_back(e.get<std::string>());
    }
    return out;
}

// Has comes first because Floats returns an empty list both for a missing key and for []. The
// missing key takes the fallback, while [] has the wrong size and fails.
glm::vec2 Properties::Vec2(std::string_view key, glm::vec2 fallback) const {
    if (!Has(key))
        return fallback;
    const auto v = Floats(key);
    if (v.size() != 2)
        Fail(key, "[x, y]");
    return {v[0], v[1]};
}

std::vector<glm::dvec2> Properties::Points(std::string_view key) const {
    std::vector<glm::dvec2> out;
    // Going through OptionalArray gives each point its own indexed path, so a bad fourth point is
    // reported at "[3]" instead of at the whole list.
    for (const Properties& point : OptionalArray(key)) {
        const Json& j = AsJson(point.node_);
        // The size test must precede j[0] and j[1], since indexing a const JSON array past its end
        // is undefined.
        if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
            point.Fail("", "[x, y]");
        out.push_back({j[0].get<double>(), j[1].get<double>()});
    }
    return out;
}

glm::vec3 Properties::Vec3(std::string_view key, glm::vec3 fallback) const {
    if (!Has(key))
        return fallback;
    const auto v = Floats(key);
    if (v.size() != 3)
        Fail(key, "[x, y, z]");
    return {v[0], v[1], v[2]};
}

// Accepts three or four channels, each from 0 to 1; with three, alpha becomes 1, so [1, 0, 0] is
// opaque red.
glm::vec4 Properties::Color(std::string_view key, glm::vec4 fallback) const {
    if (!Has(key))
        return fallback;
    const auto v = Floats(key);
    if (v.size() != 3 && v.size() != 4)
        Fail(key, "[r, g, b] or [r, g, b, a]");
    for (float c : v) {
        if (c < 0.0f || c > 1.0f)
            Fail(key, "colour channels from 0 to 1");
    }
    return {v[0], v[1], v[2], v.size() == 4 ? v[3] : 1.0f};
}

// The 0 passed to Float is a placeholder that cannot be returned, because Has has already proved
// the key present. Float still checks type and range.
float Properties::RequireFloat(std::string_view key) const {
    if (!Has(key))
        Fail(key, "a number (required)");
    return Float(key, 0.0f);
}

int Properties::RequireInt(std::string_view key) const {
    if (!Has(key))
        Fail(key, "an integer (required)");
    return Int(key, 0);
}

std::string Properties::RequireString(std::string_view key) const {
    if (!Has(key))
        Fail(key, "a text (required)");
    return String(key, "");
}

// Unlike the getters with a fallback, this fails on an absent key, with the same message as for a
// wrong type.
Properties Properties::Object(std::string_view key) const {
    const void* v = Find(key);
    if (!v || !AsJson(v).is_object())
        Fail(key, "an object");
    return Properties(data_, v, path_ + "." + std::string(key));
}

std::vector<Properties> Properties::Array(std::string_view key) const {
    const void* v = Find(key);
    if (!v || !AsJson(v).is_array())
        Fail(key, "an array");
    std::vector<Properties> out;
    const Json& j = AsJson(v);
    for (std::size_t i = 0; i < j.size(); ++i) {
        // Elements are addressed in place, not copied, and share data_, so an element may outlive
        // this Properties and the returned vector.
        out.emplace_back(data_, &j[i], path_ + "." + std::string(key) + "[" + std::to_string(i) + "]");
    }
    return out;
}

std::vector<Properties> Properties::OptionalArray(std::string_view key) const {
    return Has(key) ? Array(key) : std::vector<Properties>{};
}

Result<void> ReadContentText(std::string_view text, const std::string& file,
                             const std::function<void(const Properties& root)>& read) {
    Result<Json> doc = ParseJsonText(text, file);
    if (!doc)
        return doc.error();
    auto data = std::make_shared<PropertiesData>();
    data->file = file;
    // The document must be in its final place before the root is made, because the root points
    // straight at data->doc.
    data->doc = std::move(doc).value();
    try {
        read(Properties(data, &data->doc, "$"));
    } catch (const ContentError& e) {
        return e.error;
    }
    return {};
}

}  // namespace engine::content
