-- The main screen: shows the player's gold from the model; its shop button opens the shop; its
-- slider sets the music volume.
local UI = CS.Game.UISystem
local Log = CS.Engine.Debug.Log
local Events = require("UIEvents")
local MainEffects = require("MainEffects")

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
        if not CS.Engine.Input.ScriptPlaying then
            -- A run without an input script has nobody to press the shop button: the play-through
            -- opens the shop itself, a moment later, once the framework switch has woken it too.
            owner:DelayCall(owner, 0.3, function() require("ShopContext"):OpenView("ShopView") end)
        end
    end)
end

function view.GetPreloadResourceInfo(self)
    return {{UI.UIPreloadType.TYPE_SPRITE, UI.UIPreloadPriority.PRIORITY_STANDARD, "coin", "ui/common"}}
end

function view.Open(self)
    Log("UI: MainView open")
    view.panel = self:LoadSceneObject("MainPanel", "ui/main", self.mViewRootNode)
    local shopButton = view.panel and view.panel.Transform:Find("ShopButton")
    if shopButton then
        shopButton:GetComponent("Engine.UI.Button").onClick:AddListener(function()
            Log("UI: shop button clicked")
            require("ShopContext"):OpenView("ShopView")
        end)
    end
    local volume = view.panel and view.panel.Transform:Find("Volume")
    if volume then
        local audio = CS.GameFramework.Audios.AudioManager.Instance
        volume:GetComponent("Engine.UI.Slider"):SetValueWithoutNotify(audio.MusicVolume)
        local binder = view.panel:AddComponent(typeof(CS.GameFramework.LuaRuntimeSystem.LuaBehaviour))
        local uiView, capture = self, nil
        binder:AddSliderValueChange(volume.SceneObject, function(self, go, value)
            audio.MusicVolume = value
            Log(string.format("UI: music volume %.2f", value))
            -- A picture a moment after the slider last moved (only with a screenshot folder).
            if capture then uiView:CancelDelayCall(capture) end
            capture = uiView:DelayCall(uiView, 0.1, function()
                capture = nil
                MainEffects.WhenOpen(function() CS.Engine.ScreenCapture.CaptureScreenshot("main.png") end)
            end)
        end, view)
    end
    MainEffects.Wipe()
    MainEffects.Marquee(view.panel)
    MainEffects.Reward(view.panel, 10)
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
