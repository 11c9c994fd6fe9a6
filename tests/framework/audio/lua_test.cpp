// The audio manager from Lua: the overloads a script uses pick the right forms.
#include "engine/lua/lua_env.h"
#include "framework/audio/audio_lua.h"
#include "tests/framework/audio/audio_manager_fixture.h"

using namespace GameFramework::Audios;

namespace {

using AudioManagerLua = VelmoraTest::AudioManagerTest;

// Runs one script that sets volumes, starts music and effects and toggles the mute, then checks
// what it left in the manager and in the Lua globals. The clips are set as globals because the
// script reads them by name.
TEST_F(AudioManagerLua, ScriptsDriveMusicEffectsAndSwitches) {
    RegisterLuaClasses();
    Engine::LuaEnv env;
    AudioManager& m = Manager();
    auto clip = VelmoraTest::ConstantClip("theme", 0.5f, 48000 * 10);
    auto click = VelmoraTest::ConstantClip("click", 0.5f, 4800);
    env.Global().Set("theme", clip);
    env.Global().Set("click", click);
    // Names that C++ reads back, such as src, muted and ended, are assigned without "local", since
    // a local would end with the chunk.
    env.DoString(R"(
        local A = CS.GameFramework.Audios
        local audio = A.AudioManager.Instance
        audio.MusicVolume = 0.5
        audio:PlayBGM(theme)
        audio:PlayBGM("Audio/none", A.MusicTransition.CrossFade, 2)
        ended = 0
        audio.SoundVolume = 0.8
        src = audio:PlaySFX(click, 1.0, false, function() ended = ended + 1 end)
        audio:PlayOneShot(click, function() ended = ended + 1 end)
        audio:RepeatSFX(click, CS.Engine.Vector2(1, 2), 2, true, nil)
        audio.IsMasterMute = true
        muted = audio.IsMasterMute
        audio.IsMasterMute = false
    )");
    EXPECT_EQ(m.CurrentMusicClip(), clip);
    EXPECT_TRUE(m.IsMusicPlaying());
    EXPECT_FALSE(m.GetBackgroundMusic().NextClip);  // a missing path only restarts the music
    EXPECT_TRUE(Logged("E AudioClip 'Audio/none' not found at location " + (m_dir.Path() / "app").string() + "/Resources/Audio/none"));
    EXPECT_FLOAT_EQ(m.MusicSource()->GetVolume(), 0.5f);
    // PlaySFX, PlayOneShot and RepeatSFX add one pool entry each, even though two of them share a
    // clip.
    EXPECT_EQ(m.SoundFxPool().size(), 3u);
    // 0.8 * 0.8 * 1.0 = 0.64. The source is read here, before the loop below lets the pool drain.
    EXPECT_NEAR(env.Global().Get<Engine::AudioSource*>("src")->GetVolume(), 0.64f, 1e-6f);  // the effects volume squared
    EXPECT_TRUE(env.Global().Get<bool>("muted"));
    EXPECT_FALSE(m.IsMasterMute());
    // The limit of 120 steps makes a stuck effect fail the next check instead of hanging the test.
    for (int i = 0; i < 120 && !m.SoundFxPool().empty(); ++i) Engine::Runtime::Step();
    EXPECT_TRUE(m.SoundFxPool().empty());
    // The repeated effect was given nil as its callback, so two of the three effects count.
    EXPECT_EQ(env.Global().Get<int>("ended"), 2);
}

}  // namespace
