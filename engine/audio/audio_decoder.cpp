// WAV by hand, Ogg Vorbis through libvorbisfile reading from memory.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/audio_data.h"
#include "engine/core/errors.h"

namespace Engine {
namespace {

// Limits shared by both decoders: a header that goes beyond them is treated as damaged.
constexpr int kMaxChannels = 32;
constexpr int kMaxFrequency = 384000;

bool StartsWith(std::span<const uint8_t> b, size_t at, const char* tag) {
    const size_t n = std::strlen(tag);
    return b.size() >= at + n && std::memcmp(b.data() + at, tag, n) == 0;
}

// WAVE is looked for at byte 8 because the RIFF size fills bytes 4 to 7. MPEG data without an ID3
// tag is told by its frame sync, eleven set bits: 0xFF 0xFB matches, as 0xFB & 0xE0 is 0xE0.
AudioType Sniff(std::span<const uint8_t> b) {
    if (StartsWith(b, 0, "RIFF") && StartsWith(b, 8, "WAVE")) return AudioType::Wav;
    if (StartsWith(b, 0, "OggS")) return AudioType::OggVorbis;
    if (StartsWith(b, 0, "ID3") || (b.size() >= 2 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0)) return AudioType::Mpeg;
    return AudioType::Unknown;
}

const char* TypeText(AudioType t) {
    switch (t) {
        case AudioType::Wav: return "WAV";
        case AudioType::OggVorbis: return "Ogg Vorbis";
        case AudioType::Mpeg: return "MPEG";
        default: return "unknown";
    }
}

int16_t ToInt16(float v) {
    // The clamp comes before the cast because a float outside the range of int16_t has no defined
    // conversion. Scaling by 32767 keeps both ends symmetric: 1.0 gives 32767 and -1.0 gives
    // -32767.
    const float scaled = std::nearbyint(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
    return static_cast<int16_t>(scaled);
}

// Collects frames of any channel count as mono or stereo 16-bit.
class Sink {
public:
    Sink(const std::string& name, int channels) : m_name(name), m_in(channels) {
        m_data = std::make_shared<AudioData>();
        m_data->sourceChannels = channels;
        m_data->channels = channels == 1 ? 1 : 2;
    }
    void Reserve(int64_t frames) {
        // Only saves reallocations. A zero or negative count, such as an error code from
        // ov_pcm_total, is skipped, and a large one is capped at the limit that Frame enforces.
        if (frames > 0) m_data->samples.reserve(static_cast<size_t>(std::min(frames * m_data->channels, kMaxAudioSamples)));
    }
    // One frame; sample(c) gives channel c in -1..1.
    template <typename F>
    void Frame(F&& sample) {
        // Tested before any sample of the frame is stored, so the buffer grows by whole frames and
        // Finish can divide its size by the channel count without a remainder.
        if (static_cast<int64_t>(m_data->samples.size()) + m_data->channels > kMaxAudioSamples)
            throw NotSupportedError(m_name + ": longer than the longest clip the engine decodes");
        if (m_in <= 2) {
            for (int c = 0; c < m_in; ++c) m_data->samples.push_back(ToInt16(sample(c)));
            return;
        }
        // Even channels to the left, odd ones to the right.
        float left = 0, right = 0;
        for (int c = 0; c < m_in; ++c) (c % 2 ? right : left) += sample(c);
        // Each side is averaged over the channels it received, so folding does not raise the level
        // above the input range. With 5 channels half is 2.5: left sums channels 0, 2 and 4 and
        // divides by 3, right sums 1 and 3 and divides by 2.
        const float half = static_cast<float>(m_in) / 2;
        m_data->samples.push_back(ToInt16(left / std::ceil(half)));
        m_data->samples.push_back(ToInt16(right / std::floor(half)));
    }
    std::shared_ptr<const AudioData> Finish(int frequency) {
        m_data->frequency = frequency;
        m_data->frames = static_cast<int64_t>(m_data->samples.size()) / m_data->channels;
        if (m_data->frames == 0) throw FormatError(m_name + ": the file holds no audio samples");
        m_data->samples.shrink_to_fit();
        return m_data;
    }

private:
    // A reference, so the caller's string has to outlive the sink.
    const std::string& m_name;
    int m_in;
    std::shared_ptr<AudioData> m_data;
};

uint32_t U16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Walks the chunks after the 12-byte RIFF header. The first data chunk is decoded at once and ends
// the walk; unknown chunks are stepped over. The data branch reads the format fields again without
// testing them, because a format chunk that fails a check has already thrown.
std::shared_ptr<const AudioData> DecodeWav(const std::string& name, std::span<const uint8_t> b) {
    const uint8_t* fmt = nullptr;
    size_t pos = 12;
    while (pos + 8 <= b.size()) {
        const uint8_t* chunk = b.data() + pos;
        const uint64_t size = U32(chunk + 4);
        const size_t body = pos + 8;
        if (size > b.size() - body) throw FormatError(name + ": a WAV chunk runs past the end of the file");
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16) throw FormatError(name + ": the WAV format chunk is too short");
            fmt = b.data() + body;
            uint32_t tag = U16(fmt);
            if (tag == 0xFFFE) {  // extensible: the real tag opens the sub-format
                if (size < 40) throw FormatError(name + ": the WAV format chunk is too short");
                tag = U16(fmt + 24);
            }
            const int channels = static_cast<int>(U16(fmt + 2));
            const uint32_t rate = U32(fmt + 4);
            const uint32_t align = U16(fmt + 12), bits = U16(fmt + 14);
            if (tag != 1 && tag != 3)
                throw NotSupportedError(name + ": WAV encoding " + std::to_string(tag) + " is not supported (PCM or float samples only)");
            if (channels < 1 || channels > kMaxChannels) throw FormatError(name + ": " + std::to_string(channels) + " channels");
            if (rate < 1 || rate > kMaxFrequency) throw FormatError(name + ": sample rate " + std::to_string(rate));
            const bool pcmBits = tag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            const bool floatBits = tag == 3 && (bits == 32 || bits == 64);
            if (!pcmBits && !floatBits) throw NotSupportedError(name + ": " + std::to_string(bits) + "-bit WAV samples are not supported");
            // The data branch steps by channels * bits / 8, so the declared block size must agree
            // with it: 2 channels of 16 bits need 4.
            if (align != static_cast<uint32_t>(channels) * bits / 8) throw FormatError(name + ": the WAV block size does not fit the format");
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!fmt) throw FormatError(name + ": the WAV data comes before its format");
            const bool isFloat = U16(fmt) == 3 || (U16(fmt) == 0xFFFE && U16(fmt + 24) == 3);
            const int channels = static_cast<int>(U16(fmt + 2));
            const uint32_t bytesPer = U16(fmt + 14) / 8;
            const uint8_t* data = b.data() + body;
            // A partial frame at the end is dropped: 10 bytes of 16-bit stereo make 2 frames of 4
            // bytes.
            const int64_t frames = static_cast<int64_t>(size / (bytesPer * static_cast<uint32_t>(channels)));
            Sink sink(name, channels);
            sink.Reserve(frames);
            for (int64_t f = 0; f < frames; ++f) {
                const uint8_t* frame = data + static_cast<size_t>(f) * bytesPer * static_cast<size_t>(channels);
                sink.Frame([&](int c) -> float {
                    const uint8_t* s = frame + static_cast<size_t>(c) * bytesPer;
                    switch (bytesPer) {
                        case 1: return (static_cast<float>(s[0]) - 128.0f) / 128.0f;
                        case 2: return static_cast<float>(static_cast<int16_t>(U16(s))) / 32768.0f;
                        // Reading from one byte earlier puts the three sample bytes at the top of
                        // the word, sign included, and the mask clears the borrowed byte. Bytes 00
                        // 00 40 become 0x40000000, which is 0.5. For the first sample the borrowed
                        // byte is the last one of the chunk header, so the read stays inside the
                        // file.
                        case 3: return static_cast<float>(static_cast<int32_t>(U32(s - 1) & 0xFFFFFF00u)) / 2147483648.0f;
                        case 4: {
                            if (!isFloat) return static_cast<float>(static_cast<int32_t>(U32(s))) / 2147483648.0f;
                            float v;
                            std::memcpy(&v, s, 4);
                            // NaN would pass through the clamp in ToInt16 and reach an undefined
                            // cast, so it becomes silence, as do infinities.
                            return std::isfinite(v) ? v : 0.0f;
                        }
                        default: {
                            double v;
                            std::memcpy(&v, s, 8);
                            return std::isfinite(v) ? static_cast<float>(v) : 0.0f;
                        }
                    }
                });
            }
            return sink.Finish(static_cast<int>(U32(fmt + 4)));
        }
        // Chunks are padded to an even length and size leaves out the pad byte: a 5-byte chunk
        // body moves pos on by 6.
        pos = body + static_cast<size_t>(size) + (size & 1);
    }
    throw FormatError(name + (fmt ? ": the WAV file has no data chunk" : ": the WAV file has no format chunk"));
}

