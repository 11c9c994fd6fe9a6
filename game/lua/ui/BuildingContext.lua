-- A building's screen in the "Town" framework: a panel with the building's name, opened by a
-- tap on the building in the town, photographed, and closed again after a second.
local UI = CS.Game.UISystem
local Log = CS.Engine.Debug.Log

local building = UI.LuaUIContext("Building")
local context = {}
local view = {}
local current, onClosed

function context.Init(self)
    local v = UI.LuaUIView("BuildingView")
    v:ConnectLua(view)
    self:RegisterView(v, false)
    v:AddStateUpdateListener(function(v, state)
        if state == UI.UIViewState.STATE_CLOSED and onClosed then
            Log("UI: BuildingView closed")
            local f = onClosed
            onClosed = nil
            f()
        end
    end)
end

function view.Open(self)
    Log("UI: BuildingView open for " .. current)
    local panel = self:LoadSceneObject("BuildingPanel", "ui/building", self.mViewRootNode)
    local name = panel and panel.Transform:Find("Window/Name")
    if name then name:GetComponent("Engine.UI.Text").text = current end
    self:DelayCall(self, 0.4, function() CS.Engine.ScreenCapture.CaptureScreenshot("town.png") end)
    self:DelayCall(self, 1.0, function(v) building:CloseView("BuildingView") end)
end

function view.Close(self)
    self:Closed()
end

-- Opens the screen for the named building; done() once it has closed.
BuildingScreen = {}
function BuildingScreen.Show(name, done)
    current, onClosed = name, done
    building:OpenView("BuildingView")
end

building:ConnectLua(context)
return building
