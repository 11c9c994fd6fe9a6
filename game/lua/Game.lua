-- The sample game's entry module: the framework requires it when the Lua environment starts and
-- calls Game.Start() once start-up has finished.
Game = {}

local Log = CS.Engine.Debug.Log

function Game.Start()
    Log("Sample game: Game.Start")
    Log("Sample game: scripted play-through finished")
end

function Game:Stop()
    Log("Sample game: Game:Stop")
end

return Game
