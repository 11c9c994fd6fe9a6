-- Taps on world objects: colliders answer ray casts from the map camera's angle. A crate and a
-- trigger zone stand on the ground; a tap ray finds the crate, skips the zone unless asked, and
-- finds the crate again where it has moved to.
local Taps = {}

local Log = CS.Engine.Debug.Log
local P = CS.Engine.Physics
local V = CS.Engine.Vector3

local cameraOffset = V(-42, 60, -42)

local function place(name, position, type)
    local o = CS.Engine.SceneObject(name)
    o.Transform.Position = position
    return o, o:AddComponent(typeof(type))
end

local function tap(ground, triggers)
    local ray = CS.Engine.Ray(ground:Add(cameraOffset), V(42, -60, 42))
    local hit = P.Raycast(ray, 1000, P.AllLayers, triggers or CS.Engine.QueryTriggerInteraction.Ignore)
    return hit and string.format("%s at %.1f", hit.Transform.SceneObject.Name, hit.distance) or "nothing"
end

function Taps.Play()
    local crate, box = place("Crate", V(10, 1, 10), CS.Engine.BoxCollider)
    box.size = V(2, 2, 2)
    -- The zone hangs over the crate on the camera's line of sight.
    local zone, sphere = place("Zone", V(7.9, 3, 7.9), CS.Engine.SphereCollider)
    sphere.radius = 1.5
    sphere.isTrigger = true
    Log("Sample game: tap on the crate hits " .. tap(V(10, 0, 10)))
    Log("Sample game: the same tap with triggers hits " .. tap(V(10, 0, 10), CS.Engine.QueryTriggerInteraction.Collide))
    crate.Transform.Position = V(20, 1, 10)
    Log("Sample game: after the crate moves, a tap on its old place hits " .. tap(V(10, 0, 10))
        .. ", on its new place " .. tap(V(20, 0, 10)))
    Log("Sample game: colliders within 6 of the middle: " .. #P.OverlapSphere(V(15, 1, 10), 6))
    CS.Engine.Object.Destroy(crate)
    CS.Engine.Object.Destroy(zone)
end

return Taps
