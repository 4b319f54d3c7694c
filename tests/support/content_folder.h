#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/resources.h"
#include "support/temp_dir.h"

namespace test_support {

/// A content folder of a test's own: files written into it load by path through `loader` once
/// `Serve` has installed it, and the errors the loader reports gather in `errors`.
class ContentFolder {
  public:
    ContentFolder() = default;
    ContentFolder(const ContentFolder&) = delete;
    ContentFolder& operator=(const ContentFolder&) = delete;

    /// Installs `loader` (with the asset types registered on it by then) and collects its errors.
    void Serve() {
        engine::content::Resources::SetLoader(loader);
        engine::content::Resources::SetErrorHandler(
            [this](const std::string& message) { errors.push_back(message); });
    }
    /// Writes `text` to `name` under the folder, its folders made; the file's path.
    std::filesystem::path Write(const std::string& name, std::string_view text) const {
        const auto file = Prepared(name);
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    std::filesystem::path WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        const auto file = Prepared(name);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

  private:
    std::filesystem::path Prepared(const std::string& name) const {
        const auto file = dir / name;
        std::filesystem::create_directories(file.parent_path());
        return file;
    }

    TempDir folder_{"tumbrix-content"};

  public:
    const std::filesystem::path dir = folder_.path();
    const std::shared_ptr<engine::content::FileResourceLoader> loader =
        engine::content::Resources::MakeFileLoader(dir);
    std::vector<std::string> errors;
};

}  // namespace test_support
