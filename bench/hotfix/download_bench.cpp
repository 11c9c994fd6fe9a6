// The updater's download path (its download queue: each file written to the download folder as
// it arrives, its MD5 taken on the way and checked against the version file's) against the curl
// tool fetching the same URLs into files, from the same server, in the same run. The server is
// nginx when it is installed (a static host, as patches are served), else the test server.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/support/run_times.h"
#include "engine/crypto/digest.h"
#include "engine/web/web_request.h"
#include "framework/hotfix/download_queue.h"
#include "tests/support/http_test_server.h"
#include "tests/support/nginx_server.h"

namespace {

// The path starts with a slash, so it appends straight to the base URL; substr(1) drops the slash
// before joining to a folder, since an absolute right-hand path would replace the folder.
struct File {
    std::string path, md5;
    std::int64_t size = 0;
};

// Members are destroyed in reverse order, so dir, declared first, outlives the server reading its
// www folder. Only one of the two server pointers is set per run.
struct Fixture {
    VelmoraTest::TempDir dir;
    std::unique_ptr<VelmoraTest::HttpTestServer> python;
    std::unique_ptr<VelmoraTest::NginxServer> nginx;
    std::string baseUrl;
    std::vector<File> files;
    long long bytes = 0;
    std::string curlCommand;
};

// Benchmark functions receive only their state, so main lends them its local fixture through this
// pointer while the benchmarks run.
Fixture* g_fixture = nullptr;

void AddFiles(Fixture& f, int count, std::size_t size, const char* prefix) {
    std::string data(size, '\0');
    for (int i = 0; i < count; ++i) {
        // One byte in every 64 is set, wrapping at 256: file 2 holds 26 at offset 0 and 27 at
        // offset 64. Within a batch of up to 256 files the first bytes differ, so a mixed-up file
        // fails its MD5 check.
        for (std::size_t j = 0; j < size; j += 64) data[j] = static_cast<char>(i * 13 + j / 64);
        const std::string name = std::string(prefix) + std::to_string(i) + ".abws";
        VelmoraTest::WriteFile(f.dir.Path() / "www" / name, data);
        const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
        f.files.push_back({"/" + name, Engine::Crypto::Md5Hex(bytes), static_cast<std::int64_t>(size)});
        f.bytes += static_cast<long long>(size);
    }
}

// Each iteration starts from an empty folder: what is already there would be resumed, not fetched.
void ClearOutput(benchmark::State& state, const std::filesystem::path& folder) {
    state.PauseTiming();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    state.ResumeTiming();
}

void BM_UpdaterDownload(benchmark::State& state) {
    const auto out = g_fixture->dir.Path() / "ours";
    for (auto _ : state) {
        ClearOutput(state, out);
        // ClearOutput returns with the clock running, so it is paused again while the list is
        // built; the queue consumes the list, hence a new one each iteration.
        state.PauseTiming();
        std::vector<Game::Hotfix::DownloadItem> items;
        for (const auto& file : g_fixture->files) {
            const auto target = out / file.path.substr(1);
            std::filesystem::create_directories(target.parent_path());
            items.push_back({g_fixture->baseUrl + file.path, file.size, target.string()});
        }
        state.ResumeTiming();
        Game::Hotfix::DownloadQueue queue(std::move(items));
        for (; !queue.AtEnd(); queue.Advance()) {
            const auto* request = queue.Current();
            request->Wait();
            // Items were added in the order of files, so the queue's index also finds the expected
            // MD5.
            if (request->Result() != Engine::WebRequestResult::Success || request->Md5Hex() != g_fixture->files[queue.Index()].md5) {
                state.SkipWithError("download failed");
                // Leaving the state loop early is allowed here only because SkipWithError was
                // called first.
                return;
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * g_fixture->bytes);
}

void BM_CurlTool(benchmark::State& state) {
    for (auto _ : state) {
        ClearOutput(state, g_fixture->dir.Path() / "curl");
        if (VelmoraTest::Run(g_fixture->curlCommand) != 0) {
            state.SkipWithError("curl failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * g_fixture->bytes);
}

constexpr int kRounds = 7;
// Wall time is needed because curl works in a child process, whose CPU time this process's timer
// would miss.
BENCHMARK(BM_UpdaterDownload)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(kRounds)->UseRealTime();
BENCHMARK(BM_CurlTool)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(kRounds)->UseRealTime();

// Keeps every repetition's time, to report the median and the spread.
class Repetitions : public VelmoraBench::RunTimes {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        RunTimes::ReportRuns(runs);
        // Aggregate rows such as mean and median arrive here too and are left out. The function
        // name carries no suffix for iterations or real time, so main can look it up plainly.
        for (const auto& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) times[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
    }
    std::map<std::string, std::vector<double>> times;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // For an even count this takes the upper middle: index 2 of 4 values, index 3 of 7.
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    Fixture fixture;
    // The small files add up to 12.5 MB and the large ones to 100 MB, so both per-request cost and
    // throughput count.
    AddFiles(fixture, 200, 64 * 1024, "small/f");
    AddFiles(fixture, 5, 20 * 1024 * 1024, "large/f");
    const char* serverName = "nginx";
    if (!VelmoraTest::NginxServer::Binary().empty()) {
        fixture.nginx = std::make_unique<VelmoraTest::NginxServer>(fixture.dir.Path() / "www");
        fixture.baseUrl = fixture.nginx->BaseUrl();
    } else {
        serverName = "the test server (nginx is not installed)";
        fixture.python = std::make_unique<VelmoraTest::HttpTestServer>(fixture.dir.Path() / "www");
        fixture.baseUrl = fixture.python->BaseUrl();
    }
    // With -f an HTTP error status fails the transfer instead of saving the error page as the
    // file.
    fixture.curlCommand = "curl -sSf";
    for (const auto& file : fixture.files)
        fixture.curlCommand += " -o '" + (fixture.dir.Path() / "curl" / file.path.substr(1)).string() + "' --create-dirs '" +
                               fixture.baseUrl + file.path + "'";
    g_fixture = &fixture;

    benchmark::Initialize(&argc, argv);
    Repetitions times;
    benchmark::RunSpecifiedBenchmarks(&times);
    benchmark::Shutdown();
    const auto& ours = times.times["BM_UpdaterDownload"];
    const auto& curl = times.times["BM_CurlTool"];
    // A benchmark filtered out or failed leaves an empty or shorter list, and then no summary is
    // printed.
    if (!ours.empty() && ours.size() == curl.size()) {
        std::vector<double> ratios;
        // Repetitions are paired by index, and above 1 means the updater was faster: curl 300 ms
        // against 200 ms gives 1.5.
        for (std::size_t i = 0; i < ours.size(); ++i) ratios.push_back(curl[i] / ours[i]);
        std::sort(ratios.begin(), ratios.end());
        const double mb = static_cast<double>(fixture.bytes) / (1024.0 * 1024.0);
        // Times are milliseconds per iteration, hence the factor 1000: 112.5 MB in 500 ms is 225
        // MB/s.
        std::printf("hot update from %s, %zu files, %.0f MB: updater %.1f MB/s, curl tool %.1f MB/s (medians of %zu runs); "
                    "ratio %.2fx, spread %.2fx-%.2fx (required >= 1.00x)\n",
                    serverName, fixture.files.size(), mb, mb * 1000 / Median(ours), mb * 1000 / Median(curl), ours.size(),
                    Median(curl) / Median(ours), ratios.front(), ratios.back());
    }
    g_fixture = nullptr;
    return 0;
}
