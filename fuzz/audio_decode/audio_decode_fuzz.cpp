// The WAV and Ogg Vorbis decoders on any bytes: a clip or a clean FormatError /
// NotSupportedError, never a crash, a hang or an unbounded allocation.
#include <cstddef>
#include <cstdint>

#include "engine/audio/audio_data.h"
#include "engine/core/errors.h"

// libvorbisfile 1.3.7 keeps a few bytes when it refuses some damaged stream headers: the
// library's, not the decoder's, and a few bytes per damaged file.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        auto clip = Engine::DecodeAudio("fuzz", std::span<const uint8_t>(data, size));
        if (clip->frames * clip->channels != static_cast<int64_t>(clip->samples.size())) __builtin_trap();
    } catch (const Engine::Exception&) {
    }
    return 0;
}
