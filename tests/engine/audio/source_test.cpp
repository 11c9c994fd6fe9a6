// Sources on the silent device, frame by frame: time runs exactly with the clock, levels and
// ramps as rendered, voice stealing by priority, mixer groups and their parameters.
#include "engine/audio/audio_lua.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/lua/lua.h"
#include "tests/engine/audio/audio_fixture.h"

using namespace Engine;

namespace {

using AudioSources = VelmoraTest::AudioTest;
// For output levels. Rounding a clip's value to 16 bits costs far less, about 0.00002.
constexpr float kTolerance = 1e-3f;
// The length of one step in seconds, the float counterpart of kStep; it is not one second.
constexpr float kSecond = 1.0f / 60;

TEST_F(AudioSources, TimeRunsWithTheClockFrameByFrame) {
    // The clip's rate differs from the output's 48000 on purpose: a step renders 800 output frames
    // but moves 735 frames through the clip.
    auto clip = VelmoraTest::ConstantClip("tone", 0.5f, 44100, 44100);  // one second
    AudioSource* s = NewSource(clip);
    s->Play();
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_EQ(s->GetTime(), 0.0f);
    for (int frame = 1; frame <= 30; ++frame) {
        Runtime::Step();
        // The bound is one clip frame and does not grow with the frame number, so a rounding error
        // that adds up over the steps fails.
        ASSERT_NEAR(s->GetTime(), frame * kSecond, 1.0f / 44100) << "frame " << frame;
    }
    s->Pause();
    const float paused = s->GetTime();
    Runtime::RunFrames(10);
    EXPECT_EQ(s->GetTime(), paused);
    EXPECT_FALSE(s->IsPlaying());
    s->UnPause();
    Runtime::RunFrames(6);
    EXPECT_NEAR(s->GetTime(), paused + 6 * kSecond, 1.0f / 44100);

    // At double pitch three steps cover six steps' worth of clip. The clip does not loop and lasts
    // 60 steps; by the end of the time scale check 30 + 6 + 6 + 6 = 48 are used, so it cannot run
    // out midway.
    s->SetPitch(2.0f);
    const float before = s->GetTime();
    Runtime::RunFrames(3);
    EXPECT_NEAR(s->GetTime(), before + 6 * kSecond, 2.0f / 44100);
    // Unscaled: a paused game clock does not stop the sound.
    Time::SetTimeScale(0);
    Runtime::RunFrames(3);
    EXPECT_NEAR(s->GetTime(), before + 12 * kSecond, 2.0f / 44100);
    Time::SetTimeScale(1);

    // A seek is readable at once, before any step. The pitch is still 2, so the next step adds two
    // steps' worth.
    s->SetTime(0.25f);
    EXPECT_FLOAT_EQ(s->GetTime(), 0.25f);
    Runtime::Step();
    EXPECT_NEAR(s->GetTime(), 0.25f + 2 * kSecond, 2.0f / 44100);
    // Unlike Pause, Stop goes back to the beginning.
    s->Stop();
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(s->GetTime(), 0.0f);
}

TEST_F(AudioSources, AClipThatDoesNotLoopEndsInTheFrameItRunsOutAndALoopWraps) {
    auto clip = VelmoraTest::ConstantClip("blip", 0.5f, 4000);  // 5 frames' worth of output
    AudioSource* once = NewSource(clip, "once");
    AudioSource* looped = NewSource(clip, "looped");
    looped->SetLoop(true);
    // Both sources sound together at 0.5 each, so the output is their sum, and the end of the
    // first shows as a drop of 0.5 at frame 4000.
    once->Play();
    looped->Play();
    // Four blocks are 3200 of the 4000 frames, so 800 are left for the fifth.
    Runtime::RunFrames(4);
    EXPECT_TRUE(once->IsPlaying());
    Runtime::Step();  // the 5th block plays the last of it
    EXPECT_FALSE(once->IsPlaying());
    EXPECT_EQ(once->GetTime(), 0.0f);
    EXPECT_TRUE(looped->IsPlaying());
    Runtime::RunFrames(2);  // 7 blocks = 5600 frames: 1600 into the second round
    EXPECT_NEAR(looped->GetTime(), 1600.0f / 48000, 1e-5f);
    // The output holds the once-clip for exactly 4000 frames.
    EXPECT_NEAR(Left(3999) - Left(4001), 0.5f, kTolerance);
}

// Output is read by absolute frame since the capture began, and each step adds 800. A step added
// or removed here shifts the index of every later check.
TEST_F(AudioSources, LevelsRampWithoutClicksAndFollowVolumeMuteAndGroups) {
    auto clip = VelmoraTest::ConstantClip("dc", 0.5f, 48000);
    AudioSource* s = NewSource(clip);
    s->SetLoop(true);
    s->SetVolume(0.8f);
    s->Play();
    Runtime::Step();
    // Start: from silence to 0.4 over 128 frames, then steady.
    EXPECT_NEAR(Left(0), 0.0f, kTolerance);
    // Halfway up the ramp: 0.4 * 64 / 128 = 0.2.
    EXPECT_NEAR(Left(64), 0.2f, 0.01f);
    EXPECT_NEAR(Left(200), 0.4f, kTolerance);
    float largestStep = 0;
    // The ramp moves about 0.003 per frame (0.4 / 128), while an unramped start would jump by 0.4.
    for (size_t i = 1; i < FramesOut(); ++i) largestStep = std::max(largestStep, std::fabs(Left(i) - Left(i - 1)));
    EXPECT_LT(largestStep, 0.01f);

    s->SetVolume(0.2f);
    Runtime::Step();
    // The last frame of the second block, long after the ramp: 0.5 * 0.2 = 0.1.
    EXPECT_NEAR(Left(2 * kFramesPerStep - 1), 0.1f, kTolerance);
    s->SetMute(true);
    Runtime::Step();
    // Begins 200 frames into the block to leave out the 128-frame ramp down. A muted source goes
    // on playing.
    EXPECT_NEAR(PeakOf(2 * kFramesPerStep + 200, 3 * kFramesPerStep), 0.0f, kTolerance);
    EXPECT_TRUE(s->IsPlaying());
    s->SetMute(false);

    // -6.0206 dB is a gain of one half. Music has no volume of its own, so it adds 0 dB until its
    // parameter is set, and what it plays also passes through Master.
    auto mixer = AudioMixer::FromJson("Game", R"({"groups": [{"name": "Master", "volume": -6.0206},
        {"name": "Music", "parent": "Master"}], "parameters": [{"name": "MusicVolume", "group": "Music"}]})");
    s->SetOutputAudioMixerGroup(mixer->FindGroup("Master/Music"));
    s->SetVolume(1.0f);
    Runtime::Step();
    EXPECT_NEAR(Left(4 * kFramesPerStep - 1), 0.25f, kTolerance);  // 0.5 * master's half
    // The Part's mapping: a 0..1 volume is written as v * 100 - 80 dB.
    EXPECT_TRUE(mixer->SetFloat("MusicVolume", 0.5f * 100 - 80));
    EXPECT_FLOAT_EQ(*mixer->GetFloat("MusicVolume"), -30.0f);
    Runtime::Step();
    // The gains multiply: Music's -30 dB is about 0.0316, and 0.25 * 0.0316 is about 0.0079.
    EXPECT_NEAR(Left(5 * kFramesPerStep - 1), 0.25f * std::pow(10.0f, -30.0f / 20), kTolerance);
    EXPECT_TRUE(mixer->SetFloat("MusicVolume", -80));
    Runtime::Step();
    // By the formula -80 dB would leave a gain of 0.0001; the exact zero shows that this level
    // counts as silence.
    EXPECT_EQ(Left(6 * kFramesPerStep - 1), 0.0f);
    EXPECT_FALSE(mixer->SetFloat("Nope", 0));
    EXPECT_FALSE(mixer->GetFloat("Nope"));
    // Clearing gives the group its own volume back, here 0 dB.
    EXPECT_TRUE(mixer->ClearFloat("MusicVolume"));
    EXPECT_FLOAT_EQ(*mixer->GetFloat("MusicVolume"), 0.0f);

    // Stop: faded out over 128 frames, then silence; the mixer released: its groups no longer count.
    Runtime::Step();
    s->Stop();
    Runtime::Step();
    // Seven blocks came before the Stop, so its fade starts at frame 5600 and is at half of 0.25
    // after 64 frames.
    const size_t stop = 7 * kFramesPerStep;
    EXPECT_NEAR(Left(stop), 0.25f, 0.01f);
    EXPECT_NEAR(Left(stop + 64), 0.125f, 0.01f);
    EXPECT_EQ(PeakOf(stop + 128, stop + kFramesPerStep), 0.0f);
    // The source is still routed to the group at this point. It does not keep the mixer alive, and
    // without Master's half it plays at the full 0.5 again.
    mixer.reset();
    EXPECT_FALSE(s->GetOutputAudioMixerGroup());
    s->Play();
    Runtime::RunFrames(2);
    EXPECT_NEAR(Left(FramesOut() - 1), 0.5f, kTolerance);
}

