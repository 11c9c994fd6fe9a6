-- The second game scene: the scene manager shows the loading screen, loads the scene's bundle and
-- the scene, switches the UI to the "Farm" framework and calls back once all is up. The visit
-- lasts a second (time for the farm's screenshot), then onDone runs.
local Log = CS.Engine.Debug.Log
local Scenes = CS.Game.SceneSystem

local Farm = {}

function Farm.Visit(onDone)
    Log("Sample game: off to the farm")
    local manager = Scenes.GameSceneManager.Instance
    manager:ChangeGameScene("Farm", "scenes/farm", "Farm", true, function()
        Log("Sample game: arrived at the farm, changing scene: " .. tostring(manager.mIsChangingScene))
        CS.Engine.Tween.DelayedCall(1, onDone)
    end)
end

return Farm
