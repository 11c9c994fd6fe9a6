-- The hero in the town (game/lua/Town.lua), once a building has been visited: the player drags
-- and pinches the town's camera (a TopDownCamera), and the hero walks to the cell the player taps
-- with his walk animation (PlayerMoveControll and its Animator, game/bundles/walk).
-- The play-through taps twice and then drags the map (game/input/playthrough.jsonl); the walk's
-- events are printed and a screenshot is taken in the middle of the first walk.
local Walk = {}

local Log = CS.Engine.Debug.Log
local V3I = CS.Engine.Vector3Int
local GridMap = CS.Game.GridMapSystem

local function Cell(world)
    local c = GridMap.CellHandler.Instance:WorldToGridMap(world)
    return string.format("(%d, %d)", c.x, c.y)
end

-- The town's camera is a TopDownCamera (game/bundles/map_town/MapCamera.prefab.json: its pan box
-- over the town and its zoom range): the walk only listens for it coming to rest.
local function MapCamera()
    local camera = CS.Engine.Camera.Main
    local topDown = camera.SceneObject:GetComponent(typeof(GridMap.TopDownCamera))
    topDown:AddCameraMoveEvent(function()
        Log("Walk: the camera came to rest over " .. Cell(camera.Transform.Position))
    end)
end

function Walk.Play()
    MapCamera()
    CS.GameFramework.GameAPI.InstantiateAsync("Hero", "walk", function(hero)
        local walkerObject = hero.Transform:Find("Walker")
        walkerObject.Position = GridMap.CellHandler.Instance:GridMapToWorld(V3I(-1, -2, 0))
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
                    CS.Engine.Tween.DelayedCall(0.4, function()
                        Log("Walk: mid-walk in cell " .. Cell(walkerObject.Position))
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
