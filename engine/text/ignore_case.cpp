#include "engine/text/ignore_case.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "engine/text/utf8.h"

namespace Engine::Text {
namespace {

struct UpperCaseRun {
    char32_t first, last;
    std::uint8_t stride;
    std::int32_t delta;
};

constexpr UpperCaseRun kRuns[] = {
#include "engine/text/upper_case_table.inc"
};

static_assert(std::is_sorted(std::begin(kRuns), std::end(kRuns),
                             [](const UpperCaseRun& a, const UpperCaseRun& b) { return a.last < b.first; }));

// Upper-cased code points of a UTF-8 text, one at a time.
class Folded {
public:
    explicit Folded(std::string_view text) : m_text(text) {}
    bool AtEnd() const { return m_at == m_text.size(); }
    char32_t Next() {
        const unsigned char b = static_cast<unsigned char>(m_text[m_at]);
        if (b < 0x80) {  // the common case stays out of the table
            ++m_at;
            return b >= 'a' && b <= 'z' ? b - 32 : b;
        }
        const Utf8::Decoded d = Utf8::Decode(m_text, m_at);
        m_at += d.length;
        return SimpleUpperCase(d.code);
    }
    std::size_t Position() const { return m_at; }
    void Seek(std::size_t at) { m_at = at; }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
};

}  // namespace

char32_t SimpleUpperCase(char32_t c) {
    if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
    const auto* run = std::upper_bound(std::begin(kRuns), std::end(kRuns), c,
                                       [](char32_t code, const UpperCaseRun& r) { return code < r.first; });
    if (run == std::begin(kRuns)) return c;
    --run;
    if (c > run->last || (c - run->first) % run->stride != 0) return c;
    return static_cast<char32_t>(static_cast<std::int32_t>(c) + run->delta);
}

int CompareIgnoreCase(std::string_view a, std::string_view b) {
    // Equal bytes fold equally: skip the common prefix (sorted paths share long ones), then fold
    // from the start of the character the first difference falls in. Every byte that is not a
    // continuation byte starts a character, so decoding from there agrees with decoding from 0.
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && a[i] == b[i]) ++i;
    if (i == a.size() && i == b.size()) return 0;
    const auto continuation = [](std::string_view s, std::size_t at) {
        return at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80;
    };
    while (i > 0 && (continuation(a, i) || continuation(b, i))) --i;
    Folded x(a), y(b);
    x.Seek(i);
    y.Seek(i);
    while (!x.AtEnd() && !y.AtEnd()) {
        const char32_t p = x.Next(), q = y.Next();
        if (p != q) return p < q ? -1 : 1;
    }
    if (x.AtEnd() && y.AtEnd()) return 0;
    return x.AtEnd() ? -1 : 1;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) { return CompareIgnoreCase(a, b) == 0; }

bool WildcardMatchIgnoreCase(std::string_view pattern, std::string_view name) {
    // Greedy, with one back-track point: the last "*" seen and where its run in the name ends.
    Folded p(pattern), n(name);
    std::size_t star = std::string_view::npos, resume = 0;
    while (!n.AtEnd()) {
        if (!p.AtEnd()) {
            const std::size_t nameAt = n.Position();
            const char32_t c = p.Next();
            if (c == '*') {
                star = p.Position();
                resume = nameAt;
                continue;
            }
            const char32_t d = n.Next();
            if (c == '?' || c == d) continue;
        }
        if (star == std::string_view::npos) return false;
        // The last "*" takes one more character of the name.
        p.Seek(star);
        n.Seek(resume);
        n.Next();
        resume = n.Position();
    }
    while (!p.AtEnd())
        if (p.Next() != '*') return false;
    return true;
}

}  // namespace Engine::Text
