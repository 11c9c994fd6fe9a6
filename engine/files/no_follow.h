#pragma once
// Folder and file operations under a root folder that never follow a symbolic link: a link in
// the way is an error (or is removed as a link), never a path into another folder. For folders
// shared with data that is not ours, where a link must not make us write or delete elsewhere.
#include <filesystem>

namespace Engine::Files {

// True when path names a folder and is not a symbolic link.
bool IsPlainFolder(const std::filesystem::path& path);

// True when root and every folder between root and root/relative exist as plain folders (the
// last segment of relative itself may be anything, or absent).
bool HasPlainFoldersTo(const std::filesystem::path& root, const std::filesystem::path& relative);

// Creates root and the folders of relative's parent one by one; throws IOError when one of them
// exists as a symbolic link or as something other than a folder.
void CreateParentFoldersNoFollow(const std::filesystem::path& root, const std::filesystem::path& relative);

// Removes root/relative when it is a file or a link (a link itself, never its target), after
// checking the folders on the way with HasPlainFoldersTo; then removes the folders of relative
// left empty. False when nothing was removed.
bool RemoveFileNoFollow(const std::filesystem::path& root, const std::filesystem::path& relative);

// Removes path with everything below it; links inside, and path itself when it is one, are
// removed as links.
void RemoveTreeNoFollow(const std::filesystem::path& path);

}  // namespace Engine::Files
