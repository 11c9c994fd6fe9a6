-- The main screen: shows the player's gold from the model, and opens the shop once gold arrives.
local UI = CS.Game.UISystem
local Log = CS.Engine.Debug.Log
local Events = require("UIEvents")

local main = UI.LuaUIContext("Main")
local context = {}
local view = {}

function context.Init(self)
    local v = UI.LuaUIView("MainView")
    v:ConnectLua(view)
    self:RegisterView(v, true)
end

function context.Awake(self)
    Log("UI: Main awake")
    UI.UIManager.Instance:HideLoading()
    self:RegisterEventListenerFunc(Events.GOLD_CHANGED, function(owner, content)
        Log("UI: Main sees gold " .. content.gold)
        local gold = view.panel and view.panel.Transform:Find("TopBar/Gold")
        if gold then gold:GetComponent("Engine.UI.Text").text = tostring(content.gold) end
        UI.UIManager.Instance:HideTinyLoading()
        -- A moment later, once the framework switch has woken the shop too.
        owner:DelayCall(owner, 0.3, function() require("ShopContext"):OpenView("ShopView") end)
    end)
end

function view.GetPreloadResourceInfo(self)
    return {{UI.UIPreloadType.TYPE_SPRITE, UI.UIPreloadPriority.PRIORITY_STANDARD, "coin", "ui/common"}}
end

function view.Open(self)
    Log("UI: MainView open")
    view.panel = self:LoadSceneObject("MainPanel", "ui/main", self.mViewRootNode)
    self:LoadSpriteAsync("coin", "ui/common", function(v, param, sprite)
        Log("UI: MainView got sprite " .. sprite.Name .. " for " .. param)
        UI.UIManager.Instance:ShowTinyLoading()
        UI.ModelManager.Instance:GetModel("PlayerModel"):Invoke("AddGold", {10})
    end, "gold icon")
end

-- After a live reload of this script (velmora run game --watch) while the view is open: the
-- view's table kept its fields (view.panel), its hooks are the new ones.
function view.Refresh(self)
    Log("UI: MainView refreshed, panel " .. (view.panel and view.panel.Name or "missing"))
end

main:ConnectLua(context)
return main
