-- The login screen: preloads its panel, builds it when it opens; the player types a name into its
-- field and presses the login button (LuaBehaviour binds both to Lua). A run without an input
-- script has nobody to type: the play-through then fills the name in itself after a short delay.
local UI = CS.Game.UISystem
local Log = CS.Engine.Debug.Log
local Events = require("UIEvents")
local Sound = require("Sound")
local Account = require("Account")

local login = UI.LuaUIContext("Login")
local context = {}
local view = {}
local signedIn = false

local function SignIn(ctx, user)
    if signedIn then return end
    signedIn = true
    Log("UI: signing in as " .. user)
    Sound.Click()
    -- Through the publisher's SDK (its desktop emulator here): the main screen once it answers.
    Account.SignIn(function(userId)
        ctx:SendEvent(Events.LOGGED_IN, {user = user, userId = userId})
        UI.UIManager.Instance:ShowLoading("Main")
        UI.UIManager.Instance:ChangeUIFramework("Main")
        Sound.ToMain()
    end)
end

function context.Init(self)
    local v = UI.LuaUIView("LoginView")
    v:ConnectLua(view)
    self:RegisterView(v, true)
end

function context.Awake(self)
    Log("UI: Login awake")
    -- Registrations end when the context sleeps: register again at every wake.
    signedIn = false
    self:RegisterEventListenerFunc(Events.PLAYTHROUGH_START, function(owner, content, sender)
        if CS.Engine.Input.ScriptPlaying then return end  -- the script types and presses
        owner:DelayCall(owner, 1.5, function(ctx)
            if view.field then view.field.text = content.user end
            SignIn(ctx, content.user)
        end)
    end)
end

function context.Sleep(self) Log("UI: Login asleep") end

function view.GetPreloadResourceInfo(self)
    return {{UI.UIPreloadType.TYPE_TEMPLATE, UI.UIPreloadPriority.PRIORITY_STANDARD, "LoginPanel", "ui/login"}}
end

-- Gold motes drift up over the login screen. The panel draws with the UI camera (camera space,
-- on a plane 100 units ahead), so particles nearer the camera show over it.
local function AddMotes(panel)
    local camera = UI.UIManager.Instance.UICamera
    local canvas = panel and panel:GetComponent(typeof(CS.Engine.Canvas))
    if not camera or not canvas then return nil end
    canvas.renderMode = CS.Engine.RenderMode.ScreenSpaceCamera
    canvas.worldCamera = camera
    local motes = CS.Engine.SceneObject("LoginMotes")
    motes.Transform:SetParent(camera.Transform, false)
    motes.Transform.LocalPosition = CS.Engine.Vector3(0, -32, 50)
    local ps = motes:AddComponent(typeof(CS.Engine.ParticleSystem))
    ps.sortingOrder = 100  -- over every element of the panel, nested canvases included
    ps.startLifetime = 4.5
    ps.startSpeed = 13
    ps.startSize = 2.2
    ps.shapeAngle = 55
    ps.rateOverTime = 12
    ps.gravityModifier = -0.05
    ps.sizeOverLifetimeEnd = 0.3
    ps.colorOverLifetimeEnabled = true
    ps.colorOverLifetime = {{0, 1, 0.9, 0.45, 0}, {0.15, 1, 0.85, 0.35, 0.9}, {1, 1, 0.55, 0.15, 0}}
    ps.randomSeed = 12
    ps:Play()
    ps:Simulate(3)  -- already drifting when the screen first shows
    return motes
end

function view.Open(self)
    local panel = self:LoadSceneObject("LoginPanel", "ui/login", self.mViewRootNode)
    Log("UI: LoginView open, panel " .. (panel and panel.Name or "missing"))
    view.motes = AddMotes(panel)
    -- A picture of the screen once it is up (written only when the runner has a screenshot folder).
    self:DelayCall(self, 0.5, function() CS.Engine.ScreenCapture.CaptureScreenshot("login.png") end)
    -- The name field and the login button, bound to Lua functions through a LuaBehaviour.
    local field = panel and panel.Transform:Find("Panel/Field")
    local button = panel and panel.Transform:Find("Panel/Button")
    if field and button then
        local binder = panel:AddComponent(typeof(CS.GameFramework.LuaRuntimeSystem.LuaBehaviour))
        view.field = field:GetComponent("Engine.UI.InputField")
        binder:AddInputFiledEndEdit(field.SceneObject, function(self, go, text) Log("UI: name entered " .. text) end, view)
        binder:AddClick(button.SceneObject, function(self, go)
            local name = self.field.text
            SignIn(login, name ~= "" and name or "guest")
        end, view)
    end
    local version = panel and panel.Transform:Find("Version")
    if version then
        version:GetComponent("Engine.UI.Text").text = "v" .. CS.Engine.Application.Version .. " · 资源 " ..
            CS.Game.Hotfix.AssetUpdaterConfig.GetResVersion()
    end
end

function view.Close(self)
    Log("UI: LoginView closing")
    if view.motes then CS.Engine.Object.Destroy(view.motes) end
    view.motes = nil
    self:Closed()
end

login:ConnectLua(context)
return login
