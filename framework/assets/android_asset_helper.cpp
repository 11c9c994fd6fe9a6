/*
 * Serves files out of the application package without unpacking them. Initialize maps the archive,
 * picks the uncompressed entries below "assets/" and publishes a sorted path table with the size
 * and offset of each entry. Lookups normalize the caller's path, search that table ignoring case
 * and get back a byte range of the package file. Whole-file reads copy that range, while streams
 * wrap a newly opened package file in a window limited to it. The table is shared by the whole
 * process and has no lock, and lookups throw until Initialize has run.
 */
#include "framework/assets/android_asset_helper.h"

#include <algorithm>
#include <numeric>

#include "engine/bundle/asset_bundle.h"
#include "engine/core/errors.h"
#include "engine/io/file_stream.h"
#include "engine/io/mapped_file.h"
#include "engine/io/zip_directory.h"
#include "engine/platform/platform.h"
#include "engine/text/ignore_case.h"

namespace GameFramework::AssetSystem {
namespace {

using namespace Engine;

// s_paths and s_streamingAssets are parallel: index i in one describes the same file as index i in
// the other. s_paths is sorted by CompareIgnoreCase and holds no two paths equal under it, which
// BinarySearch relies on.
struct Table {
    bool initialized = false;
    std::string s_root;
    std::vector<std::string> s_paths;
    std::vector<PartInfo> s_streamingAssets;
};

Table& TheTable() {
    static Table table;
    return table;
}

using Engine::Text::CompareIgnoreCase;

// Index of the hit, or ~insertion point.
long BinarySearch(const std::vector<std::string>& paths, const std::string& key) {
    // The complement keeps a miss negative even when the key belongs at the front: insertion point
    // 0 becomes -1 and 3 becomes -4. Callers test for a negative value and apply ~ again to get
    // the position.
    size_t lo = 0, hi = paths.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        const int c = CompareIgnoreCase(paths[mid], key);
        if (c == 0) return static_cast<long>(mid);
        if (c < 0) lo = mid + 1;
        else hi = mid;
    }
    return ~static_cast<long>(lo);
}

// A backslash is not a separator here, so NormalizePath keeps it as an ordinary character of a
// name.
bool IsSeparator(char c) { return c == '/'; }
bool IsInvalid(char c) {
    // The cast matters where char is signed: bytes from 128 up, as in UTF-8 names, would otherwise
    // be negative and count as control characters.
    return static_cast<unsigned char>(c) < 32 || c == '"' || c == '*' || c == ':' || c == '<' || c == '>' || c == '?' || c == '|';
}

// A second part that starts with "/" replaces the first instead of being appended to it.
std::string Join(const std::string& a, const std::string& b) {
    if (b.empty()) return a;
    if (a.empty() || b.front() == '/') return b;
    if (a.back() == '/' || a.back() == '\\') return a + b;
    return a + "/" + b;
}

// In the Folder profile the table is initialized but empty, so this check passes and lookups
// simply miss.
const Table& Ready() {
    const Table& t = TheTable();
    if (!t.initialized) throw InvalidOperationError("AndroidAssetHelper is not initialized");
    return t;
}

// Takes any spelling NormalizePath accepts and returns an index valid for both vectors, or a
// negative value on a miss. An empty or malformed path throws instead of counting as a miss.
long Find(const std::string& path) {
    const Table& t = Ready();
    return BinarySearch(t.s_paths, AndroidAssetHelper::NormalizePath(path, false));
}

void CheckPathArgument(const std::string* path) {
    if (!path) throw ArgumentNullError("path");
    if (path->empty()) throw ArgumentError("Empty path");
}

}  // namespace

// ---- the stream window ---------------------------------------------------------------------

AndroidAssetStream::AndroidAssetStream(std::shared_ptr<Stream> superStream, int64_t offset, std::optional<int64_t> length, bool leaveOpen)
    : m_actualStream(std::move(superStream)), m_offset(offset), m_length(length), m_position(offset), m_leaveOpen(leaveOpen) {
    if (!m_actualStream) throw ArgumentNullError("superStream");
    if (offset < 0) throw ArgumentOutOfRangeError("offset");
    if (length && *length < 0) throw ArgumentOutOfRangeError("length");
}

