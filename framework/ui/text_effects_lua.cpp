// Text effects and localization as scripts see them: CS.Game.UISystem.TextShowAlpha, AutoWrapEx,
// NoBreakingSpaceText, TextHelper, and CS.GameFramework.Localization.*.
#include <fmt/format.h>

#include "engine/core/transform.h"
#include "engine/lua/lua.h"
#include "engine/lua/lua_engine.h"
#include "framework/ui/localization.h"
#include "framework/ui/text_helpers.h"
#include "framework/ui/text_show_alpha.h"
#include "framework/ui/ui_lua.h"

namespace Game::UISystem {

namespace Lua = Engine::Lua;
namespace L10n = GameFramework::Localization;

namespace {

// A script value as composite formatting shows it.
std::string FormatArgument(const Engine::LuaValue& v) {
    // Turns one argument into text by its Lua type: 3 gives "3", true gives "True", and nil gives
    // an empty string that still takes its place in the list.
    switch (v.Type()) {
        case LUA_TNIL: return {};
        case LUA_TBOOLEAN: return v.As<bool>() ? "True" : "False";
        // Integers go through int64_t, which keeps every digit of a large id that a double could
        // round. Other numbers use fmt's shortest form, so 0.1 stays "0.1" where std::to_string
        // would give "0.100000".
        case LUA_TNUMBER: return v.IsInteger() ? std::to_string(v.As<int64_t>()) : fmt::format("{}", v.As<double>());
        case LUA_TSTRING: return v.As<std::string>();
        // Tables, functions and userdata show only their type name, never their content.
        default: return v.TypeName();
    }
}

}  // namespace

void BindTextEffects() {
    // The C++ enumerator ends in an underscore because NULL is a macro; scripts use the plain
    // name.
    Lua::Enum<TextShowType>("Game.UISystem.TextShowType")
        .Value("NULL", TextShowType::NULL_)
        .Value("WHOLE_WORD", TextShowType::WHOLE_WORD)
        .Value("LEFT_TO_RIGHT", TextShowType::LEFT_TO_RIGHT);
    // ChangeContent without a delayTime passes 1. AddCompleteListener takes the std::function by
    // value and moves it on, which saves a copy of the script's callback.
    Lua::Class<TextShowAlpha>("Game.UISystem.TextShowAlpha")
        .Base<Engine::Behaviour>()
        .Method("Run", &TextShowAlpha::Run)
        .Method("Stop", &TextShowAlpha::Stop)
        .Method("ChangeContent", &TextShowAlpha::ChangeContent, Lua::Defaults(1.0f), Lua::Names{"content", "delayTime"})
        .Method("ChangeEffectMode", &TextShowAlpha::ChangeEffectMode, Lua::Names{"mode"})
        .Method("AddCompleteListener", [](TextShowAlpha& t, std::function<void()> fn) { t.AddCompleteListener(std::move(fn)); },
                Lua::Names{"complete"})
        .Property("IsRunning", &TextShowAlpha::IsRunning);
    Lua::Class<AutoWrapEx>("Game.UISystem.AutoWrapEx").Base<Engine::Behaviour>();
    // Scripts get the same string that Replace puts in place of each space, copied into a
    // std::string.
    Lua::Class<NoBreakingSpaceText>("Game.UISystem.NoBreakingSpaceText")
        .Base<Engine::Behaviour>()
        .Constant("no_breaking_space", std::string(NoBreakingSpaceText::no_breaking_space));
    // CalculateWidthAndHeightOfText writes the message into tex, so a script that measures with a
    // visible text also changes what it shows.
    Lua::Class<TextHelper>("Game.UISystem.TextHelper")
        .Static("CalculateLengthOfText", &TextHelper::CalculateLengthOfText, Lua::Names{"message", "tex"})
        .Static("CalculateWidthAndHeightOfText", &TextHelper::CalculateWidthAndHeightOfText, Lua::Names{"message", "tex"});

    // Instance returns the address of the one manager, so scripts work on the shared object and
    // not on a copy. Calling GetAndFormatString with a key alone passes an empty argument list.
    Lua::Class<L10n::LocalizationManager>("GameFramework.Localization.LocalizationManager")
        .StaticProperty("Instance", [] { return &L10n::LocalizationManager::Instance(); })
        .Method("Init", &L10n::LocalizationManager::Init)
        .Method("GetString", &L10n::LocalizationManager::GetString, Lua::Names{"LC_key"})
        .Method("GetAndFormatString",
                [](L10n::LocalizationManager& m, const std::string& key, const std::vector<Engine::LuaValue>& args) {
                    std::vector<std::string> texts;
                    texts.reserve(args.size());
                    // One text is added per argument, in order, so positions match the script's
                    // call: 3, true, nil become "3", "True" and "".
                    for (const Engine::LuaValue& a : args) texts.push_back(FormatArgument(a));
                    return m.GetAndFormatString(key, texts);
                },
                Lua::Defaults(std::vector<Engine::LuaValue>()), Lua::Names{"LC_key", "args"})
        .Property("language", [](const L10n::LocalizationManager& m) { return m.language(); });
    // This class is itself a Text, while LocalizationTextExtension below is a separate Behaviour;
    // both offer the same key property and refresh method. Writing the property goes through the
    // setter, not straight to a field.
    Lua::Class<L10n::LocalizationText>("GameFramework.Localization.LocalizationText")
        .Base<Engine::Text>()
        .Property("LocalizationTextKey", &L10n::LocalizationText::LocalizationTextKey,
                  &L10n::LocalizationText::SetLocalizationTextKey)
        .Method("RefreshLocalizationText", &L10n::LocalizationText::RefreshLocalizationText);
    Lua::Class<L10n::LocalizationTextExtension>("GameFramework.Localization.LocalizationTextExtension")
        .Base<Engine::Behaviour>()
        .Property("LocalizationTextKey", &L10n::LocalizationTextExtension::LocalizationTextKey,
                  &L10n::LocalizationTextExtension::SetLocalizationTextKey)
        .Method("RefreshLocalizationText", &L10n::LocalizationTextExtension::RefreshLocalizationText);
}

}  // namespace Game::UISystem
