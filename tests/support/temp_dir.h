#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace test_support {

/// A fresh folder of its own under the system's temporary folder, named after `name`, removed with
/// the object.
class TempDir {
  public:
    explicit TempDir(const std::string& name = "tumbrix-test") {
        std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            return;
        path_ = pattern;
        // Open to others as a made folder is (mkdtemp gives 0700), so that a test may run the
        // program as another user over it.
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::permissions(
            path_,
            fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
            fs::perm_options::add, ec);
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace test_support
