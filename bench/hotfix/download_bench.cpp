// The updater's request path (its download queue: GET with the digest taken on arrival, checked
// against the version file's MD5) against the curl tool fetching the same URLs one after another from the same loopback server, in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "bench/support/run_times.h"
#include "engine/web/web_request.h"
#include "framework/hotfix/download_queue.h"
#include "engine/crypto/digest.h"
#include "tests/support/http_test_server.h"

namespace {

struct Fixture {
    VelmoraTest::TempDir dir;
    std::unique_ptr<VelmoraTest::HttpTestServer> server;
    std::vector<std::tuple<std::string, std::string, std::int64_t>> files;  // path, md5, size
    long long bytes = 0;
    std::string curlCommand;
};

Fixture* g_fixture = nullptr;

void AddFiles(Fixture& f, int count, std::size_t size, const char* prefix) {
    std::string data(size, '\0');
    for (int i = 0; i < count; ++i) {
        for (std::size_t j = 0; j < size; j += 64) data[j] = static_cast<char>(i * 13 + j / 64);
        const std::string name = std::string(prefix) + std::to_string(i) + ".abws";
        VelmoraTest::WriteFile(f.dir.Path() / "www" / name, data);
        const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
        f.files.emplace_back("/" + name, Engine::Crypto::Md5Hex(bytes), static_cast<std::int64_t>(size));
        f.bytes += static_cast<long long>(size);
    }
}

void BM_UpdaterRequestPath(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<Game::Hotfix::DownloadItem> items;
        for (const auto& [path, md5, size] : g_fixture->files)
            items.push_back({g_fixture->server->Url(path), size, (g_fixture->dir.Path() / "dl" / path.substr(1)).string()});
        Game::Hotfix::DownloadQueue queue(std::move(items));
        for (; !queue.AtEnd(); queue.Advance()) {
            const auto* request = queue.Current();
            request->Wait();
            if (request->Result() != Engine::WebRequestResult::Success ||
                request->Md5Hex() != std::get<1>(g_fixture->files[queue.Index()])) {
                state.SkipWithError("download failed");
                return;
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * g_fixture->bytes);
}

void BM_CurlTool(benchmark::State& state) {
    for (auto _ : state) {
        if (VelmoraTest::Run(g_fixture->curlCommand) != 0) {
            state.SkipWithError("curl failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * g_fixture->bytes);
}

BENCHMARK(BM_UpdaterRequestPath)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CurlTool)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    Fixture fixture;
    AddFiles(fixture, 200, 64 * 1024, "small/f");
    AddFiles(fixture, 5, 20 * 1024 * 1024, "large/f");
    fixture.server = std::make_unique<VelmoraTest::HttpTestServer>(fixture.dir.Path() / "www");
    fixture.curlCommand = "curl -sSf";
    for (const auto& [path, md5, size] : fixture.files) fixture.curlCommand += " '" + fixture.server->Url(path) + "'";
    fixture.curlCommand += " >/dev/null";
    g_fixture = &fixture;

    benchmark::Initialize(&argc, argv);
    VelmoraBench::RunTimes times;
    benchmark::RunSpecifiedBenchmarks(&times);
    benchmark::Shutdown();
    const double ourMs = times["BM_UpdaterRequestPath/iterations:3/real_time"],
                 curlMs = times["BM_CurlTool/iterations:3/real_time"];
    if (ourMs > 0 && curlMs > 0) {
        const double mb = static_cast<double>(fixture.bytes) / (1024.0 * 1024.0);
        const double ours = mb * 1000 / ourMs, curl = mb * 1000 / curlMs;
        std::printf("updater request path: %.1f MB/s, curl tool: %.1f MB/s, ratio %.2fx (required >= 0.80x)\n", ours, curl,
                    ours / curl);
    }
    g_fixture = nullptr;
    return 0;
}
