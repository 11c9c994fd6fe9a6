// Loading 200 bundles of 50 assets each asynchronously to completion, polled from the main
// thread as the frame loop does, against reading the same bytes with plain read() calls. Both
// read the same files from the page cache (written just before, read once before timing); the
// repetitions of the two are interleaved and the figure is the ratio of their medians.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <time.h>
#include <thread>
#include <unistd.h>

#include "bench/support/run_times.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/bundle/bundle_writer.h"
#include "engine/core/threads.h"

namespace {

constexpr int kBundles = 200;
constexpr int kAssets = 50;

struct Fixture {
    std::filesystem::path dir;
    std::vector<std::string> files;
    size_t bytes = 0;
};
Fixture* g_fixture = nullptr;
double g_longestPoll = 0;
// Work done, by iteration: the workers' CPU time and the main thread's time in its polls (not in
// its yields; a clock the system reads without a call). They depend less on how busy the machine
// is than the wall time, so they compare builds where the ratio cannot.
std::vector<double> g_workerCpuMs, g_mainBusyMs, g_readCpuMs;

double CpuMs(clockid_t clock) {
    timespec t{};
    ::clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void BM_AsyncBundles(benchmark::State& state) {
    for (auto _ : state) {
        const double processStart = CpuMs(CLOCK_PROCESS_CPUTIME_ID), mainStart = CpuMs(CLOCK_THREAD_CPUTIME_ID);
        double busy = 0;
        std::vector<std::shared_ptr<Engine::AssetBundleCreateRequest>> opens;
        for (const auto& f : g_fixture->files) opens.push_back(Engine::AssetBundle::LoadFromFileAsync(f));
        std::vector<std::shared_ptr<Engine::AssetBundle>> bundles(opens.size());
        std::vector<std::shared_ptr<Engine::AssetBundleRequest>> loads(opens.size());
        size_t assets = 0, finished = 0;
        while (finished < opens.size()) {
            // One "frame" of polling; it never waits on a file.
            const auto frame = std::chrono::steady_clock::now();
            for (size_t i = 0; i < opens.size(); ++i) {
                if (!loads[i]) {
                    if (opens[i]->IsDone()) {
                        bundles[i] = opens[i]->GetAssetBundle();
                        loads[i] = bundles[i]->LoadAllAssetsAsync();
                    }
                } else if (bundles[i] && loads[i]->IsDone()) {
                    assets += loads[i]->GetAllAssets().size();
                    bundles[i]->Unload(true);
                    bundles[i].reset();
                    ++finished;
                }
            }
            Engine::MainThread::Deliver();
            const double poll = std::chrono::duration<double>(std::chrono::steady_clock::now() - frame).count();
            g_longestPoll = std::max(g_longestPoll, poll);
            busy += poll;
            // The frame loop's pace, shortened: the main thread only polls.
            std::this_thread::yield();
        }
        if (assets != static_cast<size_t>(kBundles * kAssets)) state.SkipWithError("assets missing");
        // Work still running for this iteration (frees) is counted with the next one.
        g_workerCpuMs.push_back((CpuMs(CLOCK_PROCESS_CPUTIME_ID) - processStart) - (CpuMs(CLOCK_THREAD_CPUTIME_ID) - mainStart));
        g_mainBusyMs.push_back(busy * 1e3);
    }
    Engine::WorkerPool::WaitIdle();
    Engine::MainThread::Deliver();
}

void BM_PlainRead(benchmark::State& state) {
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        const double start = CpuMs(CLOCK_THREAD_CPUTIME_ID);
        size_t total = 0;
        for (const auto& f : g_fixture->files) {
            const int fd = ::open(f.c_str(), O_RDONLY);
            ssize_t n;
            while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) total += static_cast<size_t>(n);
            ::close(fd);
        }
        benchmark::DoNotOptimize(total);
        g_readCpuMs.push_back(CpuMs(CLOCK_THREAD_CPUTIME_ID) - start);
    }
}

