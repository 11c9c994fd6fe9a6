/*
 * Writes each entry as a local header directly followed by its uncompressed bytes, and an index of
 * the entries at the end. Add sends header and data through Put, which advances m_offset, and
 * keeps name, CRC, size and header position in m_entries. Finish turns that list into the central
 * directory and the end records. Recorded positions come from m_offset, so output must go through
 * Put. Call Finish once, after the last Add: nothing else writes the directory or reports failed
 * writes.
 */
#include "tools/pack/zip_writer.h"

#include <array>

#include "engine/core/errors.h"

namespace VelmoraPack {
namespace {

// 1980-01-01 00:00:00 in DOS form: the earliest time a ZIP can hold.
constexpr uint16_t kDosTime = 0;
// Years since 1980 start at bit 9, the month at bit 5, the day at bit 0. Month and day count from
// 1, so the value is 33, not 0.
constexpr uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;

// Appends integers low byte first: u16(0x0201) adds 01 02. Higher bits are dropped silently, so
// callers must swap in the ZIP64 marker before a value outgrows its slot.
struct Bytes {
    std::vector<uint8_t> v;
    Bytes& u16(uint64_t x) {
        v.push_back(static_cast<uint8_t>(x));
        v.push_back(static_cast<uint8_t>(x >> 8));
        return *this;
    }
    Bytes& u32(uint64_t x) { return u16(x & 0xFFFF).u16((x >> 16) & 0xFFFF); }
    Bytes& u64(uint64_t x) { return u32(x & 0xFFFFFFFF).u32(x >> 32); }
    Bytes& text(const std::string& s) {
        v.insert(v.end(), s.begin(), s.end());
        return *this;
    }
};

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t size) {
    // Built once, on the first call. Each slot holds the result of eight bit steps for one byte
    // value, so the loop below needs one lookup per byte.
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

ZipWriter::ZipWriter(const std::string& path) : m_out(path, std::ios::binary | std::ios::trunc), m_path(path) {
    if (!m_out) throw Engine::IOError("Cannot write '" + path + "'");
}

void ZipWriter::Put(const std::vector<uint8_t>& bytes) {
    m_out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    m_offset += bytes.size();
}

void ZipWriter::Add(const std::string& name, const std::vector<uint8_t>& data) {
    if (name.empty() || name.size() > 0xFFFF) throw Engine::ArgumentError("invalid entry name '" + name + "'");
    const uint32_t crc = Crc32(data.data(), data.size());
    // 0xFFFFFFFF in a 32-bit slot means "look in the ZIP64 field", so a size of exactly that value
    // must already count as wide.
    const bool wide = data.size() >= 0xFFFFFFFFull || m_offset >= 0xFFFFFFFFull;
    // Pad the extra field so the data starts on a 4-byte boundary.
    const uint64_t fixed = 30 + name.size() + (wide ? 20 : 0);
    // At offset 0 a five-letter name gives fixed = 35, so pad = 1 and the data starts at 36. The
    // outer % 4 turns a pad of 4 into 0 when already aligned.
    const size_t pad = static_cast<size_t>((4 - (m_offset + fixed) % 4) % 4);
    Bytes h;
    h.u32(0x04034b50).u16(wide ? 45 : 20).u16(0x0800).u16(0).u16(kDosTime).u16(kDosDate).u32(crc);
    h.u32(wide ? 0xFFFFFFFF : data.size()).u32(wide ? 0xFFFFFFFF : data.size());
    h.u16(name.size()).u16((wide ? 20 : 0) + pad).text(name);
    // Tag, length and two sizes make the 20 bytes counted in fixed. Both sizes are equal because
    // the entry is stored uncompressed.
    if (wide) h.u16(0x0001).u16(16).u64(data.size()).u64(data.size());
    h.v.insert(h.v.end(), pad, 0);
    // Must come before Put, while m_offset is still the position of this header.
    m_entries.push_back({name, crc, data.size(), m_offset});
    Put(h.v);
    Put(data);
}

void ZipWriter::Finish() {
    const uint64_t centralOffset = m_offset;
    for (const auto& e : m_entries) {
        const bool wideSize = e.size >= 0xFFFFFFFFull, wideOffset = e.offset >= 0xFFFFFFFFull;
        Bytes extra;
        if (wideSize || wideOffset) {
            Bytes fields;
            // Only values whose 32-bit slot holds the marker appear here, sizes before offset. A
            // large offset alone gives 8 bytes of fields and 12 of extra.
            if (wideSize) fields.u64(e.size).u64(e.size);
            if (wideOffset) fields.u64(e.offset);
            extra.u16(0x0001).u16(fields.v.size());
            extra.v.insert(extra.v.end(), fields.v.begin(), fields.v.end());
        }
        Bytes c;
        c.u32(0x02014b50).u16(0x0300 | 45).u16(extra.v.empty() ? 20 : 45).u16(0x0800).u16(0).u16(kDosTime).u16(kDosDate);
        c.u32(e.crc).u32(wideSize ? 0xFFFFFFFF : e.size).u32(wideSize ? 0xFFFFFFFF : e.size);
        // The upper half of the attributes holds the Unix mode, a regular file with rw-r--r--; the
        // 0x0300 above marks them as Unix.
        c.u16(e.name.size()).u16(extra.v.size()).u16(0).u16(0).u16(0).u32(0100644u << 16);
        c.u32(wideOffset ? 0xFFFFFFFF : e.offset).text(e.name);
        c.v.insert(c.v.end(), extra.v.begin(), extra.v.end());
        Put(c.v);
    }
    const uint64_t centralSize = m_offset - centralOffset;
    const uint64_t count = m_entries.size();
    const bool wide = count >= 0xFFFF || centralOffset >= 0xFFFFFFFFull || centralSize >= 0xFFFFFFFFull;
    Bytes end;
    if (wide) {
        // Nothing of end is written yet, so m_offset is where the ZIP64 end record will start; the
        // locator after it needs that position.
        const uint64_t zip64At = m_offset;
        end.u32(0x06064b50).u64(44).u16(45).u16(45).u32(0).u32(0).u64(count).u64(count).u64(centralSize).u64(centralOffset);
        end.u32(0x07064b50).u32(0).u64(zip64At).u32(1);
    }
    end.u32(0x06054b50).u16(0).u16(0).u16(wide ? 0xFFFF : count).u16(wide ? 0xFFFF : count);
    end.u32(wide ? 0xFFFFFFFF : centralSize).u32(wide ? 0xFFFFFFFF : centralOffset).u16(0);
    Put(end.v);
    m_out.close();
    // Stream errors stick, so this one test after the closing flush also covers the writes made by
    // Add.
    if (!m_out) throw Engine::IOError("Cannot write '" + m_path + "'");
}

}  // namespace VelmoraPack
