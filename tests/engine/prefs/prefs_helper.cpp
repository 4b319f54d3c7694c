// Runs one preferences job in a process of its own, for the tests that reopen, kill or starve it.
//   set <file> int|float|string <key> <value>   float values in "%a" form, exact
//   count <file> <prefix> <limit>               SetInt("<prefix><i>", i); reports each i on stdout
//   pairs <file> <limit>                        "a" = "b" = i in one batch; reports each i on stdout
//   fill <file> <max-file-bytes> [batch]        one write beyond the file size limit, alone or in a
//                                               batch after a small one; prints the outcome
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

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

int Fill(engine::PrefsStore& store, rlim_t maxFileBytes, bool batch) {
    store.SetString("small", "kept");
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = maxFileBytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 3;

    const std::string big(1 << 20, 'x');
    prefs_test::LogCapture log;
    if (batch) {
        store.BeginBatch();
        store.SetString("beside", "lost");
    }
    store.SetString("big", big);
    if (batch)
        store.EndBatch();
    std::printf("errors=%zu lines=%zu kept=%d\n", log.Lines(spdlog::level::err).size(), log.Count(),
                store.GetString("big") == big ? 1 : 0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 1;
    const std::string_view command = argv[1];
    auto store = engine::PrefsStore::Open(argv[2]);
    if (!store)
        return 2;
    if (command == "set" && argc == 6)
        return Set(*store, argv[3], argv[4], argv[5]);
    if (command == "count" && argc == 5)
        return Count(*store, argv[3], std::atoi(argv[4]));
    if (command == "pairs" && argc == 4)
        return Pairs(*store, std::atoi(argv[3]));
    if (command == "fill" && (argc == 4 || (argc == 5 && std::string_view(argv[4]) == "batch")))
        return Fill(*store, std::strtoull(argv[3], nullptr, 10), argc == 5);
    return 1;
}
