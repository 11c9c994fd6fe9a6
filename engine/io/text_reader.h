#pragma once
// Text decoding over a stream: the encoding comes from a byte-order mark (UTF-8, UTF-16 LE/BE,
// UTF-32 LE), UTF-8 otherwise; text is handed out as UTF-8.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/stream.h"

namespace Engine {

// Decodes a whole byte buffer to UTF-8 text, dropping a byte-order mark.
std::string DecodeText(const std::vector<uint8_t>& bytes);

class TextReader {
public:
    explicit TextReader(std::unique_ptr<Stream> stream);
    std::string ReadToEnd();
    // The next line without its terminator (\n, \r\n or \r); none at the end.
    std::optional<std::string> ReadLine();

private:
    void Load();
    std::unique_ptr<Stream> m_stream;
    std::string m_text;
    size_t m_pos = 0;
    bool m_loaded = false;
};

std::vector<std::string> SplitLines(const std::string& text);

}  // namespace Engine
