#include "engine/content/object_file.h"

#include <glm/gtc/quaternion.hpp>

#include "content_error.h"
#include "engine/content/component_registry.h"
#include "engine/content/json_text.h"
#include "engine/content/properties.h"
#include "engine/content/resources.h"
#include "engine/core/engine.h"

namespace engine::content {
namespace {

using Json = nlohmann::json;

// An object of a file, parsed and checked, with its components made but not yet attached.
struct ObjectSpec {
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    bool dontDestroyOnLoad = false;
    glm::vec3 position{0.0f};
    glm::vec3 euler{0.0f};
    glm::vec3 scale{1.0f};
    std::vector<std::unique_ptr<Component>> components;
    std::vector<ObjectSpec> children;
};

const std::set<std::string> kObjectKeys = {
    "name",     "tag",   "layer",      "active",   "position",
    "rotation", "scale", "components", "children", "dontDestroyOnLoad"};

std::shared_ptr<PropertiesData> ReadJson(const std::filesystem::path& file) {
    auto data = std::make_shared<PropertiesData>();
    data->file = file.string();
    const Result<std::string> text = ReadContentFile(file);
    if (!text)
        throw ContentError(text.error());
    Result<Json> doc = ParseJsonText(text.value(), data->file);
    if (!doc)
        throw ContentError(doc.error());
    data->doc = std::move(doc).value();
    return data;
}

void RejectUnread(const Properties& props, const Json& node, const void* nodePtr, const PropertiesData& data,
                  std::string_view what) {
    for (const auto& [key, value] : node.items()) {
        if (!data.read.count({nodePtr, key}))
            props.Fail(key, std::string("a known property of ") + std::string(what));
    }
}

ObjectSpec ParseObject(const std::shared_ptr<PropertiesData>& data, const Json& node,
                       const std::string& path) {
    Properties props(data, &node, path);
    if (!node.is_object())
        props.Fail("", "an object");
    for (const auto& [key, value] : node.items()) {
        if (!kObjectKeys.count(key))
            props.Fail(key,
                       "one of name, tag, layer, active, position, rotation, scale, "
                       "components, children, dontDestroyOnLoad");
    }
    ObjectSpec spec;
    spec.name = props.RequireString("name");
    spec.tag = props.String("tag", "Untagged");
    if (node.contains("layer")) {
        const Json& layer = node["layer"];
        if (layer.is_string()) {
            spec.layer = engine::engine().tags().NameToLayer(layer.get<std::string>());
            if (spec.layer < 0)
                props.Fail("layer", "a defined layer name");
        } else {
            spec.layer = props.Int("layer", 0);
            if (spec.layer < 0 || spec.layer > 31)
                props.Fail("layer", "a layer index from 0 to 31");
        }
    }
    spec.active = props.Bool("active", true);
    spec.dontDestroyOnLoad = props.Bool("dontDestroyOnLoad", false);
    spec.position = props.Vec3("position", glm::vec3(0.0f));
    spec.euler = props.Vec3("rotation", glm::vec3(0.0f));
    if (node.contains("scale") && node["scale"].is_number()) {
        spec.scale = glm::vec3(props.Float("scale", 1.0f));
    } else {
        spec.scale = props.Vec3("scale", glm::vec3(1.0f));
    }
    for (const Properties& c : props.OptionalArray("components")) {
        const std::string type = c.RequireString("type");
        const ComponentFactory* factory = FindComponent(type);
        if (!factory)
            c.Fail("type", "a registered component type (not \"" + type + "\")");
        auto component = (*factory)(c);
        if (!component)
            c.Fail("", "properties that make a " + type);
        const std::size_t index = spec.components.size();
        const Json& cnode = node["components"][index];
        RejectUnread(c, cnode, &cnode, *data, type);
        spec.components.push_back(std::move(component));
    }
    if (node.contains("children")) {
        if (!node["children"].is_array())
            props.Fail("children", "an array");
        const Json& children = node["children"];
        for (std::size_t i = 0; i < children.size(); ++i) {
            spec.children.push_back(
                ParseObject(data, children[i], path + ".children[" + std::to_string(i) + "]"));
        }
    }
    return spec;
}

void Apply(ObjectSpec& spec, GameObject& object) {
    object.SetTag(spec.tag);
    object.SetLayer(spec.layer);
    Transform& t = object.transform();
    t.SetLocalPosition(spec.position);
    t.SetLocalEulerAngles(spec.euler);
    t.SetLocalScale(spec.scale);
    if (!spec.active)
        object.SetActive(false);
    for (auto& c : spec.components)
        object.Attach(std::move(c));
    spec.components.clear();
}

void BuildChildren(ObjectSpec& spec, GameObject& parent, Scene* scene) {
    for (ObjectSpec& child : spec.children) {
        GameObject* object = scene ? engine::engine().CreateGameObject(child.name, *scene)
                                   : engine::engine().CreateTemplateObject(child.name);
        object->transform().SetParent(&parent.transform(), false);
        Apply(child, *object);
        BuildChildren(child, *object, scene);
    }
}

std::size_t CountObjects(const ObjectSpec& spec) {
    std::size_t n = 1;
    for (const auto& c : spec.children)
        n += CountObjects(c);
    return n;
}

class FileSceneBuilder : public SceneBuilder {
  public:
    explicit FileSceneBuilder(std::vector<ObjectSpec> roots) : roots_(std::move(roots)) {
        for (const auto& r : roots_)
            total_ += CountObjects(r);
    }

