// "jar:file://<package>!/<entry>": an entry of the application package, read in place on a worker.
#include <zip.h>

#include <memory>

#include "engine/core/threads.h"
#include "engine/web/web_state.h"

namespace Engine {
namespace {
constexpr std::string_view kPrefix = "jar:file://";
}

bool IsPackageEntryUrl(const std::string& url) { return url.starts_with(kPrefix); }

void StartPackageEntryRead(std::shared_ptr<WebRequest::State> state) {
    WorkerPool::Run([state] {
        state->finalUrl = state->url;
        const std::string rest = state->url.substr(kPrefix.size());
        const auto bang = rest.find("!/");
        if (bang == std::string::npos) {
            FinishRequest(state, WebRequestResult::ConnectionError, "Malformed package URL: " + state->url);
            return;
        }
        const std::string package = rest.substr(0, bang), entry = rest.substr(bang + 2);
        int error = 0;
        std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip_open(package.c_str(), ZIP_RDONLY, &error), &zip_discard);
        if (!archive) {
            FinishRequest(state, WebRequestResult::ConnectionError, "Cannot open package: " + package);
            return;
        }
        zip_stat_t info;
        zip_stat_init(&info);
        if (zip_stat(archive.get(), entry.c_str(), 0, &info) != 0 || !(info.valid & ZIP_STAT_SIZE)) {
            state->responseCode = 404;
            FinishRequest(state, WebRequestResult::ProtocolError, "HTTP/1.1 404 Not Found");
            return;
        }
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen(archive.get(), entry.c_str(), 0), &zip_fclose);
        std::vector<std::uint8_t> content(info.size);
        if (!file || zip_fread(file.get(), content.data(), info.size) != static_cast<zip_int64_t>(info.size)) {
            FinishRequest(state, WebRequestResult::DataProcessingError, "Cannot read package entry: " + entry);
            return;
        }
        state->responseCode = 200;
        AppendBody(state, content);
        FinishRequest(state, WebRequestResult::Success, {});
    });
}

}  // namespace Engine
