/*
 * Exposes the wipe and the engine's blur to Lua and touches the effect types so that they are
 * registered. The engine's own bindings go in first, then the types, the wipe shader, and the
 * script classes with ImageEffect ahead of the CircleWipe that derives from it. The decoration
 * components get no methods or properties here, just their StaticType call.
 */
#include "framework/effects/effects_lua.h"

#include "engine/core/transform.h"
#include "engine/lua/lua.h"
#include "engine/lua/lua_engine.h"
#include "engine/ui/ui_blur.h"
#include "engine/ui/ui_events_lua.h"
#include "engine/ui/ui_lua.h"
#include "engine/ui/ui_widgets_lua.h"
#include "framework/effects/circle_wipe.h"
#include "framework/effects/decorations.h"

namespace Game::UI::Effects {

namespace Lua = Engine::Lua;

void RegisterLuaClasses() {
    // A static initialiser runs once even with concurrent callers. If a binding throws, done stays
    // uninitialised and the next call starts again from the top.
    static const bool done = [] {
        Lua::BindEngineCore();
        Lua::BindUIGraphics();  // the blur is a graphic
        Lua::BindUIWidgets();   // and the event handles its notifications are
        (void)CircleWipe::StaticType();
        (void)Engine::UIBlur::StaticType();
        (void)UIBlurFade::StaticType();
        (void)ParallaxBackground::StaticType();
        (void)ListDownMoveAnimate::StaticType();
        (void)Rotate::StaticType();
        (void)DellDestroy::StaticType();
        // Makes the wipe shader available by name before the first CircleWipe awakes.
        RegisterCircleWipeShader();
        Lua::Class<Engine::ImageEffect>("Engine.ImageEffect").Base<Engine::Behaviour>();
        // The lambdas pick between the C++ overloads; the one-argument FadeOut closes to radius 0
        // around the screen's centre. The Enabled setter ignores its value, so assigning true from
        // a script also stops the drawing.
        Lua::Class<CircleWipe>("Game.UI.Effects.CircleWipe")
            .Base<Engine::ImageEffect>()
            .Constant("MaxRadius", CircleWipe::MaxRadius)
            .Method("FadeOut", [](CircleWipe& w, std::function<void()> done) { w.FadeOut(std::move(done)); },
                    Lua::Names{"onComplete"})
            .Method("FadeOut",
                    [](CircleWipe& w, std::function<void()> done, Engine::Vector2 offset, float radius) {
                        w.FadeOut(std::move(done), offset, radius);
                    },
                    Lua::Names{"onComplete", "wipeOffset", "wipeRadius"})
            .Method("FadeIn", [](CircleWipe& w, std::function<void()> done) { w.FadeIn(std::move(done)); },
                    Lua::Names{"onComplete"})
            .Property("FadeColor", [](const CircleWipe& w) { return w.fadeColour; }, &CircleWipe::SetFadeColor)
            .Property("FadeDuration", [](const CircleWipe& w) { return w.fadeDuration; }, &CircleWipe::SetFadeDuration)
            .Property("Enabled", &CircleWipe::Enabled, &CircleWipe::SetEnabled)
            .Property("Radius", &CircleWipe::Radius);
        // Scripts subscribe to the same three events that UIBlurFade uses, so a blur begun from
        // Lua also drives the canvas group's fade.
        Lua::Class<Engine::UIBlur>("Engine.UI.UIBlur")
            .Base<Engine::Graphic>()
            .Property("Intensity", &Engine::UIBlur::GetIntensity, &Engine::UIBlur::SetIntensity)
            .Method("ApplyIntensity", &Engine::UIBlur::ApplyIntensity)
            .Method("BeginBlur", &Engine::UIBlur::BeginBlur, Lua::Names{"speed"})
            .Method("EndBlur", &Engine::UIBlur::EndBlur, Lua::Names{"speed"})
            .Property("IsBlurring", &Engine::UIBlur::IsBlurring)
            .Property("onBlurBegan", Lua::EventOf(&Engine::UIBlur::onBlurBegan))
            .Property("onBlurChanged", Lua::EventOf(&Engine::UIBlur::onBlurChanged))
            .Property("onBlurEnded", Lua::EventOf(&Engine::UIBlur::onBlurEnded));
        return true;
    }();
    (void)done;
}

}  // namespace Game::UI::Effects