AndroidAssetStream::~AndroidAssetStream() { Dispose(); }

bool AndroidAssetStream::CanRead() const { return m_actualStream && m_actualStream->CanRead(); }
bool AndroidAssetStream::CanSeek() const { return m_actualStream && m_actualStream->CanSeek(); }

// Without an explicit length the window runs to the end of the underlying stream, so its length
// follows that stream and cannot be asked for after Dispose.
int64_t AndroidAssetStream::Length() const {
    if (m_length) return *m_length;
    if (!m_actualStream) throw ObjectDisposedError("AndroidAssetStream");
    return m_actualStream->Length() - m_offset;
}

void AndroidAssetStream::SetPosition(int64_t) { throw NotSupportedError("Setting Position is not supported."); }
void AndroidAssetStream::Write(const uint8_t*, int64_t, int64_t) { throw NotSupportedError("Stream does not support writing."); }
void AndroidAssetStream::Flush() { throw NotSupportedError("Stream does not support flushing."); }
void AndroidAssetStream::SetLength(int64_t) { throw NotSupportedError("Stream does not support setting the length."); }

// m_position is absolute in the underlying stream, while Position() reports it relative to the
// window. Fewer bytes than asked for may come back, and 0 means the end of the window.
int64_t AndroidAssetStream::Read(uint8_t* buffer, int64_t offset, int64_t count) {
    if (!m_actualStream) throw ObjectDisposedError("AndroidAssetStream");
    if (!m_actualStream->CanRead()) throw NotSupportedError("Stream does not support reading.");
    if (count < 0) throw ArgumentOutOfRangeError("count");
    // Never before the window, never past its end.
    if (m_position < m_offset) return 0;
    // With offset 100, length 50 and m_position 140, a request for 20 bytes is cut to 10. The
    // outer max turns a position beyond the end into 0 instead of a negative count.
    if (m_length) count = std::max<int64_t>(0, std::min(count, m_offset + *m_length - m_position));
    if (count == 0) return 0;
    // The underlying stream is shared and another holder may have moved it, so its position is
    // compared before each read and corrected only when it differs.
    if (m_actualStream->Position() != m_position) m_actualStream->Seek(m_position, SeekOrigin::Begin);
    const int64_t n = m_actualStream->Read(buffer, offset, count);
    m_position += n;
    return n;
}

int64_t AndroidAssetStream::Seek(int64_t offset, SeekOrigin origin) {
    if (!m_actualStream) throw ObjectDisposedError("AndroidAssetStream");
    int64_t target = 0;
    switch (origin) {
        case SeekOrigin::Begin: target = m_offset + offset; break;
        case SeekOrigin::Current: target = m_actualStream->Position() + offset; break;
        case SeekOrigin::End: target = m_offset + Length() + offset; break;
    }
    // Only the lower bound is checked. With offset 100 and length 50, seeking -10 from the end
    // gives target 140 and returns 40. A target past the end is accepted here, and Read then
    // yields 0 bytes for a window with a set length.
    if (target < m_offset) throw IOError("An attempt was made to move the position before the beginning of the stream.");
    m_position = m_actualStream->Seek(target, SeekOrigin::Begin);
    return m_position - m_offset;
}

// Dropping the pointer makes a second call, such as the one from the destructor, do nothing. With
// m_leaveOpen the underlying stream is released but not closed.
void AndroidAssetStream::Dispose() {
    if (m_actualStream && !m_leaveOpen) m_actualStream->Dispose();
    m_actualStream.reset();
}

// ---- the table -----------------------------------------------------------------------------

void AndroidAssetHelper::Initialize() {
    if (Platform::Profile() == PlatformProfile::Folder) {
        // No package: the packaged assets are plain files, read by path.
        Table empty;
        empty.initialized = true;
        TheTable() = std::move(empty);
        return;
    }
    Initialize(Platform::ApplicationPackagePath());
}

