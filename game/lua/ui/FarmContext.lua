-- The farm's screen: a sign that stays over the barn's roof however the farm's camera moves.
local UI = CS.Game.UISystem
local Log = CS.Engine.Debug.Log

local farm = UI.LuaUIContext("Farm")
local context = {}
local view = {}

function context.Init(self)
    local v = UI.LuaUIView("FarmView")
    v:ConnectLua(view)
    self:RegisterView(v, true)
end

function view.GetPreloadResourceInfo(self)
    return {{UI.UIPreloadType.TYPE_TEMPLATE, UI.UIPreloadPriority.PRIORITY_STANDARD, "FarmPanel", "ui/farm"}}
end

function view.Open(self)
    local panel = self:LoadSceneObject("FarmPanel", "ui/farm", self.mViewRootNode)
    local roof = CS.Engine.SceneObject.Find("Barn/Roof")
    local sign = panel and panel.Transform:Find("BarnSign")
    if roof and sign then
        CS.Game.SceneSystem.SceneUISyncController.Get(roof):SetSyncTransform(sign)
        Log("UI: the barn's sign follows the barn")
    end
    self:DelayCall(self, 0.5, function() CS.Engine.ScreenCapture.CaptureScreenshot("farm.png") end)
end

function view.Close(self) self:Closed() end

farm:ConnectLua(context)
return farm
