-- The play-through: what this resource version of the game does. The patch to version 2 changes
-- this file, so an updated client shows a different story.
local Story = {}
local Log = CS.Engine.Debug.Log

function Story.Play()
    local hero = CS.Engine.SceneObject("Hero")
    hero.Transform.LocalPosition = CS.Engine.Vector3(1, 0, 2)
    Log("Story v1: a hero appears at " .. string.format("(%g, %g, %g)", hero.Transform.Position.x, hero.Transform.Position.y, hero.Transform.Position.z))
end

return Story