// A read position over bytes the caller owns. The callbacks keep it between 0 and the byte count,
// which the subtraction in MemoryRead relies on.
struct Memory {
    std::span<const uint8_t> bytes;
    size_t at = 0;
};

size_t MemoryRead(void* out, size_t size, size_t count, void* source) {
    auto* m = static_cast<Memory*>(source);
    if (size == 0) return 0;
    const size_t n = std::min(count, (m->bytes.size() - m->at) / size);
    std::memcpy(out, m->bytes.data() + m->at, n * size);
    m->at += n * size;
    return n;
}

int MemorySeek(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<Memory*>(source);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(m->at) : static_cast<int64_t>(m->bytes.size());
    const int64_t to = base + offset;
    if (to < 0 || to > static_cast<int64_t>(m->bytes.size())) return -1;
    m->at = static_cast<size_t>(to);
    return 0;
}

long MemoryTell(void* source) { return static_cast<long>(static_cast<Memory*>(source)->at); }

std::shared_ptr<const AudioData> DecodeVorbis(const std::string& name, std::span<const uint8_t> b) {
    Memory memory{b};
    OggVorbis_File file;
    const ov_callbacks callbacks{MemoryRead, MemorySeek, nullptr, MemoryTell};
    if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0) throw FormatError(name + ": not a readable Ogg Vorbis stream");
    // Declared only after a successful open, it frees the decoder's state on return and on every
    // throw below, including those from the sink.
    struct Closer {
        OggVorbis_File* f;
        ~Closer() { ov_clear(f); }
    } closer{&file};
    const vorbis_info* info = ov_info(&file, -1);
    if (!info || info->channels < 1 || info->channels > kMaxChannels || info->rate < 1 || info->rate > kMaxFrequency)
        throw FormatError(name + ": the Ogg Vorbis header is damaged");
    const int channels = info->channels;
    const long rate = info->rate;
    Sink sink(name, channels);
    sink.Reserve(ov_pcm_total(&file, -1));
    int holes = 0;
    for (;;) {
        float** pcm = nullptr;
        int section = 0;
        // pcm points to the decoder's own buffers, one array per channel, which the next read may
        // overwrite, so each block goes to the sink before the loop comes round.
        const long n = ov_read_float(&file, &pcm, 4096, &section);
        if (n == 0) break;
        if (n == OV_HOLE) {
            // A gap in the pages: the stream goes on after it, up to a point.
            if (++holes > 64) throw FormatError(name + ": the Ogg Vorbis stream is damaged");
            continue;
        }
        if (n < 0) throw FormatError(name + ": the Ogg Vorbis stream is damaged");
        // The sink is set up for one channel count and one rate, and a chained stream may change
        // both at a link. Links in the same format are joined into one clip.
        const vorbis_info* now = ov_info(&file, section);
        if (!now || now->channels != channels || now->rate != rate)
            throw NotSupportedError(name + ": chained Ogg streams of different formats are not supported");
        for (long i = 0; i < n; ++i) sink.Frame([&](int c) { return pcm[c][i]; });
    }
    return sink.Finish(static_cast<int>(rate));
}

}  // namespace

std::shared_ptr<const AudioData> DecodeAudio(const std::string& name, std::span<const uint8_t> bytes, AudioType type) {
    const AudioType found = Sniff(bytes);
    // Tested first, so a request for Mpeg is refused whatever the bytes are. After this the bytes
    // decide the decoder, and a given type only has to agree with them.
    if (type == AudioType::Mpeg || found == AudioType::Mpeg)
        throw NotSupportedError(name + ": MPEG audio is not supported; use Ogg Vorbis or WAV");
    if (found == AudioType::Unknown) throw FormatError(name + ": not a WAV or Ogg Vorbis file");
    if (type != AudioType::Unknown && type != found)
        throw FormatError(name + ": expected " + TypeText(type) + " data, found " + TypeText(found));
    return found == AudioType::Wav ? DecodeWav(name, bytes) : DecodeVorbis(name, bytes);
}

}  // namespace Engine
