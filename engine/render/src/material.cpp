/*
 * Builds a material from JSON text, starting with a default one and overwriting what the
 * document's keys name. The first problem ends parsing and comes back as an error carrying the
 * file and the key's place, so a half-filled material never reaches the caller.
 */
#include "engine/render/material.h"

#include <nlohmann/json.hpp>

#include "engine/content/json_text.h"

namespace engine {

// Keys that are absent leave the material's defaults, so an empty object is valid. An unknown key
// is an error, which exposes misspellings.
Result<std::shared_ptr<Material>> Material::Parse(const std::string& text, const std::string& file) {
    using Json = nlohmann::json;
    const auto fail = [&](const std::string& where, const std::string& what) {
        return content::ContentFault(file, where, what);
    };
    const Result<Json> parsed = content::ParseJsonText(text, file);
    if (!parsed)
        return parsed.error();
    const Json& doc = parsed.value();
    if (!doc.is_object())
        return fail("$", "an object");
    auto material = std::make_shared<Material>();
    for (const auto& [key, value] : doc.items()) {
        const std::string where = "$." + key;
        if (key == "color") {
            const bool ok = value.is_array() && (value.size() == 3 || value.size() == 4) &&
                            std::all_of(value.begin(), value.end(), [](const Json& v) {
                                // The type test must come first, since get<double> throws on a
                                // value that is not a number.
                                return v.is_number() && v.get<double>() >= 0.0 && v.get<double>() <= 1.0;
                            });
            if (!ok)
                return fail(where, "[r, g, b] or [r, g, b, a], each 0 to 1");
            // Starting from ones makes a three-number colour opaque: [0.2, 0.4, 0.6] ends with
            // alpha 1.
            glm::vec4 c{1.0f};
            for (std::size_t i = 0; i < value.size(); ++i)
                c[static_cast<int>(i)] = value[i].get<float>();
            material->color_ = c;
        } else if (key == "texture") {
            if (!value.is_string())
                return fail(where, "a picture name");
            material->mainTexture_ = value.get<std::string>();
        } else if (key == "shading") {
            // Comparing the JSON value directly needs no type check: a number or null equals
            // neither string and falls through to the error.
            if (value == "Lit") {
                material->shading_ = Shading::Lit;
            } else if (value == "Unlit") {
                material->shading_ = Shading::Unlit;
            } else {
                return fail(where, "one of \"Lit\" \"Unlit\"");
            }
        } else {
            return fail(where, "one of color, texture, shading");
        }
    }
    return material;
}

}  // namespace engine
