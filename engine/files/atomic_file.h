#pragma once
// Replacing a file so that a crash or power loss leaves either the old content or the new one,
// never a torn mix: write a temporary file in the same folder, flush it to disk, rename it over
// the target, then flush the folder so the rename itself is durable.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace Engine::Files {

// Throws IOError (with the system's reason) when any step fails; the target is then untouched
// and the temporary file is removed. The temporary is ".<name>.tmp-<pid>-<n>"; those a killed
// writer left behind are removed at the next write of the same file.
void WriteAllBytesAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void WriteAllTextAtomic(const std::filesystem::path& path, std::string_view text);

// Renames from over to (same file system) and makes the rename durable.
void ReplaceFileAtomic(const std::filesystem::path& from, const std::filesystem::path& to);

// Flushes a file's content to disk.
void SyncFile(const std::filesystem::path& path);

// Flushes a folder's entries (created, renamed or removed files) to disk.
void SyncDirectory(const std::filesystem::path& dir);

}  // namespace Engine::Files
