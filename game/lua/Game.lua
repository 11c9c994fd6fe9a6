-- The sample game's entry module. The framework requires it when the Lua environment starts and
-- calls Game.Start() once start-up has finished; the scripted play-through then ends the run.
Game = {}

local Log = CS.Engine.Debug.Log
local Config = require("Config")
require("DataMgr")
local Story = require("Story")
local Taps = require("Taps")
local Showcase = require("Showcase")
local Sound = require("Sound")
local Town = require("Town")
local Farm = require("Farm")
require("UIConfig")
require("ModelConfig")
require("UIPlaythrough")

function Game.Start()
    Log("Sample game: Game.Start (resource version " .. CS.Game.Hotfix.AssetUpdaterConfig.GetResVersion() .. ")")

    local greeting = Config.Record("Text", "greeting")
    Log("Sample game: " .. greeting.text)
    local sword = Config.Record("Item", 1)
    Log(string.format("Sample game: item 1 is %s, price %.1f, tags %s, size %dx%d, attack %d",
        sword.name, sword.price, table.concat(sword.tags, "+"), sword.size.w, sword.size.h, sword.effect.attack))
    Log(string.format("Sample game: item 2 costs %.1f", Config.Member("Item", 2, "price")))

    local data = DataMgr.Load()
    data.plays = data.plays + 1
    table.insert(data.inventory, sword.name)
    Log(string.format("Sample game: play number %d, inventory of %d", data.plays, #data.inventory))
    -- A belt with an empty middle slot: the save keeps the hole and the length.
    data.belt = data.belt or { sword.name, nil, "Apple" }
    Log(string.format("Sample game: belt of %d slots, slot 2 %s", #data.belt, data.belt[2] or "empty"))

    Story.Play()
    Taps.Play()
    Showcase.Start()
    Sound.Start()

    -- Asynchronous loads always answer in a later frame, also for a template that is loaded already:
    -- the second sparkle comes from memory and still arrives after the call has returned.
    local function Sparkle(onArrived)
        local asked = CS.Engine.Time.FrameCount
        CS.GameFramework.GameAPI.InstantiateAsync("Sparkle", "ui/common", function(sparkle)
            local later = CS.Engine.Time.FrameCount > asked
            CS.Engine.Object.Destroy(sparkle)
            onArrived(later)
        end)
    end
    Sparkle(function(first)
        Sparkle(function(second)
            Log("Sample game: two sparkles arrived, each in a later frame than asked: " .. tostring(first and second))
        end)
    end)

    UIPlaythrough.Start(function()
        DataMgr.Save(true)
        Sound.Click()
        Sound.Report()
        Log("Sample game: scripted play-through finished")
        Town.Show(function()
            Showcase.WhenInputDone(function()
                Farm.Visit(function() CS.Engine.Application.Quit() end)
            end)
        end)
    end)
end

function Game:Stop()
    Log("Sample game: Game:Stop")
end

return Game
