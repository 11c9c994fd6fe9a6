// Puts the PCRE2 library behind a movable class: construction compiles the pattern, Match runs it
// once from a byte offset and copies the group offsets out, and Matches calls Match repeatedly to
// collect successive matches. The compiled code lives in Impl, which frees it, so the header needs
// no PCRE2 types. The width macro must come before pcre2.h, which picks its 8-bit functions by it.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "engine/text/regex.h"

#include <pcre2.h>

#include <fmt/format.h>

#include "engine/core/errors.h"
#include "engine/text/utf8.h"

namespace Engine {

struct Regex::Impl {
    pcre2_code* code = nullptr;
    ~Impl() {
        if (code) pcre2_code_free(code);
    }
};

namespace {
std::string ErrorText(int code) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(code, message, sizeof message);
    return reinterpret_cast<const char*>(message);
}
}  // namespace

Regex::Regex(std::string_view pattern, unsigned options) : m_pattern(pattern), m_impl(std::make_unique<Impl>()) {
    // Malformed UTF-8 in a subject is matched around instead of failing the call.
    uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (options & IgnoreCase) flags |= PCRE2_CASELESS;
    if (options & Multiline) flags |= PCRE2_MULTILINE;
    if (options & Anchored) flags |= PCRE2_ANCHORED;
    int error = 0;
    PCRE2_SIZE offset = 0;
    m_impl->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags, &error, &offset, nullptr);
    if (!m_impl->code)
        throw ArgumentError(fmt::format("Invalid pattern '{}' at offset {}: {}", pattern, offset, ErrorText(error)));
}

// Defaulted here, where Impl is complete, as unique_ptr needs to delete it.
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

std::optional<RegexMatch> Regex::Match(std::string_view subject, std::size_t start) const {
    if (start > subject.size()) return std::nullopt;
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
        pcre2_match_data_create_from_pattern(m_impl->code, nullptr), &pcre2_match_data_free);
    int rc = pcre2_match(m_impl->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start, 0,
                         data.get(), nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
    if (rc < 0) throw ArgumentError(fmt::format("Matching '{}' failed: {}", m_pattern, ErrorText(rc)));
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data.get());
    RegexMatch match;
    // Only a view is stored: the text must outlive the match.
    match.subject = subject;
    const int groups = GroupCount() + 1;
    match.groups.resize(static_cast<std::size_t>(groups));
    // rc is one past the highest group that took part: (a)|(b)|(c) on "b" gives 3, so group 3 is
    // not read and group 1 is unset.
    for (int g = 0; g < groups && g < rc; ++g) {
        if (ov[2 * g] == PCRE2_UNSET) continue;
        match.groups[static_cast<std::size_t>(g)] = {true, ov[2 * g], ov[2 * g + 1]};
    }
    return match;
}

std::vector<RegexMatch> Regex::Matches(std::string_view subject) const {
    std::vector<RegexMatch> out;
    std::size_t from = 0;
    while (auto m = Match(subject, from)) {
        out.push_back(*m);
        if (m->End() > m->Begin()) {
            from = m->End();
        } else {
            // An empty match would repeat at the same offset, so step over one code point: a* on
            // "ba" gives [0,0), [1,2) and [2,2), then stops at the end.
            if (m->End() >= subject.size()) break;
            from = m->End() + Utf8::SequenceLength(static_cast<unsigned char>(subject[m->End()]));
        }
    }
    return out;
}

int Regex::GroupNumber(std::string_view name) const {
    int n = pcre2_substring_number_from_name(m_impl->code, reinterpret_cast<PCRE2_SPTR>(std::string(name).c_str()));
    return n < 0 ? -1 : n;
}

int Regex::GroupCount() const {
    uint32_t count = 0;
    pcre2_pattern_info(m_impl->code, PCRE2_INFO_CAPTURECOUNT, &count);
    return static_cast<int>(count);
}

}  // namespace Engine
