// The audio manager frame by frame on the silent device: transitions against their formulas,
// the effect pool and its recycling, switches and volumes kept across runs, downloads.
#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/core/time.h"
#include "tests/framework/audio/audio_manager_fixture.h"
#include "tests/support/http_test_server.h"

using namespace GameFramework::Audios;
using Engine::Runtime;

namespace {

using AudioManagerTest = VelmoraTest::AudioManagerTest;
using VelmoraTest::ConstantClip;
constexpr float kDt = 1.0f / 60;
constexpr int kBound = 600;  // frames any transition here must end within

ClipPtr Clip(const std::string& name, float seconds) {
    return ConstantClip(name, 0.5f, static_cast<int64_t>(seconds * Engine::AudioSystem::kOutputRate));
}

// Per frame: the old track falls from cap to 0 while the new one rises; the new track then goes
// on on the music source where the temporary source was. Also when both clips share a name.
TEST_F(AudioManagerTest, CrossFadeFollowsItsFormulaFrameByFrame) {
    for (const char* nextName : {"town", "field"}) {
        SCOPED_TRACE(nextName);
        AudioManager& m = Manager();
        m.PlayBGM(Clip("field", 30), MusicTransition::Swift);
        m.SetBGMVolume(0.8f);
        Runtime::Step();
        ClipPtr next = Clip(nextName, 30);
        m.PlayBGM(next, MusicTransition::CrossFade, 2.0f);
        ASSERT_TRUE(m.CrossfadeSource());
        EXPECT_EQ(m.CrossfadeSource()->GetPriority(), 0);
        float left = 2.0f;
        int frames = 0;
        while (m.CrossfadeSource() && frames < kBound) {
            Engine::AudioSource* cross = m.CrossfadeSource();
            Runtime::Step();
            ++frames;
            left -= kDt;
            const float music = 0.8f * std::clamp(left / 2.0f, 0.0f, 1.0f);
            if (!m.CrossfadeSource()) break;
            ASSERT_NEAR(m.MusicSource()->GetVolume(), music, 1e-5f) << "frame " << frames;
            ASSERT_NEAR(cross->GetVolume(), 0.8f - music, 1e-5f) << "frame " << frames;
        }
        EXPECT_GE(frames, 120);
        EXPECT_LE(frames, 121);
        EXPECT_EQ(m.MusicSource()->GetClip(), next.get());
        EXPECT_EQ(m.CurrentMusicClip(), next);
        EXPECT_FALSE(m.GetBackgroundMusic().NextClip);
        EXPECT_NEAR(m.MusicSource()->GetTime(), frames * kDt, 2 * kDt);
        EXPECT_FLOAT_EQ(m.MusicSource()->GetVolume(), 0.8f);
        // A later transition is accepted.
        m.PlayBGM(Clip("later", 5), MusicTransition::LinearFade, 0.5f);
        EXPECT_TRUE(m.GetBackgroundMusic().NextClip);
        m.StopBGM();
    }
}

TEST_F(AudioManagerTest, LinearFadeGoesDownThenUpAndEndsAtPitchOne) {
    AudioManager& m = Manager();
    m.SetBGMVolume(0.6f);
    m.PlayBGM(Clip("a", 30), MusicTransition::Swift, 1, 0.6f, 1.5f);
    Runtime::Step();
    ClipPtr b = Clip("b", 30);
    m.PlayBGM(b, MusicTransition::LinearFade, 1.0f);
    float t = 1.0f;
    int frames = 0;
    bool down = true;
    while (m.GetBackgroundMusic().NextClip && frames < kBound) {
        Runtime::Step();
        ++frames;
        if (down) {
            t -= kDt;
            if (0.6f * std::clamp(t, 0.0f, 1.0f) <= 0) {
                down = false;
                t = 0;
                EXPECT_EQ(m.MusicSource()->GetClip(), b.get()) << "frame " << frames;
                EXPECT_FLOAT_EQ(m.MusicSource()->GetVolume(), 0);
                continue;
            }
        } else {
            t += kDt;
        }
        if (m.GetBackgroundMusic().NextClip) {
            ASSERT_NEAR(m.MusicSource()->GetVolume(), 0.6f * std::clamp(t, 0.0f, 1.0f), 1e-5f) << frames;
        }
    }
    EXPECT_NEAR(frames, 121, 2);
    EXPECT_EQ(m.CurrentMusicClip(), b);
    EXPECT_FLOAT_EQ(m.MusicSource()->GetPitch(), 1.0f);
    EXPECT_FLOAT_EQ(m.MusicSource()->GetVolume(), 0.6f);
}

TEST_F(AudioManagerTest, TransitionsRefuseASecondKeepANewVolumeAndStopCleanly) {
    AudioManager& m = Manager();
    ClipPtr a = Clip("a", 30);
    m.PlayBGM(a);
    Runtime::Step();
    m.PlayBGM(a);  // the current clip only restarts
    EXPECT_FALSE(m.GetBackgroundMusic().NextClip);
    EXPECT_FLOAT_EQ(m.MusicSource()->GetTime(), 0);

    m.PlayBGM(Clip("b", 30), MusicTransition::CrossFade, 1.0f);
    m.PlayBGM(Clip("c", 30), MusicTransition::LinearFade, 1.0f);
    EXPECT_TRUE(Logged("W Trying to perform a transition on the background music while one is still active"));
    EXPECT_EQ(m.GetBackgroundMusic().NextClip->GetName(), "b");
    Runtime::RunFrames(10);
    m.SetMusicVolume(0.3f);  // set during the transition: kept at its end
    for (int i = 0; i < kBound && m.CrossfadeSource(); ++i) Runtime::Step();
    ASSERT_FALSE(m.CrossfadeSource());
    Runtime::Step();
    EXPECT_FLOAT_EQ(m.MusicSource()->GetVolume(), 0.3f);
    EXPECT_FLOAT_EQ(m.MusicVolume(), 0.3f);

    // A paused source stops too, and a running transition ends with it.
    m.PauseBGM();
    EXPECT_TRUE(m.MusicSource()->IsPaused());
    m.StopBGM();
    EXPECT_FALSE(m.MusicSource()->IsPaused());
    m.ResumeBGM();
    EXPECT_FALSE(m.IsMusicPlaying());
    m.PlayBGM(Clip("d", 30), MusicTransition::CrossFade, 1.0f);
    m.StopBGM();
    EXPECT_FALSE(m.CrossfadeSource());
    Runtime::RunFrames(90);
    EXPECT_FALSE(m.IsMusicPlaying());
    EXPECT_FLOAT_EQ(m.MusicSource()->GetVolume(), 0.3f);
}

// Every effect whose source stopped leaves the pool and runs its callback: the Part's own cases
// and the three that used to stay forever, silent.
TEST_F(AudioManagerTest, EffectsArePooledAndEveryFinishedOneIsRecycled) {
    AudioManager& m = Manager();
    ClipPtr click = Clip("click", 0.5f);
    int ended = 0;
    auto count = [&] { ++ended; };

    Engine::AudioSource* first = m.PlaySFX(click, {}, 0.4f, 1.0f, true, 1.0f, count);
    EXPECT_EQ(m.PlaySFX(click, {}, 2.0f, 1.0f, false, 1.0f), first);  // the singleton is extended
    EXPECT_EQ(m.SoundFxPool().size(), 1u);
    EXPECT_FLOAT_EQ(m.SoundFxPool()[0]->time, 2.0f);
    EXPECT_EQ(m.IndexOfSoundFxPool("click", true), 0);
    EXPECT_EQ(m.IndexOfSoundFxPool("click", false), -1);
    EXPECT_EQ(m.PlaySFX(nullptr, {}, 1, 1, false, 1), nullptr);
    EXPECT_EQ(m.PlaySFX(click, {}, 0, 1, false, 1), nullptr);
    // The singleton did not loop (0.5 s clip, 0.4 s at first): its clip ends before the 2 s.
    for (int i = 0; i < 60 && ended == 0; ++i) Runtime::Step();
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(m.SoundFxPool().empty());

    // A one-shot at pitch 2 plays out in half its countdown.
    m.PlayOneShot(click, {}, 1.0f, 2.0f, count);
    for (int i = 0; i < 40 && ended == 1; ++i) Runtime::Step();
    EXPECT_EQ(ended, 2);

    // RepeatSFX 3: three clip lengths, then the callback; -1 loops until StopAllSFX.
    m.RepeatSFX(click, {}, 3, 1.0f, false, 1.0f, count);
    Runtime::RunFrames(88);
    EXPECT_EQ(ended, 2);
    Runtime::RunFrames(3);
    EXPECT_EQ(ended, 3);
    m.RepeatSFX(click, {}, -1, 1.0f, false, 1.0f, count);
    Runtime::RunFrames(300);
    EXPECT_EQ(m.SoundFxPool().size(), 1u);
    m.StopAllSFX();
    EXPECT_TRUE(m.SoundFxPool().empty());
    Runtime::Step();
    EXPECT_EQ(ended, 3);  // StopAllSFX runs no callback

    // Two effects ending in one frame end on two consecutive frames.
    m.PlaySFX(click, {}, 0.5f, 1, false, 1, count);
    m.PlaySFX(click, {}, 0.5f, 1, false, 1, count);
    int frame = 0;
    while (ended == 3 && frame < 60) Runtime::Step(), ++frame;
    EXPECT_EQ(ended, 4);
    Runtime::Step();
    EXPECT_EQ(ended, 5);

    // The same in one long frame (the clock's longest step): the second still ends.
    m.PlaySFX(click, {}, 0.5f, 1, false, 1, count);
    m.PlaySFX(click, {}, 0.5f, 1, false, 1, count);
    Runtime::UseSimulatedClock(0.3);
    Runtime::RunFrames(2);
    Runtime::UseSimulatedClock(kStep);
    Runtime::RunFrames(3);
    EXPECT_EQ(ended, 7);
    EXPECT_TRUE(m.SoundFxPool().empty());

    // Paused effects are not recycled.
    m.PlaySFX(click, {}, 0.4f, 1, false, 1, count);
    m.PauseAllSFX();
    Runtime::RunFrames(60);
    EXPECT_EQ(ended, 7);
    m.ResumeAllSFX();
    Runtime::RunFrames(30);
    EXPECT_EQ(ended, 8);
}

TEST_F(AudioManagerTest, EffectVolumesAndSwitches) {
    AudioManager& m = Manager();
    m.SetSoundVolume(0.8f);
    Engine::AudioSource* s = m.PlaySFX(Clip("c", 5), {}, 3, 0.5f, false, 1);
    EXPECT_FLOAT_EQ(s->GetVolume(), 0.4f);
    m.SetSoundVolume(0.5f);
    EXPECT_FLOAT_EQ(s->GetVolume(), 0.25f);
    m.SetIsMasterMute(true);
    EXPECT_TRUE(m.IsMasterMute());
    EXPECT_TRUE(s->GetMute());
    EXPECT_TRUE(m.MusicSource()->GetMute());
    m.SetIsSoundOn(true);
    EXPECT_FALSE(m.IsMasterMute());
    EXPECT_FALSE(s->GetMute());
    // The per-frame check puts a source's mute back in line with the switch.
    m.MusicSource()->SetMute(false);
    Runtime::Step();
    EXPECT_TRUE(m.MusicSource()->GetMute());
}

TEST_F(AudioManagerTest, TheSecondChannelFadesInOverThreeSeconds) {
    AudioManager& m = Manager();
    m.SetMusicVolume(0.2f);
    m.PlayBGMusic(Clip("ambience", 30), 0.6f);
    Engine::AudioSource* bgm = m.BGMSource();
    ASSERT_TRUE(bgm);
    EXPECT_EQ(bgm->GetSceneObject()->GetName(), "BGM");
    EXPECT_TRUE(bgm->IsPlaying());
    EXPECT_FLOAT_EQ(bgm->GetVolume(), 0);
    float last = 0;
    for (int frame = 1; frame < 180; ++frame) {
        Runtime::Step();
        ASSERT_GT(bgm->GetVolume(), last) << "frame " << frame;
        ASSERT_LT(bgm->GetVolume(), 0.6f) << "frame " << frame;
        last = bgm->GetVolume();
    }
    Runtime::RunFrames(2);
    EXPECT_FLOAT_EQ(bgm->GetVolume(), 0.6f);  // the music volume does not apply
    m.PauseBGMusic();
    EXPECT_FALSE(bgm->IsPlaying());
    m.ResumeBGMusic();
    EXPECT_TRUE(bgm->IsPlaying());
    m.StopBGMusic();
    EXPECT_FALSE(bgm->IsPlaying());
}

// What one run sets, the next run starts with: two platform set-ups over one writable folder.
TEST_F(AudioManagerTest, VolumesAndSwitchesPersistAcrossRuns) {
    {
        AudioManager& m = Manager();
        EXPECT_TRUE(m.IsMusicOn());
        m.SetMusicVolume(0.25f);
        m.SetSoundVolume(0.75f);
        m.SetIsMusicOn(false);
        Runtime::Step();
    }
    Runtime::Reset();  // the manager's destruction saves
    GameFramework::ResetSingletonsForTests();
    Engine::Preferences::Close();
    UsePlatform();
    EXPECT_EQ(Engine::Preferences::GetInt("BGMMute", -1), 0);
    EXPECT_FLOAT_EQ(Engine::Preferences::GetFloat("BGMVol"), 0.25f);
    AudioManager& m = Manager();
    EXPECT_FALSE(m.IsMusicOn());
    EXPECT_TRUE(m.IsSoundOn());
    EXPECT_FLOAT_EQ(m.MusicVolume(), 0.25f);
    EXPECT_FLOAT_EQ(m.SoundVolume(), 0.75f);
    EXPECT_TRUE(m.MusicSource()->GetMute());
    EXPECT_FLOAT_EQ(m.MusicSource()->GetVolume(), 0.25f);
    m.ClearAllPreferences();
    EXPECT_FALSE(Engine::Preferences::HasKey("SFXVol"));
}

TEST_F(AudioManagerTest, InstanceIsOneAndRefusesAfterQuit) {
    AudioManager* m = AudioManager::Instance();
    EXPECT_EQ(m->GetSceneObject()->GetName(), "AudioManager");
    EXPECT_EQ(AudioManager::Instance(), m);
    auto* other = Engine::SceneObject::Create("Other")->AddComponent<AudioManager>();
    Runtime::Step();
    EXPECT_EQ(AudioManager::Instance(), m);
    (void)other;
    m->OnApplicationQuit();
    EXPECT_EQ(AudioManager::Instance(), nullptr);
    EXPECT_TRUE(Logged("W AudioManager' is already destroyed on application quit."));
}

bool RunUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        Runtime::Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

TEST_F(AudioManagerTest, ClipsDownloadFromTheServerAndA404IsReported) {
    VelmoraTest::HttpTestServer server(m_dir.Path() / "www");
    VelmoraTest::Sox("-n -r 22050 -c 1 " + (m_dir.Path() / "www" / "jingle.wav").string() + " synth 0.25 sine 440");
    AudioManager& m = Manager();
    std::vector<ClipPtr> got;
    int calls = 0;
    auto collect = [&](ClipPtr clip) {
        ++calls;
        got.push_back(clip);
    };
    m.LoadClip(server.Url("/jingle.wav"), Engine::AudioType::Wav, true, collect);
    ASSERT_TRUE(RunUntil([&] { return calls == 1; }));
    ASSERT_TRUE(got[0]);
    EXPECT_EQ(got[0]->GetName(), "jingle");
    EXPECT_EQ(m.GetClipFromPlaylist("jingle"), got[0]);

    const std::string missing = server.Url("/none.wav");
    m.LoadClip(missing, Engine::AudioType::Wav, true, collect);
    ASSERT_TRUE(RunUntil([&] { return calls == 2; }));
    EXPECT_FALSE(got[1]);
    EXPECT_EQ(m.Playlist().size(), 1u);
    const auto lines = m_log->Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.rfind("L Error downloading audio clip at " + missing + " : ", 0) == 0 && l.find("404") != std::string::npos;
    })) << ::testing::PrintToString(lines);
}

}  // namespace