// About 0.2 s per repetition on either side: long enough to be stable, short enough to repeat.
constexpr int kIterations = 20, kRepetitions = 9;
BENCHMARK(BM_AsyncBundles)->Unit(benchmark::kMillisecond)->Iterations(kIterations)->Repetitions(kRepetitions)->UseRealTime();
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Iterations(kIterations)->Repetitions(kRepetitions)->UseRealTime();

std::string RunName(const char* benchmark) {
    return std::string(benchmark) + "/iterations:" + std::to_string(kIterations) + "/repeats:" + std::to_string(kRepetitions) +
           "/real_time";
}

}  // namespace

int main(int argc, char** argv) {
    Fixture fixture;
    fixture.dir = std::filesystem::temp_directory_path() / "velmora-bench-bundles";
    std::filesystem::create_directories(fixture.dir);
    std::mt19937 random(42);
    // Script-like text: keywords, random identifiers and numbers (compresses about as well as
    // real Lua sources do).
    const char* words[] = {"local ", "function ", "return ", "end\n", "self.", " = ", "nil ", "if ", "then ", "(", ")\n"};
    auto identifier = [&] {
        std::string id;
        for (int n = 3 + static_cast<int>(random() % 8); n > 0; --n) id += static_cast<char>('a' + random() % 26);
        return id;
    };
    for (int b = 0; b < kBundles; ++b) {
        Engine::BundleWriter writer;
        for (int a = 0; a < kAssets; ++a) {
            std::string text;
            while (text.size() < 4096) {
                const auto roll = random() % 4;
                text += roll == 0 ? std::string(words[random() % 11]) : roll == 1 ? std::to_string(random() % 100000) + " " : identifier() + " ";
            }
            writer.Add("asset" + std::to_string(a) + ".lua.bytes", Engine::TypeTag("TEXT"), std::vector<uint8_t>(text.begin(), text.end()));
        }
        const auto bytes = writer.Build();
        const std::string path = (fixture.dir / ("bundle" + std::to_string(b) + ".bin")).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        fixture.files.push_back(path);
        fixture.bytes += bytes.size();
    }
    g_fixture = &fixture;
    {
        // Both sides start from the same cache state: every file read once.
        std::vector<char> buffer(1 << 16);
        for (const auto& f : fixture.files) {
            const int fd = ::open(f.c_str(), O_RDONLY);
            while (::read(fd, buffer.data(), buffer.size()) > 0) {
            }
            ::close(fd);
        }
    }
    // Interleaved repetitions: a busy machine slows both sides alike.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    VelmoraBench::RunTimes times;
    benchmark::RunSpecifiedBenchmarks(&times);
    benchmark::Shutdown();
    const auto ours = times.Samples(RunName("BM_AsyncBundles")), plain = times.Samples(RunName("BM_PlainRead"));
    if (!ours.empty() && !plain.empty()) {
        const double mb = static_cast<double>(fixture.bytes) / (1024.0 * 1024.0);
        const double ourMs = VelmoraBench::RunTimes::Median(ours), readMs = VelmoraBench::RunTimes::Median(plain);
        std::printf("asynchronous bundle loads: %.1f MB/s (%.2f ms, %.2f-%.2f), plain read(): %.1f MB/s (%.2f ms, %.2f-%.2f), "
                    "ratio %.2fx (required >= 0.50x; medians of %zu repetitions); longest main-thread poll %.2f ms\n",
                    mb * 1000 / ourMs, ourMs, ours.front(), ours.back(), mb * 1000 / readMs, readMs, plain.front(), plain.back(),
                    readMs / ourMs, ours.size(), g_longestPoll * 1000);
        for (auto* v : {&g_workerCpuMs, &g_mainBusyMs, &g_readCpuMs}) std::sort(v->begin(), v->end());
        std::printf("work per iteration (medians): workers %.2f ms CPU on %zu threads, main thread %.2f ms in its polls; plain read() %.2f ms CPU\n",
                    VelmoraBench::RunTimes::Median(g_workerCpuMs), Engine::WorkerPool::ThreadCount(),
                    VelmoraBench::RunTimes::Median(g_mainBusyMs), VelmoraBench::RunTimes::Median(g_readCpuMs));
    }
    std::filesystem::remove_all(fixture.dir);
    return 0;
}
