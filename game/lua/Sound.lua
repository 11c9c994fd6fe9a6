-- Music and click sounds through the audio manager: the login music comes from the bundle
-- "audio", the main screen's from the packaged resources by path ("Audio/main_theme", the file
-- game/resources/Audio/main_theme.ogg), with a cross-fade between them. The manager keeps the
-- volumes and switches in the preferences ("BGMVol", "SFXVol", "BGMMute", "SFXMute"), so they
-- last between runs. Headless runs play on the silent device: the sources' time still runs with
-- the clock, so the log shows how far the music got.
-- Classes are looked up when used: the screens also run without the game's sound (UI tests).
local Log = CS.Engine.Debug.Log

local Sound = {}
local started = false
local click
local clicks = 0

local function Manager() return CS.GameFramework.Audios.AudioManager.Instance end

function Sound.Start()
    started = true
    local Prefs, GameAPI = CS.Engine.Preferences, CS.GameFramework.GameAPI
    local audio = Manager()
    local runs = Prefs.GetInt("SampleRuns", 0) + 1
    Prefs.SetInt("SampleRuns", runs)
    if runs == 1 then audio.MusicVolume = 0.8 end
    audio:SaveAllPreferences()
    Log(string.format("Sample game: run %d, music volume %.2f (on: %s), effects volume %.2f (on: %s)",
        runs, audio.MusicVolume, tostring(audio.IsMusicOn), audio.SoundVolume, tostring(audio.IsSoundOn)))

    GameAPI.LoadAudioClip("theme", "audio", function(clip)
        Manager():PlayBGM(clip)
        Log(string.format("Sample game: login music \"%s\" (%.1f s, %d Hz, %d channels)",
            clip.Name, clip.Length, clip.Frequency, clip.Channels))
    end)
    GameAPI.LoadAudioClip("click", "audio", function(clip) click = clip end)
end

-- The login screen hands over to the main screen: its music cross-fades in over 0.75 s.
function Sound.ToMain()
    if not started then return end
    Manager():PlayBGM("Audio/main_theme", CS.GameFramework.Audios.MusicTransition.CrossFade, 0.75)
    Log("Sample game: cross-fading to the main screen's music")
end

function Sound.Click()
    if not click then return end
    Manager():PlayOneShot(click, function()
        clicks = clicks + 1
        Log("Sample game: click sound " .. clicks .. " done")
    end)
end

function Sound.Report()
    if not started then return end
    local audio = Manager()
    local music = audio.CurrentMusicClip
    if music and audio.IsMusicPlaying then
        Log(string.format("Sample game: music \"%s\" playing at volume %.2f", music.Name, audio.MusicVolume))
    end
end

return Sound
