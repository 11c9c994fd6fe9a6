/*
 * Splits text on a separator and fills numbered placeholders in a template. SplitByString sends a
 * separator of one code point to a literal search and any other, the empty string included, to the
 * regex engine. FormatComposite makes one left-to-right pass that copies plain text, unescapes
 * doubled braces and expands each item from its argument, throwing at the first malformed piece.
 */
#include "framework/base/string_extention.h"

#include <cstdlib>

#include "engine/core/errors.h"
#include "engine/text/regex.h"
#include "engine/text/utf8.h"

namespace GameFramework::Base::StringExtention {

namespace {

bool IsSingleCodePoint(std::string_view s) {
    // The lead byte tells how long its sequence is. The three bytes of "€" match the whole size
    // and count as one character; "ab" does not and becomes a pattern.
    return !s.empty() && Engine::Utf8::SequenceLength(static_cast<unsigned char>(s[0])) == s.size();
}

std::vector<std::string> SplitPlain(std::string_view str, std::string_view sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // An empty sep would never advance start; SplitByString rules that out. "a,,b" split on ","
    // gives "a" and "" here, then "b" after the loop.
    for (std::size_t pos; (pos = str.find(sep, start)) != std::string_view::npos; start = pos + sep.size())
        out.emplace_back(str.substr(start, pos - start));
    out.emplace_back(str.substr(start));
    return out;
}

// "a1b" with the pattern "([0-9])" gives "a", "1", "b"; without the group the "1" would be
// dropped. No match leaves the whole text as one piece.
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

std::string FormatComposite(std::string_view format, const std::vector<std::string>& args) {
    const auto bad = [] { return Engine::FormatError("Input string was not in a correct format."); };
    std::string out;
    out.reserve(format.size());
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '}') {
            if (i + 1 < format.size() && format[i + 1] == '}') {
                out += '}';
                ++i;
                continue;
            }
            throw bad();
        }
        if (c != '{') {
            out += c;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        const std::size_t close = format.find('}', i);
        if (close == std::string_view::npos) throw bad();
        std::string_view item = format.substr(i + 1, close - i - 1);
        // The format part is cut off before the comma is looked for, so a comma inside it is not
        // taken for the start of a width.
        if (const std::size_t colon = item.find(':'); colon != std::string_view::npos) item = item.substr(0, colon);
        std::string_view width;
        if (const std::size_t comma = item.find(','); comma != std::string_view::npos) {
            width = item.substr(comma + 1);
            item = item.substr(0, comma);
        }
        const auto number = [&](std::string_view digits, bool allowSign) {
            std::size_t at = 0;
            while (at < digits.size() && digits[at] == ' ') ++at;
            bool negative = false;
            if (allowSign && at < digits.size() && digits[at] == '-') negative = true, ++at;
            long long v = 0;
            std::size_t begin = at;
            for (; at < digits.size() && digits[at] >= '0' && digits[at] <= '9'; ++at) {
                v = v * 10 + (digits[at] - '0');
                // Testing after each digit keeps v far from overflow however long the run of
                // digits is; 1000000 itself still passes.
                if (v > 1000000) throw bad();
            }
            while (at < digits.size() && digits[at] == ' ') ++at;
            if (at == begin || at != digits.size()) throw bad();
            return negative ? -v : v;
        };
        const long long index = number(item, false);
        if (index >= static_cast<long long>(args.size()))
            throw Engine::FormatError("Index (zero based) must be greater than or equal to zero and less than the size of the argument list.");
        const std::string& arg = args[static_cast<std::size_t>(index)];
        const long long w = width.empty() ? 0 : number(width, true);
        std::size_t length = 0;
        // Width counts code points, not bytes: "é" at width 3 gets two spaces. Text longer than
        // the width is kept whole, with no padding.
        for (std::size_t at = 0; at < arg.size(); at += Engine::Utf8::Decode(arg, at).length) ++length;
        const std::size_t pad = static_cast<std::size_t>(std::llabs(w)) > length ? static_cast<std::size_t>(std::llabs(w)) - length : 0;
        if (w > 0) out.append(pad, ' ');
        out += arg;
        if (w < 0) out.append(pad, ' ');
        i = close;
    }
    return out;
}

}  // namespace GameFramework::Base::StringExtention
