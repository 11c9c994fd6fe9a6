-- Music and a click sound from the bundle "audio", with the music volume kept between runs in
-- the engine's preferences ("BGMVol"). Headless runs play on the silent device: the sources'
-- time still runs with the clock, so the log shows how far the music got.
local Log = CS.Engine.Debug.Log
local Prefs = CS.Engine.Preferences
local GameAPI = CS.GameFramework.GameAPI

local Sound = {}
local music, click

function Sound.Start()
    local runs = Prefs.GetInt("SampleRuns", 0) + 1
    local volume = Prefs.GetFloat("BGMVol", 0.8)
    Prefs.SetInt("SampleRuns", runs)
    Prefs.SetFloat("BGMVol", volume)
    Prefs.Save()

    local player = CS.Engine.SceneObject("SamplePlayer")
    music = player:AddComponent(typeof(CS.Engine.AudioSource))
    click = player:AddComponent(typeof(CS.Engine.AudioSource))
    GameAPI.LoadAudioClip("theme", "audio", function(clip)
        music.clip = clip
        music.loop = true
        music.volume = volume
        music:Play()
        Log(string.format("Sample game: music \"%s\" (%.1f s, %d Hz, %d channels) at volume %.2f, run %d",
            clip.Name, clip.Length, clip.Frequency, clip.Channels, volume, runs))
    end)
    GameAPI.LoadAudioClip("click", "audio", function(clip) click.clip = clip end)
end

function Sound.Click()
    if click and click.clip then click:Play() end
end

function Sound.Report()
    if music and music.IsPlaying then
        Log(string.format("Sample game: music playing at %.2f s", music.Time))
    end
end

return Sound