    // One root tree a step, so a big scene spreads over frames.
    bool BuildStep(Scene& scene) override {
        if (next_ >= roots_.size())
            return false;
        ObjectSpec& spec = roots_[next_++];
        GameObject* object = engine::engine().CreateGameObject(spec.name, scene);
        Apply(spec, *object);
        BuildChildren(spec, *object, &scene);
        if (spec.dontDestroyOnLoad)
            engine::engine().DontDestroyOnLoad(object);
        built_ += CountObjects(spec);
        return next_ < roots_.size();
    }

    float Progress() const override {
        return total_ == 0 ? 1.0f : static_cast<float>(built_) / static_cast<float>(total_);
    }

  private:
    std::vector<ObjectSpec> roots_;
    std::size_t next_ = 0;
    std::size_t total_ = 0;
    std::size_t built_ = 0;
};

}  // namespace

Result<GameObject*> LoadPrefabFile(const std::filesystem::path& file) {
    try {
        auto data = ReadJson(file);
        ObjectSpec spec = ParseObject(data, data->doc, "$");
        GameObject* root = engine::engine().CreateTemplateObject(spec.name);
        Apply(spec, *root);
        BuildChildren(spec, *root, nullptr);
        return root;
    } catch (const ContentError& e) {
        return e.error;
    }
}

Result<std::unique_ptr<SceneBuilder>> MakeSceneBuilder(const std::filesystem::path& file) {
    try {
        auto data = ReadJson(file);
        Properties top(data, &data->doc, "$");
        if (!data->doc.is_object())
            top.Fail("", "an object with \"objects\"");
        std::vector<ObjectSpec> roots;
        const Json& objects = data->doc.contains("objects") ? data->doc["objects"] : Json();
        if (!objects.is_array())
            top.Fail("objects", "an array of objects");
        for (std::size_t i = 0; i < objects.size(); ++i) {
            roots.push_back(ParseObject(data, objects[i], "$.objects[" + std::to_string(i) + "]"));
        }
        return std::unique_ptr<SceneBuilder>(std::make_unique<FileSceneBuilder>(std::move(roots)));
    } catch (const ContentError& e) {
        return e.error;
    }
}

void RegisterSceneFile(const std::string& name, const std::filesystem::path& file) {
    engine::engine().RegisterScene(name, [file]() -> std::unique_ptr<SceneBuilder> {
        auto builder = MakeSceneBuilder(file);
        if (!builder) {
            Resources::ReportError(builder.error().Text());
            return nullptr;
        }
        return std::move(builder).value();
    });
}

Result<void> LoadTagsAndLayers(const std::filesystem::path& file) {
    try {
        auto data = ReadJson(file);
        Properties top(data, &data->doc, "$");
        if (!data->doc.is_object())
            top.Fail("", "an object");
        auto& table = engine::engine().tags();
        if (data->doc.contains("layers")) {
            const Json& layers = data->doc["layers"];
            if (!layers.is_object())
                top.Fail("layers", "an object of index to name");
            for (const auto& [key, value] : layers.items()) {
                int index = -1;
                try {
                    index = std::stoi(key);
                } catch (const std::exception&) {
                }
                if (index < 0 || index > 31 || !value.is_string())
                    top.Fail("layers." + key, "a name for index 0 to 31");
                table.DefineLayer(index, value.get<std::string>());
            }
        }
        for (const std::string& tag : top.Strings("tags"))
            table.DefineTag(tag);
        return {};
    } catch (const ContentError& e) {
        return e.error;
    }
}

}  // namespace engine::content
