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

// Output grows with what really comes out, never past `limit`: a size the directory claims
// is not memory we hand out up front.
constexpr std::size_t kStep = std::size_t{1} << 20;

void Grow(std::vector<uint8_t>& out, std::size_t produced, std::size_t limit) {
    out.resize(std::min(limit, std::max(produced + kStep, produced * 2)));
}

// Raw deflate (no zlib header in ZIP); true when the stream ends having produced exactly `limit`.
bool Inflate(std::span<const uint8_t> in, std::size_t limit, std::vector<uint8_t>& out) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    std::size_t produced = 0;
    int rc = Z_OK;
    Bytef spare = 0;  // room for one byte past the limit, to see a stream that goes on
    while (rc == Z_OK) {
        if (produced == out.size()) {
            if (out.size() < limit) {
                Grow(out, produced, limit);
            } else {
                z.next_out = &spare;
                z.avail_out = 1;
                rc = inflate(&z, Z_NO_FLUSH);
                if (z.avail_out == 0) rc = Z_DATA_ERROR;  // more than the entry says it holds
                break;
            }
        }
        z.next_out = out.data() + produced;
        z.avail_out = static_cast<uInt>(out.size() - produced);
        rc = inflate(&z, Z_NO_FLUSH);
        produced = out.size() - z.avail_out;
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break;  // the input ended before the stream did
    }
    inflateEnd(&z);
    out.resize(produced);
    return rc == Z_STREAM_END && produced == limit;
}

bool Bunzip(std::span<const uint8_t> in, std::size_t limit, std::vector<uint8_t>& out) {
    bz_stream b{};
    if (BZ2_bzDecompressInit(&b, 0, 0) != BZ_OK) return false;
    b.next_in = const_cast<char*>(reinterpret_cast<const char*>(in.data()));
    b.avail_in = static_cast<unsigned int>(in.size());
    std::size_t produced = 0;
    int rc = BZ_OK;
    char spare = 0;
    while (rc == BZ_OK) {
        if (produced == out.size()) {
            if (out.size() < limit) {
                Grow(out, produced, limit);
            } else {
                b.next_out = &spare;
                b.avail_out = 1;
                rc = BZ2_bzDecompress(&b);
                if (b.avail_out == 0) rc = BZ_DATA_ERROR;
                break;
            }
        }
        b.next_out = reinterpret_cast<char*>(out.data() + produced);
        b.avail_out = static_cast<unsigned int>(out.size() - produced);
        const auto before = produced;
        rc = BZ2_bzDecompress(&b);
        produced = out.size() - b.avail_out;
        if (rc == BZ_OK && b.avail_in == 0 && produced == before) break;  // input used up, no end seen
    }
    BZ2_bzDecompressEnd(&b);
    out.resize(produced);
    return rc == BZ_STREAM_END && produced == limit;
}

// The entry's content, checked against its CRC-32; empty text when read, else why not.
std::string ReadEntry(const uint8_t* archive, size_t size, const ZipCentralEntry& entry, std::int64_t maxBytes,
                      std::vector<uint8_t>& content) {
    if (entry.flags & 1) return "encrypted";  // we hold no password
    if (entry.method != kStored && entry.method != kDeflated && entry.method != kBzip2) return "unsupported compression";
    if (entry.uncompressedSize > static_cast<uint64_t>(maxBytes)) return "larger than the limit of " + std::to_string(maxBytes) + " bytes";
    // The decompressors take 32-bit lengths.
    constexpr uint64_t kLimit = std::numeric_limits<unsigned int>::max();
    if (entry.method != kStored && (entry.uncompressedSize > kLimit || entry.compressedSize > kLimit)) return "too large";
    const std::span<const uint8_t> data = ZipEntryData(archive, size, entry);
    const auto expected = static_cast<std::size_t>(entry.uncompressedSize);
    if (entry.method == kStored) {
        if (data.size() != expected) return "truncated";
        content.assign(data.begin(), data.end());
    } else if (!(entry.method == kDeflated ? Inflate(data, expected, content) : Bunzip(data, expected, content))) {
        return "damaged compressed data";
    }
    if (crc32_z(0, content.data(), content.size()) != entry.crc32) return "wrong checksum";
    return {};
}

void ReadPackageEntry(const std::shared_ptr<WebRequest::State>& state) {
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
    std::string why;
    try {
        why = ReadEntry(file->Data(), file->Size(), *found, state->options.maxBodyBytes, content);
    } catch (const ZipArchiveError& e) {
        why = e.what();
    }
    if (!why.empty()) {
        FinishRequest(state, WebRequestResult::DataProcessingError, "Cannot read package entry: " + entry + " (" + why + ")");
        return;
    }
    if (auto failure = AppendBody(state, content); !failure.empty()) {
        FinishRequest(state, WebRequestResult::DataProcessingError, std::move(failure));
        return;
    }
    state->responseCode = 200;
    FinishRequest(state, WebRequestResult::Success, {});
}

}  // namespace

void StartPackageEntryRead(std::shared_ptr<WebRequest::State> state) {
    WorkerPool::Run([state] {
        // Whatever goes wrong, the request ends: a caller may be waiting on it without a time-out.
        try {
            ReadPackageEntry(state);
        } catch (const std::exception& e) {
            if (!state->done.load(std::memory_order_acquire))
                FinishRequest(state, WebRequestResult::DataProcessingError, std::string("Cannot read package entry: ") + e.what());
        } catch (...) {
            if (!state->done.load(std::memory_order_acquire))
                FinishRequest(state, WebRequestResult::DataProcessingError, "Cannot read package entry");
        }
    });
}

}  // namespace Engine