TEST_F(AudioSources, TheLeastImportantVoicesGoOnSilentlyWhenMorePlayThanTheMixerMixes) {
    auto clip = VelmoraTest::ConstantClip("dc", 0.01f, 48000);
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 70; ++i) {
        AudioSource* s = NewSource(clip, "s" + std::to_string(i));
        s->SetLoop(true);
        // A lower number is more important. With 70 sources and the 64 voices allowed by SetUp,
        // exactly the six at 200 go without.
        s->SetPriority(i < 6 ? 200 : 100);  // the first six matter least
        s->Play();
        sources.push_back(s);
    }
    Runtime::RunFrames(2);
    EXPECT_EQ(AudioSystem::VoiceCounts().playing, 70);
    EXPECT_EQ(AudioSystem::VoiceCounts().real, 64);
    for (int i = 0; i < 70; ++i) {
        EXPECT_EQ(sources[static_cast<size_t>(i)]->IsVirtual(), i < 6) << i;
        EXPECT_TRUE(sources[static_cast<size_t>(i)]->IsPlaying());
        EXPECT_NEAR(sources[static_cast<size_t>(i)]->GetTime(), 2 * kSecond, 1e-4f);  // time runs for all
    }
    // The level shows how many voices are mixed: all 70 would give 0.70. The tolerance is doubled
    // because 0.01 is stored as 328 / 32767, and over 64 voices that error adds up to about
    // 0.0006.
    EXPECT_NEAR(Left(FramesOut() - 1), 64 * 0.01f, 2 * kTolerance);
    // A voice freed: the most important waiting one is heard again, faded in.
    sources[10]->Stop();
    // The other five waiting sources stay at 200, so the freed voice has to go to this one.
    sources[0]->SetPriority(0);
    Runtime::RunFrames(2);
    EXPECT_FALSE(sources[0]->IsVirtual());
    EXPECT_EQ(AudioSystem::VoiceCounts().real, 64);
    EXPECT_NEAR(Left(FramesOut() - 1), 64 * 0.01f, 2 * kTolerance);
}

