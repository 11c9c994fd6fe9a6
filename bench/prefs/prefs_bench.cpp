// 1,000 preference sets and a save, against SQLite driven by hand: the same table, the same
// pragmas, one transaction of prepared statements. Goal: at most 1.5x.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/run_times.h"
#include "engine/platform/platform.h"
#include "engine/prefs/preferences.h"

namespace {

namespace fs = std::filesystem;
// Times writing one set of keys through Engine::Preferences and through the SQLite C API, and
// prints how the two compare. Both sides take their keys from Keys() and work under Folder(), each
// in a subfolder of its own. Setup and closing stay outside the timed loops, so a pass holds just
// the sets and the save or commit. Afterwards main looks the medians up by benchmark name and
// deletes the folder.
constexpr int kSets = 1000;

const fs::path& Folder() {
    // The process id keeps two runs at the same time out of each other's files.
    static const fs::path folder = fs::temp_directory_path() / ("velmora-bench-prefs-" + std::to_string(::getpid()));
    return folder;
}

const std::vector<std::string>& Keys() {
    // Built once, on a call made ahead of the timed loops, so making the keys costs neither side
    // anything.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (int i = 0; i < kSets; ++i) k.push_back("key-" + std::to_string(i));
        return k;
    }();
    return keys;
}

// A third of each kind, values changing every round so each save writes every key.
void BM_PreferencesSetAndSave(benchmark::State& state) {
    Engine::PlatformSettings settings;
    settings.writableDataFolder = (Folder() / "ours").string();
    Engine::Platform::Configure(settings);
    const auto& keys = Keys();
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < kSets; ++i) {
            switch (i % 3) {
                case 0: Engine::Preferences::SetInt(keys[i], round + i); break;
                // For i = 4 in round 2 this stores 2 * 0.5 + 4 = 5.0; the next round stores 5.5.
                case 1: Engine::Preferences::SetFloat(keys[i], static_cast<float>(round) * 0.5f + static_cast<float>(i)); break;
                default: Engine::Preferences::SetString(keys[i], keys[i] + std::to_string(round)); break;
            }
        }
        Engine::Preferences::Save();
    }
    Engine::Preferences::Close();
}

void Exec(sqlite3* db, const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

void BM_SqliteByHand(benchmark::State& state) {
    // sqlite3_open creates a missing file but not a missing folder.
    fs::create_directories(Folder() / "anchor");
    sqlite3* db = nullptr;
    sqlite3_open((Folder() / "anchor" / "prefs.db").c_str(), &db);
    Exec(db, "PRAGMA journal_mode=WAL");
    Exec(db, "PRAGMA synchronous=FULL");
    // The library may call this function several times on the same file, so the table can already
    // exist.
    Exec(db, "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID");
    sqlite3_stmt* upsert = nullptr;
    // Prepared once; the loop only rebinds it, so parsing the SQL isn't timed.
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)", -1, &upsert, nullptr);
    const auto& keys = Keys();
    int round = 0;
    for (auto _ : state) {
        ++round;
        Exec(db, "BEGIN IMMEDIATE");
        for (int i = 0; i < kSets; ++i) {
            // A statement that has been stepped must be reset before it accepts new bindings.
            sqlite3_reset(upsert);
            // SQLITE_STATIC skips the copy, which holds because the static key list outlives the
            // statement.
            sqlite3_bind_text(upsert, 1, keys[i].data(), static_cast<int>(keys[i].size()), SQLITE_STATIC);
            sqlite3_bind_int(upsert, 2, i % 3 + 1);
            std::string text;
            switch (i % 3) {
                case 0: sqlite3_bind_int(upsert, 3, round + i); break;
                case 1: sqlite3_bind_double(upsert, 3, static_cast<float>(round) * 0.5f + static_cast<float>(i)); break;
                default:
                    text = keys[i] + std::to_string(round);
                    // SQLITE_TRANSIENT makes SQLite copy the bytes: text dies with this pass,
                    // while the binding stays until it is replaced.
                    sqlite3_bind_text(upsert, 3, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
                    break;
            }
            sqlite3_step(upsert);
        }
        Exec(db, "COMMIT");
    }
    // The statement goes first, because sqlite3_close refuses a connection that still has one.
    sqlite3_finalize(upsert);
    sqlite3_close(db);
}

BENCHMARK(BM_PreferencesSetAndSave)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SqliteByHand)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);  // medians of 5 repetitions each
    VelmoraBench::RunTimes times;
    benchmark::RunSpecifiedBenchmarks(&times);
    // The library adds "/repeats:5" for Repetitions(5) and "_median" for the aggregate, so a new
    // repeat count must be changed here too.
    const std::string oursName = "BM_PreferencesSetAndSave/repeats:5_median", anchorName = "BM_SqliteByHand/repeats:5_median";
    const double ours = times[oursName], anchor = times[anchorName];
    const double oursCpu = times.Cpu(oursName), anchorCpu = times.Cpu(anchorName);
    // The wall time holds the disk sync of the commit, which a busy machine makes vary widely.
    if (anchor > 0 && anchorCpu > 0)
        std::printf("1,000 sets and a save: preferences %.0f us vs SQLite by hand %.0f us: ratio %.2fx (goal <= 1.5x);"
                    " CPU %.0f us vs %.0f us: ratio %.2fx\n",
                    ours, anchor, ours / anchor, oursCpu, anchorCpu, oursCpu / anchorCpu);
    std::error_code ec;
    // With an error_code, a failed removal doesn't throw after the results are printed.
    fs::remove_all(Folder(), ec);
    return 0;
}
