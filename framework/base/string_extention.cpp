#include "framework/base/string_extention.h"

#include "engine/text/regex.h"
#include "engine/text/utf8.h"

namespace GameFramework::Base::StringExtention {

namespace {

bool IsSingleCodePoint(std::string_view s) {
    return !s.empty() && Engine::Utf8::SequenceLength(static_cast<unsigned char>(s[0])) == s.size();
}

std::vector<std::string> SplitPlain(std::string_view str, std::string_view sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t pos; (pos = str.find(sep, start)) != std::string_view::npos; start = pos + sep.size())
        out.emplace_back(str.substr(start, pos - start));
    out.emplace_back(str.substr(start));
    return out;
}

std::vector<std::string> SplitRegex(std::string_view str, std::string_view pattern) {
    // Engine::Regex: UTF with Unicode classes, invalid UTF-8 tolerated; an empty match steps on
    // one code point.
    const Engine::Regex regex(pattern);
    std::vector<std::string> out;
    std::size_t previousEnd = 0;  // end of the last match: where the next piece starts
    for (const auto& match : regex.Matches(str)) {
        out.emplace_back(str.substr(previousEnd, match.Begin() - previousEnd));
        // Captured groups go into the result, in group order; groups that took no part are left out.
        for (std::size_t g = 1; g < match.groups.size(); ++g)
            if (match.groups[g].matched) out.emplace_back(match.Value(g));
        previousEnd = match.End();
    }
    out.emplace_back(str.substr(previousEnd));
    return out;
}

}  // namespace

std::vector<std::string> SplitByString(std::string_view str, std::string_view splitStr) {
    if (IsSingleCodePoint(splitStr)) return SplitPlain(str, splitStr);
    return SplitRegex(str, splitStr);
}

}  // namespace GameFramework::Base::StringExtention
