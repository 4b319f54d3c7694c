/*
 * Finds assets by relative name and type, and holds the loader and error handler shared by the
 * whole program. MakeFileLoader builds a loader that knows prefabs and text assets, but it takes
 * effect only once passed to SetLoader. On Load, the requested type selects a reader, which turns
 * the first matching file into an asset; a reader's failure goes through ReportError to the log
 * and the handler, and the caller gets null.
 */
#include "engine/content/resources.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/content/object_file.h"
#include "engine/core/log.h"
#include "engine/core/reset.h"

namespace engine::content {
namespace {

struct State {
    std::shared_ptr<ResourceLoader> loader;
    ContentErrorHandler onError;
};

// A function-local static is built on first use, so the state is ready even when called during
// another file's static initialisation.
State& GetState() {
    static State state;
    return state;
}

// Resource paths are relative names inside the content folder, never a way out of it.
bool IsSafePath(std::string_view path) {
    if (path.empty() || path.front() == '/')
        return false;
    std::filesystem::path p{std::string(path)};
    for (const auto& part : p) {
        // Compares whole path parts: "a..b" passes, while "a/../b" is refused even though it would
        // end up inside.
        if (part == "..")
            return false;
    }
    return true;
}

}  // namespace

FileResourceLoader::FileResourceLoader(std::filesystem::path root) {
    roots_.push_back(std::move(root));
}

// Keeps one entry per type: registering a type again replaces its extensions and reader.
void FileResourceLoader::RegisterType(std::type_index type, std::vector<std::string> extensions,
                                      AssetReader reader) {
    for (auto& entry : types_) {
        if (entry.type == type) {
            entry.extensions = std::move(extensions);
            entry.reader = std::move(reader);
            return;
        }
    }
    types_.push_back({type, std::move(extensions), std::move(reader)});
}

std::shared_ptr<Asset> FileResourceLoader::Load(std::string_view path, std::type_index type) {
    if (!IsSafePath(path))
        return nullptr;
    for (const auto& entry : types_) {
        if (entry.type != type)
            continue;
        // Root order outranks extension order: any accepted extension in an earlier root wins over
        // a later root.
        for (const auto& root : roots_) {
            for (const auto& ext : entry.extensions) {
                // The extension is appended, not substituted, so "v1.2" becomes "v1.2.json".
                const std::filesystem::path file = root / (std::string(path) + ext);
                std::error_code ec;
                if (!std::filesystem::is_regular_file(file, ec))
                    continue;
                Result<std::shared_ptr<Asset>> asset = entry.reader(file, std::string(path));
                // The first existing file decides: if its reader fails, later extensions and roots
                // are not tried.
                if (!asset) {
                    Resources::ReportError(asset.error().Text());
                    return nullptr;
                }
                if (asset.value())
                    asset.value()->SetPath(std::string(path));
                return std::move(asset).value();
            }
        }
    }
    return nullptr;
}

void Resources::SetLoader(std::shared_ptr<ResourceLoader> loader) {
    GetState().loader = std::move(loader);
}

// Borrowed pointer, null until a loader is set; do not keep it across SetLoader or ResetForTests,
// which drop the state's ownership.
ResourceLoader* Resources::loader() {
    return GetState().loader.get();
}

std::shared_ptr<FileResourceLoader> Resources::MakeFileLoader(const std::filesystem::path& root) {
    auto loader = std::make_shared<FileResourceLoader>(root);
    loader->RegisterType<Prefab>(
        {".json"},
        [](const std::filesystem::path& file, const std::string&) -> Result<std::shared_ptr<Asset>> {
            Result<GameObject*> root = LoadPrefabFile(file);
            if (!root)
                return root.error();
            return std::make_shared<Prefab>(root.value());
        });
    // ".json" also belongs to Prefab; the type asked for decides which reader gets the file.
    loader->RegisterType<TextAsset>(
        {".json", ".txt", ".csv"},
        [](const std::filesystem::path& file, const std::string&) -> Result<std::shared_ptr<Asset>> {
            std::ifstream in(file, std::ios::binary);
            if (!in)
                return Error{"", file.string(), "cannot be read"};
            std::stringstream text;
            // Streaming an empty file sets the fail bit on `text`, but str() still gives an empty
            // string, so an empty file loads as empty text.
            text << in.rdbuf();
            return std::make_shared<TextAsset>(text.str());
        });
    return loader;
}

void Resources::SetErrorHandler(ContentErrorHandler handler) {
    GetState().onError = std::move(handler);
}

void Resources::ReportError(const std::string& message) {
    log::Error(message);
    // Calling an empty std::function would throw, so without a handler the message just stays in
    // the log.
    if (GetState().onError)
        GetState().onError(message);
}

void Resources::ResetForTests() {
    GetState() = State{};
}
const ResetHook kResetResources{ResetStage::Services, &Resources::ResetForTests};

std::filesystem::path DefaultContentRoot() {
    // A variable that is set but empty counts as unset and gives the built-in folder.
    if (const char* dir = std::getenv("TUMBRIX_CONTENT_DIR"); dir && *dir)
        return dir;
    return TUMBRIX_DEFAULT_CONTENT_DIR;
}

// Has its own variable, so either folder can be redirected without moving the other.
std::filesystem::path DefaultGeneratedContentRoot() {
    if (const char* dir = std::getenv("TUMBRIX_GENERATED_CONTENT_DIR"); dir && *dir)
        return dir;
    return TUMBRIX_DEFAULT_GENERATED_CONTENT_DIR;
}

}  // namespace engine::content
