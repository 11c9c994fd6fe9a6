// Indexing a package of 100,000 stored entries and looking up 10,000 names: the package reader
// against libzip's zip_open + zip_name_locate on the same file, in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include <zip.h>

#include "bench/support/run_times.h"
#include "framework/assets/android_asset_helper.h"
#include "tools/pack/zip_writer.h"

namespace {

constexpr int kEntries = 100000;
constexpr int kLookups = 10000;

struct Fixture {
    std::string path;
    std::vector<std::string> relative;  // for the package reader
    std::vector<std::string> full;      // archive names, for libzip
};
// Points at the fixture in main, which sets it before the benchmarks run and outlives them.
Fixture* g_fixture = nullptr;

// Spreads the entries over 500 folders of 200 each: 7919 gives
// "assets/GameRes/group419/bundle007919.abws", as 7919 % 500 is 419.
std::string Name(int i) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "assets/GameRes/group%03d/bundle%06d.abws", i % 500, i);
    return buffer;
}

void BM_AndroidAssetHelper(benchmark::State& state) {
    for (auto _ : state) {
        // Inside the timed loop, as zip_open is in BM_Libzip, so both sides pay for opening the
        // package on each iteration.
        GameFramework::AssetSystem::AndroidAssetHelper::Initialize(g_fixture->path);
        int found = 0;
        for (const auto& name : g_fixture->relative) found += GameFramework::AssetSystem::AndroidAssetHelper::FileExists(name);
        if (found != kLookups) state.SkipWithError("lookups failed");
    }
}

void BM_Libzip(benchmark::State& state) {
    for (auto _ : state) {
        int error = 0;
        zip_t* archive = zip_open(g_fixture->path.c_str(), ZIP_RDONLY, &error);
        int found = 0;
        // A hit returns the entry's index, and 0 is a valid one; a miss returns -1.
        for (const auto& name : g_fixture->full) found += zip_name_locate(archive, name.c_str(), 0) >= 0;
        // Closes the archive without writing anything back.
        zip_discard(archive);
        if (found != kLookups) state.SkipWithError("lookups failed");
    }
}

BENCHMARK(BM_AndroidAssetHelper)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Libzip)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    Fixture fixture;
    fixture.path = (std::filesystem::temp_directory_path() / "velmora-bench-package.apk").string();
    {
        VelmoraPack::ZipWriter writer(fixture.path);
        const std::vector<uint8_t> body(64, 0x5A);
        for (int i = 0; i < kEntries; ++i) writer.Add(Name(i), body);
        writer.Finish();
    }
    for (int i = 0; i < kLookups; ++i) {
        // 7919 shares no factor with 100,000, so the 10,000 picks are distinct and jump about the
        // package: 0, 7919, 15838, and at i = 13 102,947 wraps to 2947. The largest product, about
        // 79 million, fits an int.
        const int pick = (i * 7919) % kEntries;
        fixture.full.push_back(Name(pick));
        // Drops the seven characters of "assets/", as the package reader takes names relative to
        // that folder.
        fixture.relative.push_back(Name(pick).substr(7));
    }
    g_fixture = &fixture;
    benchmark::Initialize(&argc, argv);
    VelmoraBench::RunTimes times;
    benchmark::RunSpecifiedBenchmarks(&times);
    benchmark::Shutdown();
    // The library builds these run names from the registration, so they must change together with
    // Iterations(5) and UseRealTime above.
    const double ours = times["BM_AndroidAssetHelper/iterations:5/real_time"],
                 theirs = times["BM_Libzip/iterations:5/real_time"];  // ms per run
    if (ours > 0 && theirs > 0) {
        std::printf("package reader: %.1f ms, libzip: %.1f ms, ratio %.2fx (required <= 1.00x)\n", ours, theirs, ours / theirs);
    }
    std::filesystem::remove(fixture.path);
    return 0;
}
