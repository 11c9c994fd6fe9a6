-- The login screen: preloads its panel, builds it when it opens, and signs in when the
-- play-through asks (after a short delay, as a player would take).
local UI = CS.Game.UISystem
local Log = CS.Engine.Debug.Log
local Events = require("UIEvents")
local Sound = require("Sound")
local Account = require("Account")

local login = UI.LuaUIContext("Login")
local context = {}
local view = {}

function context.Init(self)
    local v = UI.LuaUIView("LoginView")
    v:ConnectLua(view)
    self:RegisterView(v, true)
end

function context.Awake(self)
    Log("UI: Login awake")
    -- Registrations end when the context sleeps: register again at every wake.
    self:RegisterEventListenerFunc(Events.PLAYTHROUGH_START, function(owner, content, sender)
        owner:DelayCall(owner, 1.5, function(ctx)
            Log("UI: signing in as " .. content.user)
            Sound.Click()
            Account.SignIn(function(userId)
                ctx:SendEvent(Events.LOGGED_IN, {user = content.user, userId = userId})
                UI.UIManager.Instance:ShowLoading("Main")
                UI.UIManager.Instance:ChangeUIFramework("Main")
                Sound.ToMain()
            end)
        end)
    end)
end

function context.Sleep(self) Log("UI: Login asleep") end

function view.GetPreloadResourceInfo(self)
    return {{UI.UIPreloadType.TYPE_TEMPLATE, UI.UIPreloadPriority.PRIORITY_STANDARD, "LoginPanel", "ui/login"}}
end

function view.Open(self)
    local panel = self:LoadSceneObject("LoginPanel", "ui/login", self.mViewRootNode)
    Log("UI: LoginView open, panel " .. (panel and panel.Name or "missing"))
    -- A picture of the screen once it is up (written only when the runner has a screenshot folder).
    self:DelayCall(self, 0.5, function() CS.Engine.ScreenCapture.CaptureScreenshot("login.png") end)
    local version = panel and panel.Transform:Find("Version")
    if version then
        version:GetComponent("Engine.UI.Text").text = "v" .. CS.Engine.Application.Version .. " · 资源 " ..
            CS.Game.Hotfix.AssetUpdaterConfig.GetResVersion()
    end
end

function view.Close(self)
    Log("UI: LoginView closing")
    self:Closed()
end

login:ConnectLua(context)
return login