// Builds the new table aside and publishes it as the last step before the resolver is set, so a
// throw on the way leaves the previous table in use.
void AndroidAssetHelper::Initialize(const std::string& packagePath) {
    // data points into this mapping, so mapped must live until the loop over kept has computed its
    // offsets. The table stores plain offsets and does not need the mapping afterwards.
    auto mapped = MappedFile::Open(packagePath);
    const uint8_t* data = mapped->Data();
    const size_t size = mapped->Size();
    const auto central = ReadZipCentralDirectory(data, size);

    std::vector<size_t> kept;  // indexes into central, in archive order
    for (size_t i = 0; i < central.size(); ++i) {
        const auto& e = central[i];
        // Entries whose two sizes differ are compressed and cannot be served as a plain byte
        // range, so they are left out and lookups do not find them.
        if (e.compressedSize != e.uncompressedSize) continue;
        // This test also rejects empty names, which the call to back() below depends on.
        if (e.name.compare(0, 7, "assets/") != 0 || e.name.compare(0, 11, "assets/bin/") == 0) continue;
        // Folder entries (names ending in "/") hold no file; keeping them would shadow the folder.
        if (e.name.back() == '/') continue;
        kept.push_back(i);
    }
    // keys is indexed by position in central, not in kept, and only the kept slots are filled.
    // Cutting 6 characters leaves the slash in place: "assets/cfg/a.txt" becomes "/cfg/a.txt", the
    // form NormalizePath produces.
    std::vector<std::string> keys(central.size());
    for (size_t i : kept) keys[i] = central[i].name.substr(6);
    // The order must come from the same comparison BinarySearch uses. Stability keeps equal keys
    // in archive order, so in each equal pair below the right-hand one is the later entry.
    std::stable_sort(kept.begin(), kept.end(), [&](size_t a, size_t b) { return CompareIgnoreCase(keys[a], keys[b]) < 0; });
    // A repeat is reported by the entry that came later in the archive, the earliest such one.
    size_t duplicate = SIZE_MAX;
    // If archive entries 3, 8 and 12 share a path, the neighbouring pairs yield 8 and 12, and the
    // minimum reports 8.
    for (size_t k = 1; k < kept.size(); ++k)
        if (CompareIgnoreCase(keys[kept[k - 1]], keys[kept[k]]) == 0) duplicate = std::min(duplicate, kept[k]);
    if (duplicate != SIZE_MAX) throw InvalidOperationError("Paths duplicate! " + central[duplicate].name);

    Table fresh;
    fresh.s_paths.reserve(kept.size());
    fresh.s_streamingAssets.reserve(kept.size());
    for (size_t i : kept) {
        const auto& e = central[i];
        // Kept entries are stored: their stored bytes are the file.
        const uint64_t dataOffset = static_cast<uint64_t>(ZipEntryData(data, size, e).data() - data);
        fresh.s_paths.push_back(std::move(keys[i]));
        fresh.s_streamingAssets.push_back({static_cast<int64_t>(e.uncompressedSize), static_cast<int64_t>(dataOffset), e.crc32});
    }
    fresh.s_root = packagePath;
    fresh.initialized = true;
    TheTable() = std::move(fresh);

    // Engine bundles opened through "jar:file://<package>!/assets/..." read the entry in place.
    Engine::AssetBundle::SetPackageResolver([](const std::string& package, const std::string& entry) -> std::optional<FileWindow> {
        // The resolver reads the current table at each call instead of capturing one, so it stays
        // correct after another Initialize. Only the indexed package is answered for.
        const Table& t = TheTable();
        if (!t.initialized || package != t.s_root || entry.compare(0, 7, "assets/") != 0) return std::nullopt;
        // GetInfo throws on paths NormalizePath rejects; for the resolver that is the same as
        // having no such entry.
        try {
            const auto info = GetInfo(entry.substr(6));
            if (!info) return std::nullopt;
            return FileWindow{info->readPath, info->offset, info->size};
        } catch (const Engine::Exception&) {
            return std::nullopt;
        }
    });
}

