-- The town map after the screens: a ground of 12 x 12 cells (a few of them blocked) under a
-- top-down camera that the player drags and pinches (TopDownCamera), and the hero, who walks to
-- the cell the player taps with his walk animation (PlayerMoveControll and its Animator). The
-- play-through taps twice and then drags the map (game/input/playthrough.jsonl); the walk's
-- events are printed and a screenshot is taken in the middle of the first walk.
local Walk = {}

local Log = CS.Engine.Debug.Log
local V3, V2 = CS.Engine.Vector3, CS.Engine.Vector2
local GridMap = CS.Game.GridMapSystem
local Blocked = { {4, 4}, {4, 5}, {4, 6}, {4, 7}, {5, 7}, {6, 7}, {8, 2}, {8, 3}, {9, 3} }  -- as drawn on ground.png

local function Cell(p)
    return string.format("(%d, %d)", math.floor(p.x), math.floor(p.z))
end

local function MakeCamera()
    local object = CS.Engine.SceneObject("MapCamera")
    object.Transform.Position = V3(6, 20, 6)
    object.Transform.EulerAngles = V3(90, 0, 0)
    local camera = object:AddComponent(typeof(CS.Engine.Camera))
    camera.orthographic = true
    camera.orthographicSize = 7
    camera.isMain = true
    camera.depth = 1
    local topDown = object:AddComponent(typeof(GridMap.TopDownCamera))
    topDown.PanLimitBoundary = true
    topDown.PanLimitBoxMin = V2(2, 2)
    topDown.PanLimitBoxMax = V2(10, 10)
    topDown.ZoomMinSize, topDown.ZoomMaxSize = 4, 9
    topDown:AddCameraMoveEvent(function()
        Log("Walk: the camera came to rest over " .. Cell(object.Transform.Position))
    end)
    return topDown
end

local function MakeGround()
    local layout = CS.Engine.SceneObject("WalkMap"):AddComponent(typeof(CS.Engine.GridLayout))
    layout.cellSwizzle = 1  -- XZY: grid x and y are the ground's x and z
    local cells = GridMap.CellHandler.Instance
    cells:Init(12, 12, layout, V3(6, 0, 6))
    for _, c in ipairs(Blocked) do cells:SetCellBlock(c[1], c[2], true) end
end

-- Sets the map up and returns; the taps come from the player (or the input script).
function Walk.Play()
    local uiRoot = CS.Engine.SceneObject.Find("UIRoot")
    if uiRoot then uiRoot:SetActive(false) end
    MakeCamera()
    MakeGround()
    CS.GameFramework.GameAPI.InstantiateAsync("Ground", "walk", function() end)
    CS.GameFramework.GameAPI.InstantiateAsync("Hero", "walk", function(hero)
        local walkerObject = hero.Transform:Find("Walker")
        walkerObject.Position = V3(2, 0, 2)
        local walker = walkerObject.SceneObject:GetComponent(typeof(GridMap.PlayerMoveControll))
        local animator = walker.objPlayer:GetComponent(typeof(CS.Engine.Animator))
        -- The map router's integer events reach map objects: a signpost listens for walk ends.
        local signpost = CS.Engine.SceneObject("Signpost"):AddComponent(typeof(GridMap.ObjectBase))
        signpost:RegisterEventListenerFunc(10013, {}, function(_, content)
            Log("Walk: event 10013, " .. tostring(content) .. " ended a walk")
        end)
        Log("Walk: the hero stands at " .. Cell(walkerObject.Position) .. ", " .. animator.CurrentStateName)
        local walks = 0
        local tap = CS.AnyInput.TapGesture()
        tap:AddStateUpdated(function(state)
            if state ~= CS.AnyInput.GestureState.Ended or walker.bStartMove then return end
            walker:ClickScenceMove(function(started)
                Log("Walk: tap at " .. string.format("(%g, %g)", tap.Focus.x, tap.Focus.y) .. ", walking: " .. tostring(started)
                    .. ", animation " .. animator.CurrentStateName)
                if started and walks == 0 then
                    CS.Engine.Tween.To(function() return 0 end, function() end, 1, 0.4):OnComplete(function()
                        Log("Walk: mid-walk at " .. string.format("(%.2f, %.2f)", walkerObject.Position.x, walkerObject.Position.z))
                        CS.Engine.ScreenCapture.CaptureScreenshot("walk.png")
                    end)
                end
            end, function()
                walks = walks + 1
                Log("Walk: arrived at " .. Cell(walkerObject.Position) .. ", isWalking " .. tostring(animator:GetBool("isWalking")))
            end)
        end)
        CS.AnyInput.AnyInputSystem.Instance:AddGesture(tap)
    end)
end

return Walk
