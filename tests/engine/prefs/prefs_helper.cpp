// Runs one preferences job in a process of its own, for the tests that reopen, kill or starve it.
//   set <file> int|float|string <key> <value>   float values in "%a" form, exact
//   count <file> <prefix> <limit>               SetInt("<prefix><i>", i); reports each i on stdout
//   pairs <file> <limit>                        "a" = "b" = i in one batch; reports each i on stdout
//   fill <file> <max-file-bytes> [batch] [free] one write beyond the file size limit, alone or in a
//                                               batch after a small one, then with `free` the limit
//                                               lifted and the write retried; prints the outcome
//   readonly <file> [writable]                  opens a store it may read but not write, raises
//                                               "level" by one, with `writable` then gives itself
//                                               the right to write and retries; prints the outcome
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/prefs/prefs_store.h"
#include "log_capture.h"

namespace {

int Set(engine::PrefsStore& store, std::string_view type, const char* key, const char* value) {
    if (type == "int") {
        store.SetInt(key, std::atoi(value));
    } else if (type == "float") {
        store.SetFloat(key, std::strtof(value, nullptr));
    } else if (type == "string") {
        store.SetString(key, value);
    } else {
        return 1;
    }
    return 0;
}

int Count(engine::PrefsStore& store, const std::string& prefix, int limit) {
    for (std::int32_t i = 0; i < limit; ++i) {
        store.SetInt(prefix + std::to_string(i), i);
        if (write(STDOUT_FILENO, &i, sizeof i) != static_cast<ssize_t>(sizeof i))
            return 3;
    }
    return 0;
}

int Pairs(engine::PrefsStore& store, int limit) {
    for (std::int32_t i = 0; i < limit; ++i) {
        store.BeginBatch();
        store.SetInt("a", i);
        store.SetInt("b", i);
        store.EndBatch();
        if (write(STDOUT_FILENO, &i, sizeof i) != static_cast<ssize_t>(sizeof i))
            return 3;
    }
    return 0;
}

int Fill(std::unique_ptr<engine::PrefsStore> store, rlim_t maxFileBytes, bool batch, bool free) {
    store->SetString("small", "kept");
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit unlimited = limit;
    limit.rlim_cur = maxFileBytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 3;

    const std::string big(1 << 20, 'x');
    prefs_test::LogCapture log;
    if (batch) {
        store->BeginBatch();
        store->SetString("beside", "lost");
    }
    store->SetString("big", big);
    if (batch)
        store->EndBatch();
    std::printf("errors=%zu lines=%zu kept=%d failing=%d", log.Lines(spdlog::level::err).size(), log.Count(),
                store->GetString("big") == big ? 1 : 0, store->WritesFailing() ? 1 : 0);
    if (free) {
        if (setrlimit(RLIMIT_FSIZE, &unlimited) != 0)
            return 3;
        std::printf(" retried=%d", store->RetryWrites() ? 1 : 0);
    }
    const std::size_t before = log.Lines(spdlog::level::err).size();
    store.reset();
    std::printf(" closing=%zu\n", log.Lines(spdlog::level::err).size() - before);
    return 0;
}

int ReadOnly(const char* file, bool writable) {
    prefs_test::LogCapture log;
    auto opened = engine::PrefsStore::Open(file);
    if (!opened)
        return 2;
    auto store = std::move(opened).value();
    std::printf("level=%d failing=%d", store->GetInt("level"), store->WritesFailing() ? 1 : 0);
    store->SetInt("level", store->GetInt("level") + 1);
    std::printf(" after=%d failing=%d retried=%d", store->GetInt("level"), store->WritesFailing() ? 1 : 0,
                store->RetryWrites() ? 1 : 0);
    if (writable) {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::permissions(fs::path(file).parent_path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, ec);
        if (ec)
            return 3;
        std::printf(" then retried=%d level=%d", store->RetryWrites() ? 1 : 0, store->GetInt("level"));
    }
    const std::size_t before = log.Lines(spdlog::level::err).size();
    store.reset();
    std::printf(" errors=%zu closing=%zu lines=%zu\n", before, log.Lines(spdlog::level::err).size() - before,
                log.Count());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 1;
    const std::string_view command = argv[1];
    if (command == "readonly" && (argc == 3 || (argc == 4 && std::string_view(argv[3]) == "writable")))
        return ReadOnly(argv[2], argc == 4);
    auto opened = engine::PrefsStore::Open(argv[2]);
    if (!opened)
        return 2;
    auto store = std::move(opened).value();
    if (command == "set" && argc == 6)
        return Set(*store, argv[3], argv[4], argv[5]);
    if (command == "count" && argc == 5)
        return Count(*store, argv[3], std::atoi(argv[4]));
    if (command == "pairs" && argc == 4)
        return Pairs(*store, std::atoi(argv[3]));
    if (command == "fill" && argc >= 4) {
        bool batch = false;
        bool free = false;
        for (int i = 4; i < argc; ++i) {
            const std::string_view flag = argv[i];
            batch = batch || flag == "batch";
            free = free || flag == "free";
            if (flag != "batch" && flag != "free")
                return 1;
        }
        return Fill(std::move(store), std::strtoull(argv[3], nullptr, 10), batch, free);
    }
    return 1;
}
