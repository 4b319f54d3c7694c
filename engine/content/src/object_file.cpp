/*
 * Turns JSON content files into engine objects in two stages. ParseObject checks a tree and makes
 * its components while none of its game objects exist; Apply and BuildChildren then create the
 * objects from the resulting ObjectDesc. Bad content is thrown as ContentError during the first
 * stage, and the entry points return it as an error. A prefab is built at once from template
 * objects, while a scene is handed to a FileSceneBuilder that makes one root tree per step.
 * SceneSprites takes a shorter way and looks through the raw JSON without building anything.
 */
#include "engine/content/object_file.h"

#include <algorithm>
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
struct ObjectDesc {
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    bool dontDestroyOnLoad = false;
    glm::vec3 position{0.0f};
    glm::vec3 euler{0.0f};
    glm::vec3 scale{1.0f};
    // Owned here until Apply hands them to the object. They also make a description impossible to
    // copy, so it has to be moved.
    std::vector<std::unique_ptr<Component>> components;
    std::vector<ObjectDesc> children;
};

// The keys ParseObject accepts. Its error message spells out the same list, so a new key belongs
// in both places.
const std::set<std::string> kObjectKeys = {
    "name",     "tag",   "layer",      "active",   "position",
    "rotation", "scale", "components", "children", "dontDestroyOnLoad"};

// Throws ContentError when the file cannot be read or parsed, so callers run it inside their try
// block. The result is shared by the Properties views made from it, together with the set of keys
// read so far.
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

// Fails on the first key of the node that was not read while the factory ran. Reads are recorded
// by node address, so nodePtr must be the very node the factory's Properties viewed; with the
// address of a copy, keys would look unread.
void RejectUnread(const Properties& props, const Json& node, const void* nodePtr, const PropertiesData& data,
                  std::string_view what) {
    for (const auto& [key, value] : node.items()) {
        if (!data.read.count({nodePtr, key}))
            props.Fail(key, std::string("a known property of ") + std::string(what));
    }
}

// Reads one object, then its children by recursion. The depth limit of ParseJsonText bounds that
// recursion: each generation adds an array and an object, so in a prefab the 32nd nested object
// sits at level 63 of 64 and a 33rd cannot occur.
ObjectDesc ParseObject(const std::shared_ptr<PropertiesData>& data, const Json& node,
                       const std::string& path) {
    Properties props(data, &node, path);
    if (!node.is_object())
        props.Fail("", "an object");
    // Without this check a misspelt key would go unnoticed and its property would keep the
    // default.
    for (const auto& [key, value] : node.items()) {
        if (!kObjectKeys.count(key))
            props.Fail(key,
                       "one of name, tag, layer, active, position, rotation, scale, "
                       "components, children, dontDestroyOnLoad");
    }
    ObjectDesc desc;
    desc.name = props.RequireString("name");
    desc.tag = props.String("tag", "Untagged");
    if (node.contains("layer")) {
        const Json& layer = node["layer"];
        // Names are looked up in the table that LoadTagsAndLayers fills, so a layer named there
        // must be loaded before the objects that use it.
        if (layer.is_string()) {
            desc.layer = engine::engine().tags().NameToLayer(layer.get<std::string>());
            if (desc.layer < 0)
                props.Fail("layer", "a defined layer name");
        } else {
            desc.layer = props.Int("layer", 0);
            if (desc.layer < 0 || desc.layer > 31)
                props.Fail("layer", "a layer index from 0 to 31");
        }
    }
    desc.active = props.Bool("active", true);
    desc.dontDestroyOnLoad = props.Bool("dontDestroyOnLoad", false);
    desc.position = props.Vec3("position", glm::vec3(0.0f));
    desc.euler = props.Vec3("rotation", glm::vec3(0.0f));
    // A single number scales all axes alike: 2 becomes (2, 2, 2).
    if (node.contains("scale") && node["scale"].is_number()) {
        desc.scale = glm::vec3(props.Float("scale", 1.0f));
    } else {
        desc.scale = props.Vec3("scale", glm::vec3(1.0f));
    }
    for (const Properties& c : props.OptionalArray("components")) {
        const std::string type = c.RequireString("type");
        const ComponentFactory* factory = FindComponent(type);
        if (!factory)
            c.Fail("type", "a registered component type (not \"" + type + "\")");
        // The factory runs before the game object exists, so the new component has no owner to
        // work with until Apply attaches it.
        auto component = (*factory)(c);
        if (!component)
            c.Fail("", "properties that make a " + type);
        // One component is added per pass, so the current size is the index of the element that c
        // views. The push_back must therefore stay after this lookup.
        const std::size_t index = desc.components.size();
        const Json& cnode = node["components"][index];
        RejectUnread(c, cnode, &cnode, *data, type);
        desc.components.push_back(std::move(component));
    }
    if (node.contains("children")) {
        if (!node["children"].is_array())
            props.Fail("children", "an array");
        const Json& children = node["children"];
        for (std::size_t i = 0; i < children.size(); ++i) {
            desc.children.push_back(
                ParseObject(data, children[i], path + ".children[" + std::to_string(i) + "]"));
        }
    }
    return desc;
}

// Moves the components out of the description, so a description can be applied only once. The name
// and the children are left to the callers.
void Apply(ObjectDesc& desc, GameObject& object) {
    object.SetTag(desc.tag);
    object.SetLayer(desc.layer);
    Transform& t = object.transform();
    t.SetLocalPosition(desc.position);
    t.SetLocalEulerAngles(desc.euler);
    t.SetLocalScale(desc.scale);
    // Done before attaching, so the components of an inactive object join one that is already
    // switched off.
    if (!desc.active)
        object.SetActive(false);
    for (auto& c : desc.components)
        object.Attach(std::move(c));
    desc.components.clear();
}

