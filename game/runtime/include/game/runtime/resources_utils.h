#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/content/asset.h"
#include "engine/content/resources.h"
#include "game/runtime/debuger.h"

/// Cached resource loads: each path is asked of the loader at most once per run.
class ResourcesUtils {
  public:
    static ResourcesUtils& GetInstance();
    static void ResetForTests();

    /// The asset of type T at `path`, or nullptr; a path that loaded nothing stays nothing,
    /// and a cached path asked for as another type gives nothing.
    template <class T>
    std::shared_ptr<T> Load(const std::string& path) {
        if (auto it = dic.find(path); it != dic.end())
            return std::dynamic_pointer_cast<T>(it->second);
        Debuger::Log({"load - ", path});
        std::shared_ptr<T> asset = engine::content::Resources::Load<T>(path);
        dic[path] = asset;
        return asset;
    }

    std::map<std::string, std::shared_ptr<engine::content::Asset>, std::less<>> dic;

  private:
    static std::unique_ptr<ResourcesUtils> instance;
};
