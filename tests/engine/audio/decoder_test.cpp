// Decoding: files made by sox in every encoding the engine takes, damaged and foreign ones, and
// clips from bundles (decoded on the worker by an asynchronous load).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/audio/audio_clip.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/bundle/bundle_writer.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/threads.h"
#include "tests/engine/audio/audio_fixture.h"

using namespace Engine;
using VelmoraTest::Sox;

namespace {

// One row of the table below. channels and frames describe the file sox writes, not the decoded
// data: frames counts samples per channel, so 0.1 s at 22050 Hz gives 2205 for stereo as well.
struct Encoding {
    const char* file;
    const char* format;  // sox output options
    int channels, rate;
    int64_t frames;
};

// Header values are compared with the row exactly, the sound itself only by its peak, because
// lossy Vorbis does not give back the same samples.
TEST(AudioDecoding, ReadsEveryEncodingSoxWrites) {
    VelmoraTest::TempDir dir;
    const Encoding cases[] = {
        {"u8.wav", "-r 8000 -c 1 -b 8 -e unsigned-integer", 1, 8000, 800},
        {"s16.wav", "-r 22050 -c 2 -b 16", 2, 22050, 2205},
        {"s24.wav", "-r 44100 -c 1 -b 24", 1, 44100, 4410},
        {"s32.wav", "-r 48000 -c 2 -b 32", 2, 48000, 4800},
        {"f32.wav", "-r 48000 -c 1 -b 32 -e floating-point", 1, 48000, 4800},
        {"f64.wav", "-r 16000 -c 2 -b 64 -e floating-point", 2, 16000, 1600},
        {"six.wav", "-r 48000 -c 6 -b 16", 6, 48000, 4800},
        {"mono.ogg", "-r 44100 -c 1", 1, 44100, 4410},
        {"stereo.ogg", "-r 48000 -c 2", 2, 48000, 4800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir / c.file;
        // A 0.1 s sine at half scale.
        Sox(std::string("-n ") + c.format + " " + path + " synth 0.1 sine 440 vol 0.5");
        const auto bytes = VelmoraTest::ReadBytes(path);
        auto clip = AudioClip::Create(c.file, bytes);
        EXPECT_EQ(clip->GetName(), c.file);
        EXPECT_EQ(clip->Channels(), c.channels);
        EXPECT_EQ(clip->Frequency(), c.rate);
        EXPECT_EQ(clip->Samples(), c.frames);
        // One frame lasts at most 0.000125 s here (at 8000 Hz), so even there a length that is off
        // by one frame fails.
        EXPECT_NEAR(clip->Length(), 0.1f, 1e-4f);
        const auto& data = *clip->Data();
        // The clip goes on reporting the file's six channels while its data holds two; mono stays
        // mono.
        EXPECT_EQ(data.channels, c.channels == 1 ? 1 : 2);
        int peak = 0;
        // Taken as an int because the magnitude of -32768 does not fit in int16_t.
        for (int16_t s : data.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
        // An 8-bit step is 1/128, about 0.008, and Vorbis adds its own error, hence the margin of
        // 0.02.
        EXPECT_NEAR(peak / 32768.0, 0.5, 0.02);  // channels fold into two at the same level
    }
}

// A refusal has to get three things right: the error's type, the asset's name at the front and the
// reason in the text.
TEST(AudioDecoding, DamagedAndForeignDataIsRefusedNamingTheAsset) {
    VelmoraTest::TempDir dir;
    // The / binds tighter than +, so the path is joined before the command string is put together.
    Sox("-n -r 8000 -c 1 -b 16 " + dir / "ok.wav" + " synth 0.1 sine 440");
    Sox("-n -r 8000 -c 1 -e ima-adpcm " + dir / "adpcm.wav" + " synth 0.1 sine 440");
    Sox("-n -r 8000 -c 1 " + dir / "ok.ogg" + " synth 0.1 sine 440");
    const auto wav = VelmoraTest::ReadBytes(dir / "ok.wav");
    const auto ogg = VelmoraTest::ReadBytes(dir / "ok.ogg");
    // Takes its bytes by value, so wav and ogg stay whole for the other rows.
    auto cut = [](std::vector<uint8_t> b, size_t n) {
        b.resize(n);
        return b;
    };
    // Changes up to 64 bytes from at, stopping at the end of shorter data. XOR with a nonzero
    // value alters each byte it touches.
    auto flip = [](std::vector<uint8_t> b, size_t at) {
        for (size_t i = at; i < b.size() && i < at + 64; ++i) b[i] ^= 0x5A;
        return b;
    };
    // unsupported chooses between the two expected error types: a known format that is not taken,
    // or data that is malformed. reason only has to occur somewhere in the message.
    struct Bad {
        const char* what;
        std::vector<uint8_t> bytes;
        bool unsupported;
        const char* reason;
    };
    // The truncated WAV keeps a header that still promises all 800 samples, and 12 bytes end just
    // before the first chunk. The mp3 row is no more than the start of an ID3 tag, so it must be
    // recognized from its first bytes.
    const std::vector<Bad> cases = {
        {"garbage", std::vector<uint8_t>(100, 7), false, "not a WAV or Ogg Vorbis file"},
        {"truncated wav", cut(wav, wav.size() - 10), false, "runs past the end"},
        {"wav header only", cut(wav, 12), false, "no format chunk"},
        {"adpcm", VelmoraTest::ReadBytes(dir / "adpcm.wav"), true, "WAV encoding 17 is not supported"},
        {"mp3", {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0}, true, "MPEG audio is not supported"},
        {"ogg header only", cut(ogg, 60), false, "Ogg Vorbis"},
        {"ogg damaged", flip(ogg, 200), false, "Ogg Vorbis"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            AudioClip::Create("asset sfx/boom", c.bytes);
            // Reached only if Create returns. The failure is not fatal, so the remaining rows
            // still run.
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.TypeName(), c.unsupported ? "NotSupportedError" : "FormatError");
            // Searching backwards from position 0 can match only at the very start, which makes
            // this a prefix test.
            EXPECT_EQ(std::string(e.what()).rfind("asset sfx/boom: ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    // A type hint that the bytes contradict.
    EXPECT_THROW(AudioClip::Create("x", wav, AudioType::OggVorbis), FormatError);
    // The right hint changes nothing: 0.1 s at 8000 Hz is 800 samples.
    EXPECT_EQ(AudioClip::Create("x", wav, AudioType::Wav)->Samples(), 800);
}

TEST(AudioDecoding, BundlesDecodeOnTheWorkerAndADamagedClipOnlyFailsItself) {
    VelmoraTest::TempDir dir;
    Runtime::Reset();
    Sox("-n -r 8000 -c 1 -b 16 " + dir / "click.wav" + " synth 0.05 sine 880");
    Sox("-n -r 44100 -c 2 " + dir / "theme.ogg" + " synth 0.5 sine 220");
    BundleWriter w;
    w.Add("click", AudioClip::kTypeTag, VelmoraTest::ReadBytes(dir / "click.wav"), false);
    w.Add("theme", AudioClip::kTypeTag, VelmoraTest::ReadBytes(dir / "theme.ogg"));
    // Sixty-four equal bytes carry neither a WAV nor an Ogg signature, so this entry fails in the
    // decoder while the bundle itself is well formed.
    w.Add("broken", AudioClip::kTypeTag, std::vector<uint8_t>(64, 1));
    VelmoraTest::WriteBytes(dir / "audio.abws", w.Build());
    auto bundle = AssetBundle::LoadFromFile(dir / "audio.abws");
    ASSERT_TRUE(bundle);

    std::vector<std::string> errors;
    const int token = Debug::AddLogListener([&](const std::string& m, const std::string&, LogType t) {
        if (t == LogType::Error) errors.push_back(m);
    });
    auto request = bundle->LoadAllAssetsAsync(AudioClip::kTypeTag);
    // Frames of the simulated clock go by faster than the worker decodes: bound the wait in real time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!request->IsDone() && std::chrono::steady_clock::now() < deadline) {
        Runtime::Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The loop also ends at the deadline, so this tells a finished load from a timeout.
    ASSERT_TRUE(request->IsDone());
    Debug::RemoveLogListener(token);
    // The broken entry is left out of the result rather than kept as a null.
    ASSERT_EQ(request->GetAllAssets().size(), 2u);
    auto theme = bundle->LoadAsset<AudioClip>("theme");
    ASSERT_TRUE(theme && theme->Data());
    EXPECT_EQ(theme->Samples(), 22050);
    EXPECT_EQ(theme->Channels(), 2);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Failed to load asset broken from bundle audio: asset broken: not a WAV or Ogg Vorbis file"),
              std::string::npos)
        << errors[0];
    // theme is still held here, so the clip can be asked for its data after the unload; only the
    // data is gone.
    bundle->Unload(true);
    EXPECT_FALSE(theme->Data());  // released with the bundle
    Runtime::Reset();
}

}  // namespace
