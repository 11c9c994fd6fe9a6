#define PCRE2_CODE_UNIT_WIDTH 8
#include "framework/base/string_extention.h"

#include <memory>

#include <fmt/format.h>
#include <pcre2.h>

#include "engine/core/errors.h"

namespace GameFramework::Base::StringExtention {

namespace {

// Length of the UTF-8 sequence that starts with byte b (1 for stray continuation bytes).
std::size_t Utf8Length(unsigned char b) {
    if (b >= 0xF0 && b < 0xF8) return 4;
    if (b >= 0xE0) return b < 0xF0 ? 3 : 1;
    if (b >= 0xC0) return 2;
    return 1;
}

bool IsSingleCodePoint(std::string_view s) {
    return !s.empty() && Utf8Length(static_cast<unsigned char>(s[0])) == s.size();
}

std::vector<std::string> SplitPlain(std::string_view str, std::string_view sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t pos; (pos = str.find(sep, start)) != std::string_view::npos; start = pos + sep.size())
        out.emplace_back(str.substr(start, pos - start));
    out.emplace_back(str.substr(start));
    return out;
}

struct CodeDeleter {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};

std::vector<std::string> SplitRegex(std::string_view str, std::string_view pattern) {
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    // UTF with Unicode classes (\d, \w match beyond ASCII); invalid UTF-8 in the text is
    // tolerated rather than failing the match.
    std::unique_ptr<pcre2_code, CodeDeleter> code(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                      PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &errorCode, &errorOffset, nullptr));
    if (!code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(errorCode, message, sizeof message);
        throw Engine::ArgumentError(fmt::format("Invalid pattern '{}' at offset {}: {}", pattern, errorOffset,
                                                reinterpret_cast<const char*>(message)));
    }
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> match(pcre2_match_data_create_from_pattern(code.get(), nullptr));

    std::vector<std::string> out;
    auto subject = reinterpret_cast<PCRE2_SPTR>(str.data());
    std::size_t previousEnd = 0;  // end of the last match: where the next piece starts
    std::size_t searchFrom = 0;
    while (searchFrom <= str.size()) {
        int rc = pcre2_match(code.get(), subject, str.size(), searchFrom, 0, match.get(), nullptr);
        if (rc == PCRE2_ERROR_NOMATCH) break;
        if (rc < 0) {
            PCRE2_UCHAR message[256];
            pcre2_get_error_message(rc, message, sizeof message);
            throw Engine::ArgumentError(fmt::format("Matching '{}' failed: {}", pattern,
                                                    reinterpret_cast<const char*>(message)));
        }
        PCRE2_SIZE* ov = pcre2_get_ovector_pointer(match.get());
        std::size_t begin = ov[0], end = ov[1];
        out.emplace_back(str.substr(previousEnd, begin - previousEnd));
        // Captured groups go into the result, in group order; groups that took no part are left out.
        for (int g = 1; g < rc; ++g)
            if (ov[2 * g] != PCRE2_UNSET) out.emplace_back(str.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g]));
        previousEnd = end;
        if (end > begin) {
            searchFrom = end;
        } else {
            // An empty match: try again one character further on.
            if (end >= str.size()) break;
            searchFrom = end + Utf8Length(static_cast<unsigned char>(str[end]));
        }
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
