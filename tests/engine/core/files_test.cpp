/*
 * Checks a file write that either puts all the new bytes in place or leaves the folder as it was.
 * The result tests true on failure, as an error code does, so success is an EXPECT_FALSE. Each
 * check reads back the content and lists the folder to catch a forgotten temporary.
 */
#include "engine/core/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class WriteFileWholeTest : public ::testing::Test {
  protected:
    // A directory iterator promises no order, so the list is compared by name where one entry is
    // expected and by size otherwise.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        return names;
    }
    static std::string Read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Declared first because the two paths below are initialised from it, in declaration order.
    test_support::TempDir folder{"tumbrix-files"};
    const fs::path dir = folder.path();
    const fs::path file = dir / "ids.json";
};

TEST_F(WriteFileWholeTest, WritesANewFileAndReplacesAnOldOne) {
    // The empty text comes after the long one, so any bytes left over from the old file would
    // show.
    for (const std::string& bytes : {std::string("first"), std::string(300000, 'x'), std::string()}) {
        EXPECT_FALSE(engine::WriteFileWhole(file, bytes));
        EXPECT_EQ(Read(file), bytes);
        EXPECT_EQ(Names(), std::vector<std::string>{"ids.json"}) << "no temporary left";
    }
}

// A write the disk does not take in full (here the file size limit, as on a full disk), or a
// rename that cannot happen, leaves the old file as it was and nothing beside it.
TEST_F(WriteFileWholeTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    std::ofstream(file, std::ios::binary) << "old";
    // The size limit holds for a whole process, so it is lowered in a child and the test process
    // keeps its own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process. Ignored, it lets the write fail with an error
        // that the function can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 4096;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(3);
        // _exit skips destructors, so the child does not clean up the parent's folder. Status 0
        // means the failure was reported, 1 that the write claimed success, and 3 that the limit
        // could not be set.
        _exit(engine::WriteFileWhole(file, std::string(100000, 'n')) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failure is reported";
    EXPECT_EQ(Read(file), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"ids.json"});

    const fs::path folder = dir / "taken";
    // The inner folder makes "taken" non-empty, so a file cannot be renamed over it.
    fs::create_directories(folder / "inside");
    EXPECT_TRUE(engine::WriteFileWhole(folder, "bytes")) << "a folder in the way";
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    EXPECT_TRUE(engine::WriteFileWhole(dir / "missing" / "ids.json", "bytes")) << "no folder";
    EXPECT_EQ(Names().size(), 2u) << "ids.json and taken";
}

}  // namespace
