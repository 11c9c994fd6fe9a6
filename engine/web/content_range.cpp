/*
 * Reads the start offset out of a Content-Range header line by stripping its fixed parts and then
 * parsing digits, so that "Content-Range: bytes 500-999/1000" gives 500.
 */
#include "engine/web/content_range.h"

#include <cctype>

namespace Engine {
namespace {

// Lowers only the text, so the prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

std::int64_t ContentRangeStart(std::string_view line) {
    if (!StartsWithNoCase(line, "content-range:")) return -1;
    line.remove_prefix(std::string_view("content-range:").size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (!StartsWithNoCase(line, "bytes ")) return -1;
    line.remove_prefix(6);
    std::int64_t value = 0;
    std::size_t digits = 0;
    // Eighteen digits always fit in 64 bits. A longer number stops at a digit instead of '-', and
    // so gives -1 rather than overflowing.
    for (; digits < line.size() && digits < 18 && std::isdigit(static_cast<unsigned char>(line[digits])); ++digits)
        value = value * 10 + (line[digits] - '0');
    return digits > 0 && digits < line.size() && line[digits] == '-' ? value : -1;
}

}  // namespace Engine
