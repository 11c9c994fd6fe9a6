// Packaged resources by path, from a game folder packed by velmora-pack: the audio manager's
// LoadClip and LoadPlaylist, and the error line for a missing path.
#include <filesystem>

#include "tests/framework/audio/audio_manager_fixture.h"
#include "tools/pack/packer.h"

using namespace GameFramework::Audios;
namespace fs = std::filesystem;

namespace {

using PackagedResources = VelmoraTest::AudioManagerTest;

TEST_F(PackagedResources, ClipsLoadByPathAndByFolderFromAPackedGame) {
    const fs::path game = m_dir.Path() / "game", out = m_dir.Path() / "out";
    fs::create_directories(game / "resources" / "Audio" / "Music");
    VelmoraTest::Sox("-n -r 22050 -c 1 " + (game / "resources" / "Audio" / "click.wav").string() + " synth 0.1 sine 880");
    VelmoraTest::Sox("-n -r 44100 -c 2 " + (game / "resources" / "Audio" / "Music" / "theme.ogg").string() + " synth 0.5 sine 330");
    VelmoraTest::Sox("-n -r 22050 -c 1 " + (game / "resources" / "intro.wav").string() + " synth 0.1 sine 220");
    VelmoraTest::WriteFile((game / "resources" / "Audio" / "notes.txt").string(), "not a clip");
    VelmoraPack::PackOptions options;
    options.gameDir = game.string();
    options.outDir = out.string();
    VelmoraPack::Pack(options);
    ASSERT_TRUE(fs::exists(out / "bin" / "resources.abws"));
    UsePlatform(out.string());

    AudioManager& m = Manager();
    ClipPtr theme = m.LoadClip("Audio/Music/theme", true);
    ASSERT_TRUE(theme);
    EXPECT_EQ(theme->GetName(), "theme");
    EXPECT_EQ(theme->Frequency(), 44100);
    EXPECT_EQ(m.Playlist().size(), 1u);
    EXPECT_TRUE(m.LoadClip("audio/click", false));  // letter case is ignored
    EXPECT_EQ(m.Playlist().size(), 1u);

    EXPECT_FALSE(m.LoadClip("Audio/notes", false));  // a text, not a clip
    EXPECT_FALSE(m.LoadClip("Audio/none", false));
    EXPECT_TRUE(Logged("E AudioClip 'Audio/none' not found at location " + (m_dir.Path() / "app").string() + "/Resources/Audio/none"));

    m.LoadPlaylist("Audio", true);  // the folder and its sub-folders, clips only
    ASSERT_EQ(m.Playlist().size(), 2u);
    EXPECT_EQ(m.Playlist()[0], theme);  // path order: "Audio/Music/theme" < "Audio/click"
    EXPECT_EQ(m.Playlist()[1]->GetName(), "click");
    m.LoadPlaylist("Nothing", true);  // nothing found: the playlist stays
    EXPECT_EQ(m.Playlist().size(), 2u);
    EXPECT_EQ(Engine::Resources::LoadAll<Engine::AudioClip>("").size(), 3u);

    // By path in PlayBGM: a missing path restarts the music source, as for no clip.
    m.PlayBGM(m.LoadClip("Audio/Music/theme", false));
    EXPECT_TRUE(m.IsMusicPlaying());
}

TEST_F(PackagedResources, TwoFilesOfOnePathStopThePack) {
    const fs::path game = m_dir.Path() / "game";
    fs::create_directories(game / "resources" / "Audio");
    VelmoraTest::Sox("-n -r 22050 -c 1 " + (game / "resources" / "Audio" / "click.wav").string() + " synth 0.1 sine 880");
    VelmoraTest::Sox("-n -r 22050 -c 1 " + (game / "resources" / "Audio" / "click.ogg").string() + " synth 0.1 sine 880");
    VelmoraPack::PackOptions options;
    options.gameDir = game.string();
    options.outDir = (m_dir.Path() / "out").string();
    try {
        VelmoraPack::Pack(options);
        FAIL() << "packed";
    } catch (const VelmoraPack::PackError& e) {
        EXPECT_NE(std::string(e.what()).find("resource path \"Audio/click\" is already taken"), std::string::npos) << e.what();
    }
}

}  // namespace
