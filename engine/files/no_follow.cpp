/*
 * Creates, checks and removes entries below a root folder while examining each folder on the way
 * as itself, not as what a link points to. Paths come as a root plus a relative part, and the walk
 * goes from the root downward one segment at a time. The checks and the actions are separate
 * calls, so they describe the tree at the moment each was made.
 */
#include "engine/files/no_follow.h"

#include <system_error>

#include "engine/core/errors.h"

namespace Engine::Files {
namespace fs = std::filesystem;

bool IsPlainFolder(const fs::path& path) {
    std::error_code ec;
    // symlink_status reports a link as a link, where status would report its target. A missing
    // path or a failed query is not a directory either, so both give false.
    return fs::symlink_status(path, ec).type() == fs::file_type::directory;
}

bool HasPlainFoldersTo(const fs::path& root, const fs::path& relative) {
    if (!IsPlainFolder(root)) return false;
    fs::path folder = root;
    // For "a/b/c.txt" this checks root/a and then root/a/b. relative must not be absolute, because
    // appending an absolute path replaces the root.
    for (const auto& segment : relative.parent_path()) {
        folder /= segment;
        if (!IsPlainFolder(folder)) return false;
    }
    return true;
}

void CreateParentFoldersNoFollow(const fs::path& root, const fs::path& relative) {
    auto ensure = [](const fs::path& folder) {
        std::error_code ec;
        const auto type = fs::symlink_status(folder, ec).type();
        if (type == fs::file_type::directory) return;
        if (type != fs::file_type::not_found)
            throw IOError("Not a plain folder (a link or a file is in the way): '" + folder.string() + "'");
        // False without an error means the folder appeared since the check above, which is fine.
        if (!fs::create_directory(folder, ec) && ec) throw IOError("Cannot create folder '" + folder.string() + "': " + ec.message());
    };
    // Folders above root are created in the ordinary way, following links; the strict check begins
    // with root itself.
    if (!fs::exists(root.parent_path())) fs::create_directories(root.parent_path());
    ensure(root);
    fs::path folder = root;
    for (const auto& segment : relative.parent_path()) {
        folder /= segment;
        ensure(folder);
    }
}

bool RemoveFileNoFollow(const fs::path& root, const fs::path& relative) {
    if (!HasPlainFoldersTo(root, relative)) return false;
    const fs::path path = root / relative;
    std::error_code ec;
    const auto type = fs::symlink_status(path, ec).type();
    // Folders are excluded explicitly because fs::remove would delete an empty one.
    if (type == fs::file_type::not_found || type == fs::file_type::directory) return false;
    if (!fs::remove(path, ec)) {
        if (ec) throw IOError("Cannot remove '" + path.string() + "': " + ec.message());
        return false;
    }
    // Folders made for this file go when nothing else is left in them.
    for (fs::path folder = relative.parent_path(); !folder.empty(); folder = folder.parent_path())
        if (!fs::remove(root / folder, ec)) break;
    return true;
}

void RemoveTreeNoFollow(const fs::path& path) {
    std::error_code ec;
    // An absent path counts as already removed, not as an error.
    if (fs::symlink_status(path, ec).type() == fs::file_type::not_found) return;
    // remove_all looks at each entry without following it: a link is removed, not walked into.
    fs::remove_all(path, ec);
    if (ec) throw IOError("Cannot remove '" + path.string() + "': " + ec.message());
}

}  // namespace Engine::Files
