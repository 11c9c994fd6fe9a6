#pragma once
// Regular expressions (PCRE2, UTF-8, Unicode classes): compile once, match many times.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

struct RegexMatch {
    struct Group {
        bool matched = false;
        std::size_t begin = 0, end = 0;
    };
    std::vector<Group> groups;  // group 0 is the whole match
    std::string_view subject;

    std::size_t Begin() const { return groups[0].begin; }
    std::size_t End() const { return groups[0].end; }
    std::string_view Value(std::size_t group = 0) const {
        const Group& g = groups.at(group);
        return g.matched ? subject.substr(g.begin, g.end - g.begin) : std::string_view{};
    }
};

class Regex {
public:
    enum Options : unsigned { None = 0, IgnoreCase = 1, Multiline = 2, Anchored = 4 };

    // Throws ArgumentError naming the pattern and the offset of a syntax error.
    explicit Regex(std::string_view pattern, unsigned options = None);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    // The first match at or after `start` (a byte offset).
    std::optional<RegexMatch> Match(std::string_view subject, std::size_t start = 0) const;
    bool IsMatch(std::string_view subject) const { return Match(subject).has_value(); }
    std::vector<RegexMatch> Matches(std::string_view subject) const;
    // The group number of a named group, or -1.
    int GroupNumber(std::string_view name) const;
    int GroupCount() const;
    const std::string& Pattern() const { return m_pattern; }

private:
    struct Impl;
    std::string m_pattern;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace Engine
