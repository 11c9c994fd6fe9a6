-- The loading context: the full loading screen with domain progress, and the tiny indicator.
local UI = CS.Game.UISystem
local Log = CS.Engine.Debug.Log

local loading = UI.LoadingUIContext("Loading")
local peer = {}

function peer.Init(self)
    local full = UI.LuaUIView("LoadingView")
    full:ConnectLua({
        Open = function(view) Log("UI: loading screen up") end,
        OnViewMessage = function(view, msg)
            if msg.msg_type == "SetDataCommonLoadingView" then Log(string.format("UI: loading %d%%", math.floor(msg.value * 100 + 0.5))) end
        end,
    })
    self:RegisterLoadingView(full)
    local tiny = UI.LuaUIView("TinyLoadingView")
    tiny:ConnectLua({Open = function(view) Log("UI: busy indicator up") end})
    self:RegisterTinyLoadingView(tiny)
end

loading:ConnectLua(peer)
return loading
