-- The town: a map of the main scene (a tile layer with blocked water, a dozen buildings and
-- decorations from templates, two fog areas) loaded once the UI play-through is done. It stands
-- at z = -100, behind the UI camera, with a camera of its own looking down on it. Tapping a
-- building opens its screen; the first tap on the shop lifts the east fog and plants a tree
-- near the middle of the screen, and the town is saved, so the next run starts from that.
local Town = {}

local Log = CS.Engine.Debug.Log
local G = CS.Game.GridMapSystem
local API = CS.GameFramework.GameAPI
local UI = CS.Game.UISystem

local manager = G.GridMapManager.Instance
local finished
local tapped = false

local function Finish()
    if finished then
        local f = finished
        finished = nil
        f()
    end
end

local function CountFogs(map)
    local n = 0
    for i = 1, #map:GetFogs() do if map:GetFogs()[i] then n = n + 1 end end
    return n
end

function Town.OnBuilding(self, transform, uid)
    Log("Sample game: tapped the " .. uid .. " building, opening its screen")
    manager:SetOutline(transform.SceneObject, true)
    BuildingScreen.Show(uid, function()
        manager:SetOutline(transform.SceneObject, false)
        if uid == "shop" and not tapped then
            tapped = true
            local map = manager:GetCurMap()
            if map:GetFogs()[1] then
                manager:RemoveFog(0)
                Log("Sample game: the shopkeeper lifts the east fog")
            end
            local tree = manager:CreateObject("Tree", "map/objects", true)
            tree.uid = "planted" .. #manager:GetObjects()
            manager:AddObject(tree)
            local p = tree:GetPosition()
            Log(string.format("Sample game: a tree planted at (%d, %d)", p.x, p.y))
            manager:SaveMap(false)
            Log("Sample game: the town is saved")
        end
        Finish()
    end)
end

-- Loads the town behind an empty UI framework and calls onDone once a building has been
-- visited (or after 12 s without a tap).
function Town.Show(onDone)
    finished = onDone
    Log("Sample game: walking into town")
    UI.UIManager.Instance:ChangeUIFramework("Town")
    -- The map camera draws first and clears the screen; the UI camera then only draws over it.
    UI.UIManager.Instance.UICamera.clearFlags = 3  -- depth only
    API.InstantiateAsync("MapCamera", "map/town", function()
        API.InstantiateAsync("Town", "map/town", function()
            manager:CreateMap("Town", function(map)
                Log(string.format("Sample game: town loaded from the %s: %d objects, %d fogs",
                    map.LoadedFromSave and "saved copy" or "package", #map:GetObjects(), CountFogs(map)))
                local cells = G.CellHandler.Instance
                Log(string.format("Sample game: the river blocks cell (2, -3): %s, the bridge (2, 0) is free: %s",
                    tostring(cells:IsCellBlocked(2, -3)), tostring(not cells:IsCellBlocked(2, 0))))
                for _, o in ipairs(map:GetObjects()) do
                    if o.type == G.ObjectType.Building then
                        G.ObjectHandler.Get(o):SetOnClick(Town, Town.OnBuilding, o.uid)
                    end
                end
                CS.Engine.Tween.DelayedCall(12, function()
                    if finished then Log("Sample game: nobody visited a building") end
                    Finish()
                end)
            end)
        end)
    end)
end

return Town