bool AndroidAssetHelper::IsInitialized() { return TheTable().initialized; }
const std::string& AndroidAssetHelper::Root() { return TheTable().s_root; }
const std::vector<std::string>& AndroidAssetHelper::Paths() { return TheTable().s_paths; }

// Walks the path as a small state machine. Dots at the start of a segment are held back in the
// state until it is clear whether they form ".", ".." or the start of a name. For "a/./b/../c" the
// output grows to "/a/", skips ".", grows to "/a/b/", is cut back to "/a/" and ends as "/a/c".
std::string AndroidAssetHelper::NormalizePath(const std::string& input, bool forceTrailingSlash) {
    if (input.empty()) throw ArgumentError("Empty or null");
    std::string relative = input;
    if (relative.size() > 2 && relative.front() == '"' && relative.back() == '"') relative = relative.substr(1, relative.size() - 2);
    std::string out = "/";
    NormalizeState state = NormalizeState::PrevSlash;
    // The loop takes one step past the last character and treats it as a separator, so the final
    // segment is closed by the same code as the others.
    for (size_t i = 0; i <= relative.size(); ++i) {
        const bool atEnd = i == relative.size();
        const char c = atEnd ? '/' : relative[i];
        if (atEnd || IsSeparator(c)) {
            if (state == NormalizeState::PrevDoubleDot) {
                // A ".." with nothing left to remove would climb above the root, so it is an error
                // and is not ignored.
                if (out == "/") throw IOError("AAA");
                // Cut after the "/" that precedes the last segment.
                const size_t end = out.back() == '/' ? out.size() - 1 : out.size();
                // For "/a/b/" end is 4, the search starts at index 3 and finds the slash at 2, and
                // the result is "/a/".
                out.resize(out.rfind('/', end - 1) + 1);
            } else if (state == NormalizeState::NothingSpecial) {
                if (!atEnd || forceTrailingSlash) out += '/';
            }
            state = NormalizeState::PrevSlash;
        } else if (c == '.') {
            if (state == NormalizeState::PrevSlash) state = NormalizeState::PrevDot;
            else if (state == NormalizeState::PrevDot) state = NormalizeState::PrevDoubleDot;
            else if (state == NormalizeState::PrevDoubleDot) {
                out += "...";
                state = NormalizeState::NothingSpecial;
            } else out += '.';
        } else {
            // The held-back dots turned out to belong to a name, so they are written first: ".cfg"
            // becomes "/.cfg" and "..a" becomes "/..a".
            if (state == NormalizeState::PrevDoubleDot) out += "..";
            else if (state == NormalizeState::PrevDot) out += ".";
            if (IsInvalid(c)) throw IOError("Invalid characters");
            out += c;
            state = NormalizeState::NothingSpecial;
        }
    }
    // A ".." at the very end leaves the trailing slash only when asked for.
    if (!forceTrailingSlash && out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// Returns no value for an unknown file, but still throws for a malformed path or an uninitialized
// table.
std::optional<ReadInfo> AndroidAssetHelper::GetInfo(const std::string& path) {
    const long index = Find(path);
    if (index < 0) return std::nullopt;
    const Table& t = TheTable();
    const PartInfo& p = t.s_streamingAssets[static_cast<size_t>(index)];
    return ReadInfo{t.s_root, p.size, p.offset, p.crc32};
}

ReadInfo AndroidAssetHelper::GetInfoOrThrow(const std::string& path) {
    auto info = GetInfo(path);
    if (!info) throw FileNotFoundError("File not found: " + path);
    return *info;
}

bool AndroidAssetHelper::FileExists(const std::string& path) { return Find(path) >= 0; }

std::vector<uint8_t> AndroidAssetHelper::ReadAllBytes(const std::string& path) {
    CheckPathArgument(&path);
    const ReadInfo info = GetInfoOrThrow(path);
    // The limit is the largest signed 32-bit value; larger entries can still be read through
    // OpenRead.
    if (info.size > 2147483647) throw IOError("File too long: " + path);
    auto file = ReadOnlyFile::Open(info.readPath);
    std::vector<uint8_t> bytes(static_cast<size_t>(info.size));
    file->ReadAt(info.offset, bytes.data(), info.size);
    return bytes;
}

std::unique_ptr<Stream> AndroidAssetHelper::OpenRead(const std::string& path) {
    CheckPathArgument(&path);
    const ReadInfo info = GetInfoOrThrow(path);
    std::shared_ptr<Stream> file = FileStream::OpenRead(info.readPath);
    // Until the window exists nobody else would close the file, so a failed construction closes it
    // here. Afterwards the window owns it, because leaveOpen is false.
    try {
        return std::make_unique<AndroidAssetStream>(file, info.offset, info.size, false);
    } catch (...) {
        file->Dispose();
        throw;
    }
}

std::unique_ptr<TextReader> AndroidAssetHelper::OpenText(const std::string& path) {
    return std::make_unique<TextReader>(OpenRead(path));
}

std::string AndroidAssetHelper::ReadAllText(const std::string& path) { return OpenText(path)->ReadToEnd(); }

std::vector<std::string> AndroidAssetHelper::ReadAllLines(const std::string& path) { return SplitLines(ReadAllText(path)); }

bool AndroidAssetHelper::MatchesSearchPattern(const std::string& pattern, const std::string& fileName) {
    if (pattern.empty() || pattern == "*") return true;
    if (pattern.find_first_of("*?") == std::string::npos) return CompareIgnoreCase(pattern, fileName) == 0;
    return Engine::Text::WildcardMatchIgnoreCase(pattern, fileName);
}

// Lists by scanning the run of sorted paths that begin with the folder. A folder exists only
// through the files below it, so one without indexed files raises DirectoryNotFoundError, as does
// any folder while the table is empty.
std::vector<std::string> AndroidAssetHelper::GetFiles(const std::string& path, const std::string& searchPattern, int searchOption) {
    const Table& t = Ready();
    const std::string folder = NormalizePath(path, true);
    // Initialize drops names ending in "/", so this search normally misses, and the complement
    // gives the place where paths below the folder would begin.
    long index = BinarySearch(t.s_paths, folder);
    if (index >= 0) throw IOError("Not a folder: " + path);
    size_t start = static_cast<size_t>(~index);
    if (start < t.s_paths.size()) {
        while (start < t.s_paths.size() && t.s_paths[start].compare(0, folder.size(), folder) != 0) ++start;
    }
    if (start >= t.s_paths.size()) throw DirectoryNotFoundError("Could not find a part of the path '" + path + "'");

    // Results keep the caller's spelling of the folder, not the normalized one. "cfg//" is trimmed
    // to "cfg/" and gives "cfg/a.txt", while "/" becomes empty and gives "a.txt" without a leading
    // slash.
    std::string prefix = path;
    while (prefix.size() > 1 && (prefix.back() == '/') && (prefix[prefix.size() - 2] == '/')) prefix.pop_back();
    if (prefix == "/") prefix.clear();

    std::vector<std::string> files;
    for (size_t i = start; i < t.s_paths.size() && t.s_paths[i].compare(0, folder.size(), folder) == 0; ++i) {
        const std::string below = t.s_paths[i].substr(folder.size());
        // Any slash left below the folder means the file sits in a sub-folder: for "x/y.txt" the
        // file is skipped unless searchOption is 1, and then the pattern is tested against "y.txt"
        // alone.
        const size_t slash = below.rfind('/');
        if (slash != std::string::npos && searchOption != 1) continue;
        const std::string fileName = slash == std::string::npos ? below : below.substr(slash + 1);
        if (!MatchesSearchPattern(searchPattern, fileName)) continue;
        files.push_back(Join(prefix, below));
    }
    return files;
}

}  // namespace GameFramework::AssetSystem
