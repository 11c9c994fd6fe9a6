/*
 * Builds, recognises and splits paths that name an entry inside a package file, without touching
 * the file system.
 */
#include "engine/platform/package_path.h"

namespace Engine {
namespace {
constexpr std::string_view kScheme = "jar:file://";
}

bool IsPackagePath(std::string_view path) { return path.starts_with(kScheme); }

std::string MakePackagePath(std::string_view package, std::string_view entry) {
    std::string path;
    path.reserve(kScheme.size() + package.size() + 2 + entry.size());
    path.append(kScheme).append(package).append("!/").append(entry);
    return path;
}

std::optional<PackageEntryPath> SplitPackagePath(std::string_view path) {
    if (!IsPackagePath(path)) return std::nullopt;
    const auto bang = path.find("!/", kScheme.size());
    if (bang == std::string_view::npos) return std::nullopt;
    return PackageEntryPath{std::string(path.substr(kScheme.size(), bang - kScheme.size())),
                            std::string(path.substr(bang + 2))};
}

}  // namespace Engine
