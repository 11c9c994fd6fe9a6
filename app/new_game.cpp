/*
 * Writes a complete starter game to disk from text kept in constants: scripts, a configuration
 * table, a scene, a prefab and bundle manifests. NewGame pairs each text with its path, writes
 * them in one loop and deletes what it made when one cannot be written. The constants refer to
 * each other by name, as the login script does with the bundle ui/login, the prefab LoginPanel,
 * its child Title and the record greeting, so a name changed in one must change in the others.
 */
#include "app/new_game.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "app/game_runner.h"
#include "engine/lua/lua_registry.h"
#include "framework/app/script_classes.h"

namespace Velmora {
namespace fs = std::filesystem;

namespace {

// Load returns the very table DataMgr keeps in DataMgr.data, so raising data.plays here is what
// Save then stores. With nothing stored the count starts at 0, and the first run logs play number
// 1.
constexpr const char* kGame = R"lua(-- The entry module. The framework requires it when the Lua environment starts, and calls
-- Game.Start() once every manager is up and the UI has switched to the "Login" framework.
Game = {}

local Log = CS.Engine.Debug.Log
require("UIConfig")
require("ModelConfig")
require("DataMgr")

function Game.Start()
    local data = DataMgr.Load()
    data.plays = data.plays + 1
    DataMgr.Save(false)
    Log("Game.Start: play number " .. data.plays)
end

-- Called when the game stops (the Lua environment restarts or the application quits).
function Game:Stop()
    Log("Game:Stop")
end

return Game
)lua";

// Contexts holds script names, matching the files under lua/ui, while Frameworks holds the names
// given to the context objects: the script LoginContext creates the context called Login.
constexpr const char* kUIConfig = R"lua(-- The UI registry: the context scripts the UI manager runs at start-up, and the contexts that make
-- up each UI framework. At start the root switches to the framework "Login". The loading context
-- is never part of a framework.
UIConfig = {
    Contexts = {"LoadingContext", "LoginContext"},
    Frameworks = {
        Login = {"Login"},
    },
}
return UIConfig
)lua";

constexpr const char* kModelConfig = R"lua(-- The model scripts the model manager runs at start-up (none yet).
ModelConfig = {}
return ModelConfig
)lua";

// Save writes whatever DataMgr.data holds, which is nil until Load has run; Game.Start therefore
// loads first.
constexpr const char* kDataMgr = R"lua(-- The player's data, kept by the framework's save system. The framework calls DataMgr.Save(true)
-- when the game must save at once (going to the background, quitting).
DataMgr = { data = nil }
local Store = CS.GameFramework.StoreableSystem.StoreableManager

function DataMgr.Load()
    DataMgr.data = Store.Instance:LoadJson(nil) or { plays = 0 }
    return DataMgr.data
end

function DataMgr.Save(now)
    if now then
        Store.Instance:SaveJson(nil, DataMgr.data)
    else
        Store.Instance:SaveJsonAsync(nil, DataMgr.data)
    end
end

return DataMgr
)lua";

constexpr const char* kLoadingContext = R"lua(-- The loading context every game has: the framework shows it while a UI framework or a scene
-- loads. This one shows nothing yet; give its views templates as the game grows.
local UI = CS.Game.UISystem

local loading = UI.LoadingUIContext("Loading")
local peer = {}

function peer.Init(self)
    local full = UI.LuaUIView("LoadingView")
    full:ConnectLua({})
    self:RegisterLoadingView(full)
    local tiny = UI.LuaUIView("TinyLoadingView")
    tiny:ConnectLua({})
    self:RegisterTinyLoadingView(tiny)
end

loading:ConnectLua(peer)
return loading
)lua";

// TextRecord reaches a record in three steps, each filling a plain table through keep:
// tables.Text, then records.greeting, then the record's members, so that greeting.text is the
// sentence from config/Text.json. An unknown key gives nil, and Refresh then leaves the title
// alone and logs a question mark. Open sets view.panel before it calls Refresh, because Refresh
// looks for Title below that panel.
constexpr const char* kLoginContext = R"lua(-- The "Login" context: one view whose template comes from the bundle "ui/login". The view's
-- templates go under view.mViewRootNode; the view releases what it loaded when it is dismissed.
local UI = CS.Game.UISystem
local Log = CS.Engine.Debug.Log
local Config = CS.GameFramework.ConfigureSystem.LuaCfgUtils

