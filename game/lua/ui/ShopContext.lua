-- The shop: a panel in the "Main" framework, opened on demand, that closes itself after a while
-- with a closing step of its own before it reports Closed.
local UI = CS.Game.UISystem
local Log = CS.Engine.Debug.Log

local shop = UI.LuaUIContext("Shop")
local context = {}
local view = {}

function context.Init(self)
    local v = UI.LuaUIView("ShopView")
    v:ConnectLua(view)
    self:RegisterView(v, false)
    v:AddStateUpdateListener(function(v, state)
        if state == UI.UIViewState.STATE_CLOSED then
            Log("UI: ShopView closed")
            if UIPlaythrough then UIPlaythrough.Finish() end
        end
    end)
end

function view.Open(self)
    Log("UI: ShopView open")
    local panel = self:LoadSceneObject("ShopPanel", "ui/shop", self.mViewRootNode)
    -- The first two slots show the configuration's items.
    for id = 1, 2 do
        local slot = panel and panel.Transform:Find("Window/Items/Item" .. id)
        local item = slot and require("Config").Record("Item", id)
        if item then
            slot:Find("Name"):GetComponent("Engine.UI.Text").text = item.name
            slot:Find("Price"):GetComponent("Engine.UI.Text").text = tostring(item.price)
        end
    end
    -- The hero cannot afford the third item yet: its whole slot in greyscale, on one shared UI material.
    local locked = panel and panel.Transform:Find("Window/Items/Item3")
    if locked then UI.UIMaterialHelperEx.Get(locked.SceneObject):SetGrayMode(true) end
    self:DelayCall(self, 0.5, function() CS.Engine.ScreenCapture.CaptureScreenshot("shop.png") end)
    self:DelayCall(self, 1.5, function(v) shop:CloseView("ShopView") end)
end

function view.Close(self)
    Log("UI: ShopView closing")
    self:DelayCall(self, 0.2, function(v) v:Closed() end)
end

shop:ConnectLua(context)
return shop
