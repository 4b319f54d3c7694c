#pragma once

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/program_runner.h"

namespace test_support {

/// Headless runs of the shipped program over one data folder, as a player coming back would.
class HeadlessGame {
  public:
    explicit HeadlessGame(const std::string& name) : dir_(name) {}

    std::filesystem::path dataDir() const { return dir_.path() / "data"; }
    /// Deployment settings in the data folder, read by every later run.
    void Deploy(const std::string& toml) const {
        std::filesystem::create_directories(dataDir());
        WriteFile(dataDir() / "deploy.toml", toml);
    }

    /// Runs `script` to its end; the report, or a JSON null when there is none.
    nlohmann::json Play(const std::string& script) {
        WriteFile(ScriptFile(), script);
        std::filesystem::remove(ReportFile());
        const auto run = RunProgram(TUMBRIX_PROGRAM, Arguments(true));
        output_ = run.output;
        exitCode_ = run.exitCode;
        return nlohmann::json::parse(ReadFile(ReportFile()), nullptr, false);
    }
    int exitCode() const { return exitCode_; }
    const std::string& output() const { return output_; }

    /// Starts `script` in a process of its own, its output thrown away; with `report`, Stop ends it
    /// with its report written.
    bool Start(const std::string& script, bool report = false) {
        WriteFile(ScriptFile(), script);
        std::filesystem::remove(ReportFile());
        std::vector<std::string> args = {TUMBRIX_PROGRAM};
        std::istringstream words(Arguments(report));
        for (std::string w; words >> w;)
            args.push_back(w);
        return process_.Start(std::move(args));
    }
    /// Kills the started process with SIGKILL; whether it was still running and died of it.
    bool Kill() { return process_.Kill(); }
    /// Asks the started process to end, as a system shutting down would (SIGTERM), and waits for
    /// it; its report, or a JSON null when there is none.
    nlohmann::json Stop() {
        if (!process_.running())
            return nullptr;
        exitCode_ = process_.Stop(std::chrono::minutes(2));
        return nlohmann::json::parse(ReadFile(ReportFile()), nullptr, false);
    }

    /// The int values the preferences file holds now, read beside the running game.
    std::map<std::string, int> StoredInts() const {
        std::map<std::string, int> values;
        sqlite3* db = nullptr;
        const auto file = dataDir() / "prefs.sqlite3";
        // Only once the game has its store open in WAL mode: a reader before that can make the
        // game's own opening fail on a busy file.
        if (std::filesystem::exists(file.string() + "-wal") &&
            sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* select = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT key, value FROM prefs WHERE kind = 0", -1, &select, nullptr) ==
                SQLITE_OK) {
                while (sqlite3_step(select) == SQLITE_ROW) {
                    values[reinterpret_cast<const char*>(sqlite3_column_text(select, 0))] =
                        sqlite3_column_int(select, 1);
                }
            }
            sqlite3_finalize(select);
        }
        sqlite3_close(db);
        return values;
    }
    /// Polls the preferences file until `done` holds for them, at most `seconds` of real time.
    bool WaitForStored(const std::function<bool(const std::map<std::string, int>&)>& done, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (done(StoredInts()))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

  private:
    std::filesystem::path ScriptFile() const { return dir_.path() / "script.txt"; }
    std::filesystem::path ReportFile() const { return dir_.path() / "report.json"; }
    std::string Arguments(bool report) const {
        return "--headless --seed 7 --start-time 2024-03-10T09:00:00 --data-dir " + dataDir().string() +
               " --script " + ScriptFile().string() + (report ? " --report " + ReportFile().string() : "");
    }

    TempDir dir_;
    ChildProcess process_;
    std::string output_;
    int exitCode_ = -1;
};

}  // namespace test_support
