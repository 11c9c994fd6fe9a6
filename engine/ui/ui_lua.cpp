/*
 * Registers the drawable UI classes, canvases and their enumerations with Lua. BindUIGraphics runs
 * once per process: it binds the render classes, then the enumerations through BindEnums, then
 * Graphic followed by the Image, RawImage and Text classes that build on it, and last the canvas
 * classes. Members that are plain data are left to the type registry, so what appears here are
 * getters, setters and methods that have to run code.
 */
#include "engine/ui/ui_lua.h"

#include "engine/lua/lua.h"
#include "engine/render/camera.h"
#include "engine/render/render_lua.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace Engine::Lua {

namespace {

// Called only from the one-time initialiser in BindUIGraphics, which is what keeps these
// enumerations from being registered again.
void BindEnums() {
    Enum<RenderMode>("Engine.RenderMode")
        .Value("ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay)
        .Value("ScreenSpaceCamera", RenderMode::ScreenSpaceCamera)
        .Value("WorldSpace", RenderMode::WorldSpace);
    Enum<ImageType>("Engine.UI.ImageType")
        .Value("Simple", ImageType::Simple)
        .Value("Sliced", ImageType::Sliced)
        .Value("Tiled", ImageType::Tiled)
        .Value("Filled", ImageType::Filled);
    Enum<FillMethod>("Engine.UI.FillMethod")
        .Value("Horizontal", FillMethod::Horizontal)
        .Value("Vertical", FillMethod::Vertical)
        .Value("Radial360", FillMethod::Radial360);
    Enum<HorizontalWrapMode>("Engine.HorizontalWrapMode").Value("Wrap", HorizontalWrapMode::Wrap).Value("Overflow", HorizontalWrapMode::Overflow);
    Enum<ScaleMode>("Engine.UI.ScaleMode")
        .Value("ConstantPixelSize", ScaleMode::ConstantPixelSize)
        .Value("ScaleWithScreenSize", ScaleMode::ScaleWithScreenSize);
}

}  // namespace

void BindUIGraphics() {
    // The initialiser is executed on the first call only; an exception leaves it undone and the
    // next call repeats it from BindRendering on.
    static const bool done = [] {
        // Rendering goes first because the properties below hand out and accept Material, Sprite
        // and Texture2D objects.
        BindRendering();
        BindEnums();
        // Fields (colour, raycastTarget, the image's type and fill, the text's font size...) come
        // from the type registry; these are what needs code: dirty marking, held assets, queries.
        Class<Graphic>("Engine.UI.Graphic")
            .Base<Behaviour>()
            .Property("material", [](const Graphic& g) { return g.GetMaterial(); },
                      [](Graphic& g, const std::shared_ptr<Material>& m) { g.SetMaterial(m); })
            .Property("materialForRendering", [](Graphic& g) { return g.MaterialForRendering(); })
            .Property("defaultMaterial", [](const Graphic&) { return Graphic::DefaultGraphicMaterial(); })
            .Property("mainTexture", [](const Graphic& g) { return g.MainTexture(); })
            .Property("canvas", [](const Graphic& g) { return g.GetCanvas(); })
            .Property("rectTransform", [](const Graphic& g) { return g.GetRectTransform(); })
            .Method("SetAllDirty", &Graphic::SetAllDirty)
            .Method("SetLayoutDirty", &Graphic::SetLayoutDirty)
            .Method("SetVerticesDirty", &Graphic::SetVerticesDirty)
            .Method("SetMaterialDirty", &Graphic::SetMaterialDirty);
        // fillAmount is read straight from the field but assigned through SetFillAmount. Both it
        // and sprite therefore keep the component's own update code in the path of a script
        // assignment.
        Class<Image>("Engine.UI.Image")
            .Base<Graphic>()
            .Property("sprite", [](const Image& i) { return i.GetSprite(); }, [](Image& i, const std::shared_ptr<Sprite>& s) { i.SetSprite(s); })
            .Property("fillAmount", [](const Image& i) { return i.fillAmount; }, &Image::SetFillAmount);
        // The texture getter returns MainTexture(), the same call that backs mainTexture on
        // Graphic; what this property adds is the setter.
        Class<RawImage>("Engine.UI.RawImage")
            .Base<Graphic>()
            .Property("texture", [](const RawImage& r) { return r.MainTexture(); },
                      [](RawImage& r, const std::shared_ptr<Texture2D>& t) { r.SetTexture(t); });
        // The preferred sizes are computed queries without setters. Assigning font or fontSize
        // calls the matching setter on the component.
        Class<Text>("Engine.UI.Text")
            .Base<Graphic>()
            .Property("font", [](const Text& t) { return t.GetFont(); }, [](Text& t, const std::shared_ptr<Font>& f) { t.SetFont(f); })
            .Property("fontSize", [](const Text& t) { return t.fontSize; }, &Text::SetFontSize)
            .Property("preferredWidth", &Text::PreferredWidth)
            .Property("preferredHeight", &Text::PreferredHeight);
        // Only worldCamera can be assigned; the root canvas and the root test are answers a script
        // can read but not change.
        Class<Canvas>("Engine.Canvas")
            .Base<Behaviour>()
            .Property("worldCamera", &Canvas::WorldCamera, &Canvas::SetWorldCamera)
            .Property("isRootCanvas", &Canvas::IsRootCanvas)
            .Property("rootCanvas", &Canvas::RootCanvas);
        // alpha is the group's own settable value, while effectiveAlpha is a separate read-only
        // query.
        Class<CanvasGroup>("Engine.CanvasGroup")
            .Base<Behaviour>()
            .Property("alpha", &CanvasGroup::GetAlpha, &CanvasGroup::SetAlpha)
            .Property("effectiveAlpha", &CanvasGroup::EffectiveAlpha);
        // ScaleFor takes the screen size as arguments, so a script can ask for the scale at a size
        // of its choosing.
        Class<CanvasScaler>("Engine.UI.CanvasScaler")
            .Base<Behaviour>()
            .Method("ScaleFor", &CanvasScaler::ScaleFor, Names{"screenWidth", "screenHeight"});
        return true;
    }();
    (void)done;
}

}  // namespace Engine::Lua