TEST_F(AudioSources, PlayBeyondTheSourceLimitIsRefusedWithAnError) {
    // Shorter than one 800-frame block, but no step runs before the refused Play, so none of the
    // 1024 has ended by then.
    auto clip = VelmoraTest::ConstantClip("dc", 0.01f, 480);
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 1024; ++i) {
        sources.push_back(NewSource(clip));
        sources.back()->Play();
    }
    std::vector<std::string> errors;
    // Added after the 1024 accepted plays, so only the refused one can be counted.
    const int token = Debug::AddLogListener([&](const std::string& m, const std::string&, LogType t) {
        if (t == LogType::Error) errors.push_back(m);
    });
    AudioSource* extra = NewSource(clip);
    extra->Play();
    Debug::RemoveLogListener(token);
    EXPECT_FALSE(extra->IsPlaying());
    EXPECT_EQ(extra->GetTime(), 0.0f);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("more than 1024 audio sources"), std::string::npos);
    // A destroyed source frees its slot.
    Object::DestroyImmediate(sources[0]->GetSceneObject());
    // The source refused before can be played once a slot is free; the refusal leaves no lasting
    // mark on it.
    extra->Play();
    EXPECT_TRUE(extra->IsPlaying());
    Runtime::Step();
    EXPECT_EQ(AudioSystem::VoiceCounts().playing, 1024);
}

