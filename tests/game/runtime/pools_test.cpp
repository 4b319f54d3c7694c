/*
 * Checks object pooling and resource caching through a loader that counts each request. The
 * fixture installs that loader and hands the pool a root object, which the pool hides. Getting an
 * object clones a template or takes back a recycled one, and recycling parks it below the hidden
 * root. The request counts show whether a result came from the cache or from the loader.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "game/runtime/plexo_assets.h"
#include "game/runtime/pool_utils.h"
#include "game/runtime/resources_utils.h"

using engine::Engine;
using engine::content::Asset;
using engine::content::Prefab;
using engine::content::TextAsset;

namespace {

// Serves a ball template and a text asset, counting what it is asked.
class CountingLoader : public engine::content::ResourceLoader {
  public:
    // Counts the request before looking at path or type, so misses are counted as well. An asset
    // is returned only when both match; a known path asked for as another type gives null.
    std::shared_ptr<Asset> Load(std::string_view path, std::type_index type) override {
        ++calls[std::string(path)];
        if (path == "Prefab/Sphere" && type == std::type_index(typeid(Prefab))) {
            engine::GameObject* root = Engine::Instance().CreateTemplateObject("Sphere");
            root->SetTag("Sphere");
            return std::make_shared<Prefab>(root);
        }
        if (path == "Config/Text" && type == std::type_index(typeid(TextAsset))) {
            return std::make_shared<TextAsset>("hello");
        }
        return nullptr;
    }
    std::map<std::string, int> calls;
};

class PoolsTest : public ::testing::Test {
  protected:
    // The loader is in place before the pool is initialised, so every template request of a test
    // reaches the counter. The reset runs first and gives each test an empty engine.
    void SetUp() override {
        engine::ResetProcessState();
        loader = std::make_shared<CountingLoader>();
        engine::content::Resources::SetLoader(loader);
        pools = Engine::Instance().CreateGameObject("Pools");
        PoolUtils::GetInstance().Init(pools);
    }
    void TearDown() override { engine::ResetProcessState(); }
    std::shared_ptr<CountingLoader> loader;
    engine::GameObject* pools = nullptr;
};

// The holder is a child of the pool root named after the kind. The clone itself is handed out
// without a parent, so the hidden root does not switch it off.
TEST_F(PoolsTest, FirstGetCreatesTheHolderAndClonesTheTemplate) {
    EXPECT_FALSE(pools->activeSelf()) << "the pool root is hidden";
    engine::GameObject* ball = PoolUtils::GetInstance().GetGo(AssetsType::GameObject_Sphere);
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->tag(), "Sphere");
    EXPECT_EQ(ball->transform().parent(), nullptr) << "a new clone has no parent";
    EXPECT_TRUE(ball->activeInHierarchy());
    engine::Transform* holder = pools->transform().Find("GameObject_Sphere");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->localPosition(), glm::vec3(0.0f));
}

// Objects a and b go in as a, b and come out as b, a. Object a is switched off by its own flag
// beforehand, which shows that GetGo sets that flag again and does not merely detach the object
// from the hidden root.
TEST_F(PoolsTest, RecycledObjectsComeBackLastInFirstOutAndSwitchedOn) {
    auto& pool = PoolUtils::GetInstance();
    engine::GameObject* a = pool.GetGo(AssetsType::GameObject_Sphere);
    engine::GameObject* b = pool.GetGo(AssetsType::GameObject_Sphere);
    a->SetActive(false);
    pool.RecycleGo(AssetsType::GameObject_Sphere, a);
    pool.RecycleGo(AssetsType::GameObject_Sphere, b);
    EXPECT_FALSE(b->activeInHierarchy()) << "parked under the hidden root";
    EXPECT_FALSE(a->activeSelf()) << "recycling leaves the own flag alone";
    EXPECT_EQ(pool.GetGo(AssetsType::GameObject_Sphere), b);
    engine::GameObject* again = pool.GetGo(AssetsType::GameObject_Sphere);
    EXPECT_EQ(again, a);
    EXPECT_TRUE(again->activeSelf());
    // Two clones were made but the template was loaded once.
    EXPECT_EQ(loader->calls["Prefab/Sphere"], 1);
}

// The loader has no prefab for this kind, yet callers still get a usable object rather than null,
// and the holder is created as usual.
TEST_F(PoolsTest, KindWithoutTemplateYieldsAnEmptyNamedObject) {
    engine::GameObject* smoke = PoolUtils::GetInstance().GetGo(AssetsType::GameObject_BombSmoke);
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->name(), "GameObject_BombSmoke");
    EXPECT_NE(pools->transform().Find("GameObject_BombSmoke"), nullptr);
}

TEST_F(PoolsTest, ResourceCacheAsksTheLoaderOncePerPath) {
    auto& cache = ResourcesUtils::GetInstance();
    EXPECT_NE(cache.Load<TextAsset>("Config/Text"), nullptr);
    EXPECT_NE(cache.Load<TextAsset>("Config/Text"), nullptr);
    EXPECT_EQ(cache.Load<TextAsset>("Missing/Thing"), nullptr);
    EXPECT_EQ(cache.Load<TextAsset>("Missing/Thing"), nullptr);
    // The count for this path stays at 1 after this call, so entries are found by path alone and
    // the type is checked afterwards. The first type loaded for a path decides what it can be
    // fetched as.
    EXPECT_EQ(cache.Load<Prefab>("Config/Text"), nullptr) << "a cached path as another type gives nothing";
    EXPECT_EQ(loader->calls["Config/Text"], 1);
    EXPECT_EQ(loader->calls["Missing/Thing"], 1) << "a missing path is remembered";
}

}  // namespace
