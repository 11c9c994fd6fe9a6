// "jar:file://<package>!/<entry>": an entry of the application package, read in place on a worker.
#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <limits>

#include "engine/core/errors.h"
#include "engine/core/threads.h"
#include "engine/io/mapped_file.h"
#include "engine/io/zip_directory.h"
#include "engine/platform/package_path.h"
#include "engine/web/web_state.h"

namespace Engine {
namespace {
constexpr uint16_t kStored = 0, kDeflated = 8, kBzip2 = 12;

bool Inflate(std::span<const uint8_t> in, std::vector<uint8_t>& out) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;  // raw deflate: no zlib header in ZIP
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    Bytef none = 0;  // zlib refuses a null output even when nothing is to come out
    z.next_out = out.empty() ? &none : out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    const bool whole = rc == Z_STREAM_END && z.avail_out == 0;
    inflateEnd(&z);
    return whole;
}

bool Bunzip(std::span<const uint8_t> in, std::vector<uint8_t>& out) {
    auto length = static_cast<unsigned int>(out.size());
    char none = 0;  // libbz2 refuses a null output even when nothing is to come out
    return BZ2_bzBuffToBuffDecompress(out.empty() ? &none : reinterpret_cast<char*>(out.data()), &length,
                                      const_cast<char*>(reinterpret_cast<const char*>(in.data())),
                                      static_cast<unsigned int>(in.size()), 0, 0) == BZ_OK &&
           length == out.size();
}

// The entry's content, checked against its CRC-32; false when it cannot be had.
bool ReadEntry(const uint8_t* archive, size_t size, const ZipCentralEntry& entry, std::vector<uint8_t>& content) {
    if (entry.flags & 1) return false;  // encrypted: we hold no password
    if (entry.method != kStored && entry.method != kDeflated && entry.method != kBzip2) return false;
    // The decompressors take 32-bit lengths in one call.
    constexpr uint64_t kLimit = std::numeric_limits<unsigned int>::max();
    if (entry.method != kStored && (entry.uncompressedSize > kLimit || entry.compressedSize > kLimit)) return false;
    // The output is reserved from the directory's claim: a damaged entry must not claim gigabytes.
    if (entry.method != kStored && entry.uncompressedSize > (uint64_t{256} << 20)) return false;
    const std::span<const uint8_t> data = ZipEntryData(archive, size, entry);
    if (entry.method == kStored) {
        if (data.size() != entry.uncompressedSize) return false;
        content.assign(data.begin(), data.end());
    } else {
        content.resize(static_cast<size_t>(entry.uncompressedSize));
        if (!(entry.method == kDeflated ? Inflate(data, content) : Bunzip(data, content))) return false;
    }
    return crc32_z(0, content.data(), content.size()) == entry.crc32;
}
}  // namespace

void StartPackageEntryRead(std::shared_ptr<WebRequest::State> state) {
    WorkerPool::Run([state] {
        state->finalUrl = state->url;
        const auto split = SplitPackagePath(state->url);
        if (!split) {
            FinishRequest(state, WebRequestResult::ConnectionError, "Malformed package URL: " + state->url);
            return;
        }
        const std::string& package = split->package;
        const std::string& entry = split->entry;
        std::unique_ptr<MappedFile> file;
        std::vector<ZipCentralEntry> directory;
        try {
            file = MappedFile::Open(package);
            // An empty file is an archive without entries.
            if (file->Size() > 0) directory = ReadZipCentralDirectory(file->Data(), file->Size());
        } catch (const Exception&) {
            FinishRequest(state, WebRequestResult::ConnectionError, "Cannot open package: " + package);
            return;
        }
        const auto found = std::find_if(directory.begin(), directory.end(), [&](const auto& e) { return e.name == entry; });
        if (found == directory.end()) {
            state->responseCode = 404;
            FinishRequest(state, WebRequestResult::ProtocolError, "HTTP/1.1 404 Not Found");
            return;
        }
        std::vector<std::uint8_t> content;
        bool read = false;
        try {
            read = ReadEntry(file->Data(), file->Size(), *found, content);
        } catch (const ZipArchiveError&) {
        }
        if (!read) {
            FinishRequest(state, WebRequestResult::DataProcessingError, "Cannot read package entry: " + entry);
            return;
        }
        state->responseCode = 200;
        AppendBody(state, content);
        FinishRequest(state, WebRequestResult::Success, {});
    });
}

}  // namespace Engine
