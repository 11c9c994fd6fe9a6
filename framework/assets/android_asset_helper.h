#pragma once
// Reads the application package (a ZIP archive) in place: one pass over its central directory
// builds a sorted table of the stored files under "assets/", then lookups, listings, whole-file
// reads and streams go straight to the entries' bytes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/stream.h"
#include "engine/io/text_reader.h"

namespace GameFramework::AssetSystem {

struct PartInfo {
    int64_t size = 0;
    int64_t offset = 0;
    uint32_t crc32 = 0;
};

struct ReadInfo {
    std::string readPath;
    int64_t size = 0;
    int64_t offset = 0;
    uint32_t crc32 = 0;
};

enum class NormalizeState { PrevSlash, PrevDot, PrevDoubleDot, NothingSpecial };

// A read-only window [offset, offset + length) over another stream.
class AndroidAssetStream final : public Engine::Stream {
public:
    AndroidAssetStream(std::shared_ptr<Engine::Stream> superStream, int64_t offset, std::optional<int64_t> length = std::nullopt,
                       bool leaveOpen = false);
    ~AndroidAssetStream() override;

    bool CanRead() const override;
    bool CanSeek() const override;
    bool CanWrite() const override { return false; }
    int64_t Length() const override;
    int64_t Position() const override { return m_position - m_offset; }
    void SetPosition(int64_t position) override;
    int64_t Read(uint8_t* buffer, int64_t offset, int64_t count) override;
    void Write(const uint8_t* buffer, int64_t offset, int64_t count) override;
    int64_t Seek(int64_t offset, Engine::SeekOrigin origin) override;
    void Flush() override;
    void SetLength(int64_t length) override;
    void Dispose() override;

private:
    std::shared_ptr<Engine::Stream> m_actualStream;
    int64_t m_offset;
    std::optional<int64_t> m_length;
    int64_t m_position;
    bool m_leaveOpen;
};

class AndroidAssetHelper {
public:
    // Indexes the platform's application package.
    static void Initialize();
    // Indexes the package at packagePath (the runner's package profile, tests).
    static void Initialize(const std::string& packagePath);
    static bool IsInitialized();
    static const std::string& Root();

    static bool FileExists(const std::string& path);
    static std::unique_ptr<Engine::Stream> OpenRead(const std::string& path);
    static std::unique_ptr<Engine::TextReader> OpenText(const std::string& path);
    static std::string ReadAllText(const std::string& path);
    static std::vector<std::string> ReadAllLines(const std::string& path);
    static std::vector<uint8_t> ReadAllBytes(const std::string& path);
    // searchOption: 0 the folder only, 1 all sub-folders.
    static std::vector<std::string> GetFiles(const std::string& path, const std::string& searchPattern = "", int searchOption = 0);
    static ReadInfo GetInfoOrThrow(const std::string& path);
    static std::optional<ReadInfo> GetInfo(const std::string& path);

    // The table's own path form: leading "/", "." and empty segments gone, ".." applied.
    static std::string NormalizePath(const std::string& relative, bool forceTrailingSlash);
    // The listing's pattern test: empty or "*" match all, no wildcard means equal ignoring case,
    // otherwise "*" and "?" wildcards, ignoring case.
    static bool MatchesSearchPattern(const std::string& searchPattern, const std::string& fileName);
    // Every indexed path, in table order.
    static const std::vector<std::string>& Paths();
};

}  // namespace GameFramework::AssetSystem
