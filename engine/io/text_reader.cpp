/*
 * Turns the bytes of a stream into UTF-8 text and hands it out whole or by line. The first read
 * call on a TextReader drains and disposes its stream, decodes everything at once and keeps the
 * text. Later calls just advance a position in it, so ReadLine and ReadToEnd can be mixed. Input
 * taken as UTF-8 is passed on without validation.
 */
#include "engine/io/text_reader.h"

namespace Engine {
namespace {

// Encodes one code point in 1 to 4 bytes; 0xE9 gives 0xC3 0xA9. Surrogates and values above
// 0x10FFFF have no valid UTF-8 form, so U+FFFD replaces them.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string DecodeUtf16(const std::vector<uint8_t>& b, size_t start, bool little) {
    std::string out;
    auto unit = [&](size_t i) -> uint32_t {
        return little ? (b[i] | (b[i + 1] << 8)) : ((b[i] << 8) | b[i + 1]);
    };
    // An odd last byte is dropped, since a unit needs two.
    for (size_t i = start; i + 1 < b.size(); i += 2) {
        uint32_t u = unit(i);
        // Each half of a pair carries 10 bits: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200
        // = 0x1F600. An unpaired half goes to AppendUtf8 as it is and becomes U+FFFD.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < b.size()) {
            const uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        AppendUtf8(out, u);
    }
    return out;
}

}  // namespace

std::string DecodeText(const std::vector<uint8_t>& b) {
    const size_t n = b.size();
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return std::string(b.begin() + 3, b.end());
    // Must come before the UTF-16 test, because the UTF-32 LE mark starts with the same two bytes,
    // FF FE.
    if (n >= 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) {
        std::string out;
        for (size_t i = 4; i + 3 < n; i += 4)
            AppendUtf8(out, b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (static_cast<uint32_t>(b[i + 3]) << 24));
        return out;
    }
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) return DecodeUtf16(b, 2, true);
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) return DecodeUtf16(b, 2, false);
    return std::string(b.begin(), b.end());
}

TextReader::TextReader(std::unique_ptr<Stream> stream) : m_stream(std::move(stream)) {}

void TextReader::Load() {
    if (m_loaded) return;
    std::vector<uint8_t> bytes;
    uint8_t chunk[16384];
    for (;;) {
        const int64_t n = m_stream->Read(chunk, 0, sizeof chunk);
        if (n <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    m_stream->Dispose();
    m_text = DecodeText(bytes);
    m_loaded = true;
}

std::string TextReader::ReadToEnd() {
    Load();
    std::string rest = m_text.substr(m_pos);
    m_pos = m_text.size();
    return rest;
}

std::optional<std::string> TextReader::ReadLine() {
    Load();
    // Text that ends in a terminator yields no extra empty line: "a\n" gives "a" and then nothing.
    if (m_pos >= m_text.size()) return std::nullopt;
    const size_t end = m_text.find_first_of("\r\n", m_pos);
    if (end == std::string::npos) {
        std::string line = m_text.substr(m_pos);
        m_pos = m_text.size();
        return line;
    }
    std::string line = m_text.substr(m_pos, end - m_pos);
    m_pos = end + 1;
    // Skips the second half of a \r\n pair, which would otherwise read as an empty line.
    if (m_text[end] == '\r' && m_pos < m_text.size() && m_text[m_pos] == '\n') ++m_pos;
    return line;
}

// Splits by the same rules as ReadLine: "a\r\n\nb" gives "a", "" and "b", and empty text gives no
// lines.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
        if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    }
    return lines;
}

}  // namespace Engine