local login = UI.LuaUIContext("Login")
local context = {}
local view = {}

-- A record of a configuration table (config/Text.json) as a plain Lua table.
local function TextRecord(key)
    local tables, records, record = {}, {}, {}
    local function keep(self, k, v) self[k] = v end
    Config.luaGetConfigure(Config.configureRoot(), tables, "Text", keep, keep, keep, keep)
    Config.luaGetConfigure(tables.Text, records, key, keep, keep, keep, keep)
    if records[key] == nil then return nil end
    Config.luaDumpConfigure(records[key], record, keep, keep, keep, keep)
    return record
end

function context.Init(self)
    local v = UI.LuaUIView("LoginView")
    v:ConnectLua(view)
    self:RegisterView(v, true)  -- open whenever the context is awake
end

function context.Awake(self) Log("Login awake") end

function view.Open(self)
    local panel = self:LoadSceneObject("LoginPanel", "ui/login", self.mViewRootNode)
    view.panel = panel
    view.Refresh(self)
end

-- Called after a live reload (velmora run --watch) changed this script while the view is open.
function view.Refresh(self)
    local title = view.panel and view.panel.Transform:Find("Title")
    local greeting = TextRecord("greeting")
    if title and greeting then title:GetComponent("Engine.UI.Text").text = greeting.text end
    Log("LoginView shows: " .. (greeting and greeting.text or "?"))
end

login:ConnectLua(context)
return login
)lua";

// The login script asks for this table as Text, after its file name. The member name text must be
// the same in _meta, in the record and in the Lua code that reads it.
constexpr const char* kText = R"json({
  "_meta": { "KeyType": 3, "MemberMeta": { "MemberMetas": [ { "Key": "text", "MetaType": 3 } ] } },
  "_data": {
    "greeting": { "text": "Hello from a new Velmora game" }
  }
}
)json";

// The title's dots stand only until view.Refresh puts the greeting in their place. The font
// reference names the bundle fonts, which ui/login lists as a dependency, and the asset
// wqy-microhei, the file name of kFont without its extension.
constexpr const char* kLoginPanel = R"json({
  "name": "LoginPanel",
  "components": [
    {"type": "Engine.RectTransform"},
    {"type": "Engine.Canvas", "fields": {"sortingOrder": 0}},
    {"type": "Engine.UI.CanvasScaler", "fields": {"uiScaleMode": 1, "referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5}}
  ],
  "children": [
    {
      "name": "Background",
      "components": [
        {"type": "Engine.RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
        {"type": "Engine.UI.Image", "fields": {"color": [0.16, 0.18, 0.3, 1]}}
      ]
    },
    {
      "name": "Title",
      "components": [
        {"type": "Engine.RectTransform", "fields": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5], "sizeDelta": [1100, 120], "anchoredPosition": [0, 0]}},
        {"type": "Engine.UI.Text", "fields": {"text": "...", "font": {"$ref": {"bundle": "fonts", "asset": "wqy-microhei", "type": "Font"}}, "fontSize": 64, "alignment": 4, "color": [1, 0.84, 0.35, 1]}}
      ]
    }
  ]
}
)json";

constexpr const char* kMainScene = R"json({
  "objects": [
    {"name": "EventSystem"},
    {"name": "UICamera", "components": [{"type": "Engine.Camera"}]},
    {"name": "InitCanvas", "components": [{"type": "Engine.CanvasGroup"}]},
    {"name": "GameRoot", "components": [{"type": "Game.VelmoraGameRoot"}]}
  ]
}
)json";

// The library path must stay the folder NewGame hands to WriteAnnotations, or the editor finds no
// descriptions of the bound classes.
constexpr const char* kLuarc = R"json({
  "runtime.version": "Lua 5.4",
  "workspace.library": [".velmora/annotations"]
}
)json";

// The font the new game's text uses, from the system's packages.
constexpr const char* kFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// An application identifier from the folder's name: letters and digits only.
std::string BundleIdFor(const fs::path& folder) {
    // My-Game 2 becomes com.example.mygame2. The casts to unsigned char are needed since the
    // character functions are undefined for negative values, which bytes above 127 have where char
    // is signed.
    std::string name;
    for (char c : folder.filename().string())
        if (std::isalnum(static_cast<unsigned char>(c))) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The part after the prefix starts with a letter: 2048 becomes game2048, and a name with no
    // usable character becomes plain game.
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) name = "game" + name;
    return "com.example." + name;
}

}  // namespace

