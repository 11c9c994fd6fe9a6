#pragma once
// Paths into the application package: "jar:file://<package>!/<entry>".
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

struct PackageEntryPath {
    std::string package;  // the package file
    std::string entry;    // the entry's name inside it
};

bool IsPackagePath(std::string_view path);
std::string MakePackagePath(std::string_view package, std::string_view entry);
// The package and the entry; nullopt for other paths and for a package path without "!/".
std::optional<PackageEntryPath> SplitPackagePath(std::string_view path);

}  // namespace Engine
