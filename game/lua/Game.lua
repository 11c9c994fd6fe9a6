-- The sample game's entry module. The framework requires it when the Lua environment starts and
-- calls Game.Start() once start-up has finished; the scripted play-through then ends the run.
Game = {}

local Log = CS.Engine.Debug.Log
local Story = require("Story")

function Game.Start()
    Log("Sample game: Game.Start (resource version " .. CS.Game.Hotfix.AssetUpdaterConfig.GetResVersion() .. ")")
    Story.Play()
    Log("Sample game: scripted play-through finished")
    CS.Engine.Application.Quit()
end

function Game:Stop()
    Log("Sample game: Game:Stop")
end

return Game
