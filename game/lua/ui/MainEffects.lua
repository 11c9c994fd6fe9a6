-- The main screen's effects: a circular wipe opening the screen, the news line as a marquee
-- (localized from the table LC_TEXT, which has a Chinese and an English column; the game shows
-- the zh_cn one), and the reward effect flying coins into the gold counter.
local TU = CS.Game.UISystem.TweenUtils
local L10n = CS.GameFramework.Localization.LocalizationManager.Instance
local Log = CS.Engine.Debug.Log

local MainEffects = {}

local opened, whenOpen = false, {}
local function Opened()
    opened = true
    for _, f in ipairs(whenOpen) do f() end
    whenOpen = {}
end

-- Runs f once the wipe has opened the screen (at once when it has): a picture taken while the
-- wipe is closed shows nothing but black.
function MainEffects.WhenOpen(f)
    if opened then f() else whenOpen[#whenOpen + 1] = f end
end

-- The wipe closes to a small circle, then opens the main screen.
function MainEffects.Wipe()
    opened = false
    local wipe = CS.Game.UISystem.UIManager.Instance.CircleWipe
    if VelmoraLua.IsNull(wipe) then
        Log("MainEffects: no circle wipe on the UI camera")
        Opened()
        return
    end
    wipe.FadeDuration = 0.15  -- quick: the shop opens on top a moment later
    wipe:FadeOut(function()
        Log(string.format("MainEffects: wipe closed at radius %.2f", wipe.Radius))
        CS.Engine.ScreenCapture.CaptureScreenshot("main_wipe.png")
        -- Opening starts from a closed circle: hold the small one for a moment first.
        CS.Engine.Tween.DelayedCall(0.1, function()
            wipe:FadeIn(function()
                Log("MainEffects: wipe open")
                Opened()
            end)
        end)
    end, CS.Engine.Vector2(0, 0), 0.3)
end

function MainEffects.Marquee(panel)
    local newsObject = panel.Transform:Find("News")
    if not newsObject then return end
    local news = newsObject:GetComponent("Engine.UI.Text")
    Log("MainEffects: news \"" .. news.text .. "\"")
    TU.TweenRollText(news, 1, 0.15)
end

-- Three coins pop out of the middle of the screen and fly into the gold counter.
function MainEffects.Reward(panel, gold, onDone)
    local from, target = panel.Transform:Find("Reward"), panel.Transform:Find("TopBar/CoinIcon")
    if not from or not target then return end
    local pool = CS.GameFramework.SceneObjectPool.Instance
    local item = pool:Create("GoodsItem", "ui/main/mainview", panel.Transform, true, CS.Engine.Vector3(0, 0, 0))
    if VelmoraLua.IsNull(item) then
        Log("MainEffects: no GoodsItem to fly")
        return
    end
    item.Transform.LocalPosition = from.LocalPosition
    local targetPos = panel.Transform:InverseTransformPoint(target.Position)
    local arrived = 0
    Log("MainEffects: three coins fly to the gold counter")
    CS.Engine.Tween.DelayedCall(0.3, function() CS.Engine.ScreenCapture.CaptureScreenshot("main_reward.png") end)
    TU.PlayItemEffects(3, item.Transform, target, targetPos, function()
        arrived = arrived + 1
        if arrived == 3 then
            Log("MainEffects: " .. L10n:GetAndFormatString("LC_TEXT_reward", {gold}))
            if onDone then onDone() end
        end
    end)
end

return MainEffects
