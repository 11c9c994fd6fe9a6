#pragma once
// The listing command: a package's or folder's files through the client's own readers, and with
// `assets` the assets inside each bundle file.
#include <ostream>
#include <string>

namespace VelmoraPack {

struct ListOptions {
    std::string source;  // a package (.apk/.zip) or a folder
    std::string folder = "/";
    std::string pattern;
    bool recursive = false;
    bool assets = false;
};

// Returns the number of files listed; throws Engine errors for unreadable sources, and PackError
// (after the whole listing) when a bundle file cannot be read.
size_t List(const ListOptions& options, std::ostream& out);

}  // namespace VelmoraPack
