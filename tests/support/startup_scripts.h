#pragma once
// What the start-up sequence asks of a game's scripts besides its Game.lua: the UI configuration
// with the loading context every game has, and the model list. Fixture games write these so that
// they boot without errors.
#include <string>
#include <utility>
#include <vector>

namespace VelmoraTest {

// The main scene a fixture game needs: the event system, the UI camera, the start-up canvas and
// the application root.
inline constexpr const char* kMainScene = R"({"objects": [
  {"name": "EventSystem"},
  {"name": "UICamera", "components": [{"type": "Engine.Camera"}]},
  {"name": "InitCanvas", "components": [{"type": "Engine.CanvasGroup"}]},
  {"name": "GameRoot", "components": [{"type": "Game.VelmoraGameRoot"}]}]})";

// (path below the game source, text) pairs.
inline std::vector<std::pair<std::string, std::string>> StartupScripts() {
    return {
        {"lua/UIConfig.lua", "UIConfig = { Contexts = {'Loading'}, Frameworks = { Login = {} } }\nModelConfig = {}\n"},
        {"lua/Loading.lua", "local loading = CS.Game.UISystem.LoadingUIContext('Loading')\n"
                            "loading:ConnectLua({ Init = function(self) end })\nreturn loading\n"},
    };
}

}  // namespace VelmoraTest
