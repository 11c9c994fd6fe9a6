// A damaged application package read through "jar:file://<package>!/<entry>" (stored, deflated
// and bzip2 entries): every request completes, in bounded time, and what it delivers as a
// success is exactly the entry's recorded size.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/core/errors.h"
#include "engine/io/zip_directory.h"
#include "engine/platform/package_path.h"
#include "engine/web/web_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Engine;
    static const std::string path = "/tmp/velmora-fuzz-package-" + std::to_string(getpid()) + ".apk";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    std::vector<ZipCentralEntry> entries;
    try {
        entries = ReadZipCentralDirectory(data, size);
    } catch (const Exception&) {
    }
    if (entries.size() > 4) entries.resize(4);
    entries.push_back({.name = "assets/missing"});
    for (const auto& entry : entries) {
        auto request = WebRequest::Get(MakePackagePath(path, entry.name));
        if (!request.Wait(std::chrono::seconds(20))) __builtin_trap();  // a read that never completes
        // A name given twice is read from its first entry.
        const auto& read = *std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.name == entry.name; });
        if (request.Result() == WebRequestResult::Success && request.Data().size() != read.uncompressedSize)
            __builtin_trap();
    }
    std::remove(path.c_str());
    return 0;
}
