-- Version 2 of the play-through, shipped as a resource patch.
local Story = {}
local Log = CS.Engine.Debug.Log

function Story.Play()
    local hero = CS.Engine.SceneObject("Hero")
    hero.Transform.LocalPosition = CS.Engine.Vector3(3, 0, 4)
    Log("Story v2 (patched): the hero has moved on to " .. string.format("(%g, %g, %g)", hero.Transform.Position.x, hero.Transform.Position.y, hero.Transform.Position.z))
end

return Story
