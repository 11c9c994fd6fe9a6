-- The UI part of the scripted play-through: sign in on the login screen, switch to the main
-- framework, let the model report gold, open and close the shop, then hand back to the game.
-- Game.Start calls UIPlaythrough.Start(onFinished) once the framework has switched to "Login".
local UI = CS.Game.UISystem
local Log = CS.Engine.Debug.Log
local Events = require("UIEvents")

UIPlaythrough = {}
local finished

function UIPlaythrough.Start(onFinished)
    finished = onFinished
    UI.ModelManager.Instance:Init()
    Log("UI: play-through starts")
    require("LoginContext"):SendEvent(Events.PLAYTHROUGH_START, {user = "hero"}, true)
end

function UIPlaythrough.Finish()
    Log("UI: play-through done")
    UI.ModelManager.Instance:Destory()
    if finished then
        local f = finished
        finished = nil
        f()
    end
end

return UIPlaythrough
