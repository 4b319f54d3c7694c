#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/content/asset.h"
#include "engine/core/result.h"

namespace engine::content {

/// Serves assets by resource path (no extension) and type.
class ResourceLoader {
  public:
    virtual ~ResourceLoader() = default;
    /// The asset of `type` at `path`, or nullptr when there is none.
    virtual std::shared_ptr<Asset> Load(std::string_view path, std::type_index type) = 0;
};

/// Reads one file into an asset; an error naming the file, the JSON path and what was expected
/// when the file is malformed.
using AssetReader =
    std::function<Result<std::shared_ptr<Asset>>(const std::filesystem::path& file, const std::string& path)>;

/// The loader over the content folders: `<root>/<path><extension>` for the extensions of each type,
/// the roots tried in order (authored content first, then what the build generated).
class FileResourceLoader : public ResourceLoader {
  public:
    explicit FileResourceLoader(std::filesystem::path root);
    /// Adds a folder searched after the ones before it.
    void AddRoot(std::filesystem::path root) { roots_.push_back(std::move(root)); }
    /// Serves type T from files with these extensions (tried in order).
    template <class T>
    void RegisterType(std::vector<std::string> extensions, AssetReader reader) {
        RegisterType(std::type_index(typeid(T)), std::move(extensions), std::move(reader));
    }
    void RegisterType(std::type_index type, std::vector<std::string> extensions, AssetReader reader);
    std::shared_ptr<Asset> Load(std::string_view path, std::type_index type) override;
    const std::filesystem::path& root() const { return roots_.front(); }

  private:
    struct TypeEntry {
        std::type_index type;
        std::vector<std::string> extensions;
        AssetReader reader;
    };
    std::vector<std::filesystem::path> roots_;
    std::vector<TypeEntry> types_;
};

/// Called with the message of every content error; the program's handler stops it.
using ContentErrorHandler = std::function<void(const std::string& message)>;

/// The process-wide loader the game's resource cache asks.
class Resources {
  public:
    static void SetLoader(std::shared_ptr<ResourceLoader> loader);
    static ResourceLoader* loader();
    /// The file loader over `root` with prefabs and text assets registered.
    static std::shared_ptr<FileResourceLoader> MakeFileLoader(const std::filesystem::path& root);
    template <class T>
    static std::shared_ptr<T> Load(std::string_view path) {
        auto* l = loader();
        return l ? std::dynamic_pointer_cast<T>(l->Load(path, std::type_index(typeid(T)))) : nullptr;
    }
    static void SetErrorHandler(ContentErrorHandler handler);
    /// Reports bad content (logged, then the handler); never returns to half-built content.
    static void ReportError(const std::string& message);
    static void ResetForTests();
};

/// The content folder the program runs from: TUMBRIX_CONTENT_DIR, else the source tree's `content/`.
std::filesystem::path DefaultContentRoot();
/// The folder of content the build generates (sounds, pictures): TUMBRIX_GENERATED_CONTENT_DIR,
/// else the build tree's `generated-content/`.
std::filesystem::path DefaultGeneratedContentRoot();

}  // namespace engine::content
