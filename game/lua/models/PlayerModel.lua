-- The player's client-side data. Other scripts reach its functions through
-- ModelManager.Instance:GetModel("PlayerModel"):Invoke(name, args).
local UI = CS.Game.UISystem
local Log = CS.Engine.Debug.Log
local Events = require("UIEvents")

local model = UI.LuaModel("PlayerModel")
PlayerModel = {gold = 0}

model:ConnectLua({
    Init = function(self) Log("UI: PlayerModel init") end,
    Dismiss = function(self) Log("UI: PlayerModel dismissed") end,
})

function PlayerModel.AddGold(self, amount)
    PlayerModel.gold = PlayerModel.gold + amount
    self:SendEvent(Events.GOLD_CHANGED, {gold = PlayerModel.gold})
    return PlayerModel.gold
end

return model