TEST_F(AudioSources, ChangesOfOneFrameArriveTogetherAndDestroyedSourcesFallSilent) {
    auto clip = VelmoraTest::ConstantClip("dc", 0.5f, 48000);
    AudioSource* a = NewSource(clip, "a");
    AudioSource* b = NewSource(clip, "b");
    a->SetLoop(true);
    b->SetLoop(true);
    a->Play();
    b->Play();
    b->SetVolume(0.5f);  // the same frame: one start at half volume, no step to full first
    Runtime::Step();
    // Full and half volume together: 0.5 + 0.25 = 0.75. Once a is destroyed, only b's 0.25 is
    // left.
    EXPECT_NEAR(Left(kFramesPerStep - 1), 0.75f, kTolerance);
    Object::DestroyImmediate(a->GetSceneObject());
    Runtime::Step();
    EXPECT_NEAR(Left(2 * kFramesPerStep - 1), 0.25f, kTolerance);
    // A disabled source stops and does not play.
    b->SetEnabled(false);
    EXPECT_FALSE(b->IsPlaying());
    b->Play();
    EXPECT_FALSE(b->IsPlaying());
    Runtime::Step();
    EXPECT_EQ(Left(3 * kFramesPerStep - 1), 0.0f);
    // Enabled again, it plays on awake.
    b->playOnAwake = true;
    b->SetEnabled(true);
    EXPECT_TRUE(b->IsPlaying());
}

TEST_F(AudioSources, ScriptsDriveSources) {
    Lua::BindAudio();
    LuaEnv env;
    auto clip = VelmoraTest::ConstantClip("tone", 0.5f, 48000);
    AudioSource* s = NewSource(clip);
    env.Global().Set("source", s);
    env.Global().Set("clip", clip);
    // The script checks what it reads through its own asserts. Setting the clip to nil and back
    // shows that clearing works and that a source accepts a clip again afterwards.
    env.DoString(R"(
        assert(clip.Name == "tone" and clip.Length == 1 and clip.Frequency == 48000 and clip.Channels == 1)
        source.clip = nil
        assert(source.clip == nil)
        source.clip = clip  -- shared with the script, as load callbacks hand clips over
        source.volume = 0.5
        source.loop = true
        source.priority = 7
        source:Play()
        assert(source.IsPlaying)
    )");
    // Six steps are 0.1 s, the time the script reads next.
    Runtime::RunFrames(6);
    auto r = env.DoString("return source.Time, source.volume, source.priority, source.clip == clip");
    EXPECT_NEAR(r[0].As<double>(), 0.1, 1e-4);
    EXPECT_DOUBLE_EQ(r[1].As<double>(), 0.5);
    EXPECT_EQ(r[2].As<int>(), 7);
    // No step runs between the seek and the pause, so the time is still exactly 0.5.
    env.DoString("source.Time = 0.5; source:Pause()");
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_FLOAT_EQ(s->GetTime(), 0.5f);
}

}  // namespace