// Finishes each child before creating that child's own children. A null scene means a prefab,
// whose objects are made as templates.
void BuildChildren(ObjectDesc& desc, GameObject& parent, Scene* scene) {
    for (ObjectDesc& child : desc.children) {
        GameObject* object = scene ? engine::engine().CreateGameObject(child.name, *scene)
                                   : engine::engine().CreateTemplateObject(child.name);
        // The parent is set before Apply because position, rotation and scale in the file are
        // local to it.
        object->transform().SetParent(&parent.transform(), false);
        Apply(child, *object);
        BuildChildren(child, *object, scene);
    }
}

// Counts the object itself and all its descendants: a root with two children, one of which has a
// child, gives 4.
std::size_t CountObjects(const ObjectDesc& desc) {
    std::size_t n = 1;
    for (const auto& c : desc.children)
        n += CountObjects(c);
    return n;
}

// Leaves out an inactive object together with everything below it. It reads unchecked JSON, so
// values of an unexpected type are passed over instead of failing.
void CollectSprites(const Json& object, std::vector<std::string>& sprites) {
    if (!object.is_object())
        return;
    if (const auto active = object.find("active"); active != object.end() && *active == false)
        return;
    if (const auto components = object.find("components");
        components != object.end() && components->is_array()) {
        for (const Json& component : *components) {
            if (!component.is_object())
                continue;
            // The linear search keeps the first mention of a name and its place: a, b, a gives a,
            // b.
            const auto sprite = component.find("sprite");
            if (sprite != component.end() && sprite->is_string() &&
                !sprite->get_ref<const std::string&>().empty() &&
                std::find(sprites.begin(), sprites.end(), sprite->get_ref<const std::string&>()) ==
                    sprites.end())
                sprites.push_back(sprite->get<std::string>());
        }
    }
    if (const auto children = object.find("children"); children != object.end() && children->is_array()) {
        for (const Json& child : *children)
            CollectSprites(child, sprites);
    }
}

// Holds the checked roots and turns them into objects step by step. Progress goes by objects, not
// roots: with roots of 3 and 1 objects it is 0.75 after the first step.
class FileSceneBuilder : public SceneBuilder {
  public:
    explicit FileSceneBuilder(std::vector<ObjectDesc> roots) : roots_(std::move(roots)) {
        for (const auto& r : roots_)
            total_ += CountObjects(r);
    }

    // One root tree a step, so a big scene spreads over frames.
    bool BuildStep(Scene& scene) override {
        // The result tells whether roots remain, so the step that builds the last one already
        // returns false, as does the first call for an empty scene.
        if (next_ >= roots_.size())
            return false;
        ObjectDesc& desc = roots_[next_++];
        GameObject* object = engine::engine().CreateGameObject(desc.name, scene);
        Apply(desc, *object);
        BuildChildren(desc, *object, &scene);
        // Only the root's flag is consulted, once its whole tree stands.
        if (desc.dontDestroyOnLoad)
            engine::engine().DontDestroyOnLoad(object);
        built_ += CountObjects(desc);
        return next_ < roots_.size();
    }

    float Progress() const override {
        // A scene without objects counts as complete, which also avoids dividing zero by zero.
        return total_ == 0 ? 1.0f : static_cast<float>(built_) / static_cast<float>(total_);
    }

  private:
    std::vector<ObjectDesc> roots_;
    std::size_t next_ = 0;
    std::size_t total_ = 0;
    std::size_t built_ = 0;
};

}  // namespace

Result<GameObject*> LoadPrefabFile(const std::filesystem::path& file) {
    try {
        auto data = ReadJson(file);
        ObjectDesc desc = ParseObject(data, data->doc, "$");
        GameObject* root = engine::engine().CreateTemplateObject(desc.name);
        Apply(desc, *root);
        BuildChildren(desc, *root, nullptr);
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
        std::vector<ObjectDesc> roots;
        // The conditional yields a copy of the array, or a null value that fails the test below
        // when the key is absent. The reference keeps that copy alive for the rest of the block,
        // which ParseObject needs because its views and recorded reads use addresses inside it.
        const Json& objects = data->doc.contains("objects") ? data->doc["objects"] : Json();
        if (!objects.is_array())
            top.Fail("objects", "an array of objects");
        for (std::size_t i = 0; i < objects.size(); ++i) {
            roots.push_back(ParseObject(data, objects[i], "$.objects[" + std::to_string(i) + "]"));
        }
        // The descriptions own their strings and components, so the builder does not need the
        // parsed document afterwards.
        return std::unique_ptr<SceneBuilder>(std::make_unique<FileSceneBuilder>(std::move(roots)));
    } catch (const ContentError& e) {
        return e.error;
    }
}

std::vector<std::string> SceneSprites(const std::filesystem::path& file) {
    std::vector<std::string> sprites;
    const Result<std::string> text = ReadContentFile(file);
    if (!text)
        return sprites;
    // Malformed JSON also gives an empty list, without a report; a scene registered through
    // RegisterSceneFile reports the fault when it is built.
    const Result<Json> doc = ParseJsonText(text.value(), file.string());
    if (!doc || !doc.value().is_object())
        return sprites;
    if (const auto objects = doc.value().find("objects");
        objects != doc.value().end() && objects->is_array()) {
        for (const Json& object : *objects)
            CollectSprites(object, sprites);
    }
    return sprites;
}

void RegisterSceneFile(const std::string& name, const std::filesystem::path& file) {
    // The lambda keeps its own copy of the path and parses when it is called, so bad content shows
    // up only then, and each call reads the file afresh.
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
                // A key that stoi cannot convert leaves -1 in place, so "Pin" as a key fails the
                // same range check as "40".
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