int NewGame(const std::string& folderName) {
    std::error_code ec;
    const fs::path folder = fs::absolute(folderName, ec);
    // The error_code overloads return false instead of throwing. An existing empty folder is
    // accepted, and this rule is what lets the clean-up below delete everything in it: whatever is
    // there by then came from this run.
    if (fs::exists(folder, ec) && (!fs::is_directory(folder, ec) || !fs::is_empty(folder, ec))) {
        std::fprintf(stderr, "velmora new: %s exists and is not an empty folder; nothing was written\n", folderName.c_str());
        return kExitUsage;
    }
    const std::vector<std::pair<std::string, std::string>> files = {
        {"bin/Main.scene.json", kMainScene},
        {"bin/app.json", "{\"bundleId\": \"" + BundleIdFor(folder) + "\"}\n"},
        {"lua/Game.lua", kGame},
        {"lua/UIConfig.lua", kUIConfig},
        {"lua/ModelConfig.lua", kModelConfig},
        {"lua/DataMgr.lua", kDataMgr},
        {"lua/ui/LoadingContext.lua", kLoadingContext},
        {"lua/ui/LoginContext.lua", kLoginContext},
        {".luarc.json", kLuarc},
        {".gitignore", ".velmora/\n"},
        {"config/Text.json", kText},
        {"bundles/ui_login/bundle.json", "{\"name\": \"ui/login\", \"dependencies\": [\"fonts\"]}\n"},
        {"bundles/ui_login/LoginPanel.prefab.json", kLoginPanel},
        {"bundles/fonts/bundle.json", std::string("{\"name\": \"fonts\", \"files\": [\"") + kFont + "\"]}\n"},
        {"pack.json", "{\"resVersion\": \"260101.0000\"}\n"},
    };
    // Taken before the loop, whose first create_directories makes the folder. When only /games
    // exists and the target is /games/a/b, made climbs from b to /games/a and stops there, since
    // its parent exists. A folder that was already there is emptied but kept.
    const bool existed = fs::exists(folder, ec);
    // The outermost folder this run makes: on failure it goes with everything below it.
    fs::path made = folder;
    while (!existed && made.has_parent_path() && made.parent_path() != made && !fs::exists(made.parent_path(), ec)) made = made.parent_path();
    for (const auto& [path, text] : files) {
        const fs::path file = folder / path;
        // A failure here needs no test of its own: the file below cannot be opened then, and the
        // stream reports it.
        fs::create_directories(file.parent_path(), ec);
        std::ofstream out(file, std::ios::binary);
        out << text;
        // Closing flushes the buffer, so a full disk may show in the stream's state only now; the
        // test must come after it.
        out.close();
        if (!out) {
            // Half a game would only make the next try refuse the folder as not empty.
            if (existed)
                for (const auto& entry : fs::directory_iterator(folder, ec)) fs::remove_all(entry.path(), ec);
            else
                fs::remove_all(made, ec);
            std::fprintf(stderr, "velmora new: cannot write %s; nothing was kept\n", file.string().c_str());
            return kExitCannotStart;
        }
    }
    // The editor's view of every bound class (hidden folders are not packed).
    try {
        GameFramework::RegisterScriptClasses();
        Engine::Lua::WriteAnnotations(folder / ".velmora" / "annotations");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora new: the editor annotations were not written: %s\n", e.what());
    }
    // Only a warning, since the game's files are complete by now and the font's bundle merely
    // names this path.
    if (!fs::exists(kFont, ec))
        std::fprintf(stderr, "velmora new: the game's font %s is not installed, and the game does not pack until it is: "
                             "install the Debian package fonts-wqy-microhei (scripts/setup.sh does), or name another font in bundles/fonts/bundle.json\n",
                     kFont);
    std::printf("velmora new: wrote a game to %s\n  run it:          velmora run %s\n  develop with it: velmora run %s --watch --console --window\n",
                folder.string().c_str(), folderName.c_str(), folderName.c_str());
    return kExitClean;
}

}  // namespace Velmora
