-- Tweens and input in the sample game: a coin hops along a tween sequence, and the touches,
-- keys and application events of the play-through's input script (game/input/playthrough.jsonl,
-- replayed by scripts/run-game.sh) are read frame by frame.
local Showcase = {}
local Log = CS.Engine.Debug.Log
local Input, Tween, Ease = CS.Engine.Input, CS.Engine.Tween, CS.Engine.Ease
local Vector3 = CS.Engine.Vector3

local whenInputDone

local function Where(v)
    return string.format("(%g, %g)", v.x, v.y)
end

local function HopTheCoin()
    local coin = CS.Engine.SceneObject("Coin").Transform
    local seq = Tween.Sequence()
    seq:Append(coin:TweenLocalMove(Vector3(2, 0, 0), 0.4):SetEase(Ease.OutQuad))
        :Join(coin:TweenScale(1.5, 0.4))
        :AppendCallback(function() Log("Showcase: the coin slid to " .. Where(coin.LocalPosition) .. ", scale " .. coin.LocalScale.x) end)
        :AppendInterval(0.1)
        :Append(coin:TweenLocalJump(Vector3(4, 0, 0), 1, 2, 0.6))
        :Append(coin:TweenScale(1, 0.2):SetEase(Ease.InBack))
        :SetTarget(coin)
        :OnComplete(function()
            Log(string.format("Showcase: the coin landed at %s after %.2f s", Where(coin.LocalPosition), seq:Elapsed()))
        end)
end

-- Reads this frame's touches and keys; runs as the update of an endless tween (the per-frame
-- hook a script has until Lua behaviours land).
local function ReadInput()
    for _, touch in ipairs(Input.Touches) do
        if touch.phase == CS.Engine.TouchPhase.Began then
            Log(string.format("Showcase: finger %d down at %s, tap %d", touch.fingerId, Where(touch.position), touch.tapCount))
        elseif touch.phase == CS.Engine.TouchPhase.Ended then
            Log(string.format("Showcase: finger %d up at %s", touch.fingerId, Where(touch.position)))
        end
    end
    if Input.GetKeyDown("return") then Log("Showcase: return pressed") end
    if Input.InputString ~= "" then Log("Showcase: typed \"" .. Input.InputString .. "\"") end
    if whenInputDone and not Input.ScriptPlaying then
        local fn = whenInputDone
        whenInputDone = nil
        fn()
    end
end

-- Calls fn once the replayed input script (if any) has delivered its last event.
function Showcase.WhenInputDone(fn)
    whenInputDone = fn
end

function Showcase.Start()
    HopTheCoin()
    Tween.To(function() return 0 end, function() end, 1, 1):SetLoops(-1):OnUpdate(ReadInput):SetId("input reader")
    CS.Engine.ApplicationEvents.Subscribe(function(kind, value)
        if kind == CS.Engine.ApplicationEventKind.Pause then
            Log(value and "Showcase: the game went to the background" or "Showcase: the game is back")
        end
    end)
end

return Showcase
