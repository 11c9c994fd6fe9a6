// The UI materials and masking classes as scripts see them (CS.Game.UISystem.*), and the skeletal
// animation graphic (CS.Engine.UI.SkeletonGraphic).
#include "engine/core/transform.h"
#include "engine/lua/lua.h"
#include "engine/ui/skeleton_graphic.h"
#include "engine/ui/ui_lua.h"
#include "framework/ui/maskable_effect.h"
#include "framework/ui/stencil_mask.h"
#include "framework/ui/ui_image_modifer.h"
#include "framework/ui/ui_material_helper.h"
#include "framework/ui/ui_materials_lua.h"
#include "framework/ui/ui_skeleton_material_helper.h"

namespace Game::UISystem {

namespace Lua = Engine::Lua;

// Registers the UI material, masking and skeleton classes with the script layer, all inside one
// static initialiser. The shared graphic bindings come first, then the enums, then the classes
// with their bases, methods and properties, and last the hook for loaded subtrees. Member
// functions are bound directly where they fit; lambdas stand in where a reference has to be
// unwrapped, an argument cast or a field read.
void BindUIMaterials() {
    // C++ runs the initialiser of a local static once, even when threads arrive together, so a
    // repeated call registers nothing twice. An exception from it would leave the static unset,
    // and the next call would start again from the top.
    static const bool done = [] {
        Lua::BindUIGraphics();
        // The values are bit flags, so a script may add them: 1 + 4 = 5 asks for greyscale with
        // colour grading, and MODE_ALL is 1 + 2 + 4 = 7.
        Lua::Enum<UIMaterialMode>("Game.UISystem.UIMaterialMode")
            .Value("NONE", NONE)
            .Value("MODE_GRAYSCALE", MODE_GRAYSCALE)
            .Value("MODE_ZWRITE", MODE_ZWRITE)
            .Value("MODE_COLOR", MODE_COLOR)
            .Value("MODE_ALL", MODE_ALL);
        Lua::Enum<StencilRefType>("Game.UISystem.StencilRefType")
            .Value("notAcceptCull", StencilRefType::notAcceptCull)
            .Value("acceptCull", StencilRefType::acceptCull);
        // customZDepth, mMode, mCustomRenderQueue and the COLOR_MODE_ values are registry fields.
        Lua::Class<UIMaterialHelper>("Game.UISystem.UIMaterialHelper")
            .Base<Engine::Behaviour>()
            .Method("SetGrayModel", &UIMaterialHelper::SetGrayModel, Lua::Defaults(false), Lua::Names{"_mode", "_setAllChildren"})
            .Method("SetColorModel", &UIMaterialHelper::SetColorModel, Lua::Defaults(1.0f, 1.0f, 1.0f),
                    Lua::Names{"_mode", "brightness", "contrast", "saturation"})
            .Method("SetBrightness", &UIMaterialHelper::SetBrightness, Lua::Names{"v"})
            .Method("SetContrast", &UIMaterialHelper::SetContrast, Lua::Names{"v"})
            .Method("SetSaturation", &UIMaterialHelper::SetSaturation, Lua::Names{"v"})
            .Method("SetRenderQueue", &UIMaterialHelper::SetRenderQueue, Lua::Names{"q"})
            .Method("SetZDepth", &UIMaterialHelper::SetZDepth, Lua::Names{"depth"})
            .Method("RefreshMaterial", &UIMaterialHelper::RefreshMaterial);
        // Default arguments are not part of a member pointer's type, so here and in the class
        // above they are restated and must be kept in step with the header. SetChild's default is
        // cast because a bare nullptr would be deduced as std::nullptr_t instead of a Transform
        // pointer.
        Lua::Class<UIMaterialHelperEx>("Game.UISystem.UIMaterialHelperEx")
            .Base<Engine::Behaviour>()
            .Static("Get", [](Engine::SceneObject* root, int baseZWrite) { return UIMaterialHelperEx::Get(root, baseZWrite); },
                    Lua::Defaults(0), Lua::Names{"root", "baseZWrite"})
            .Property("mCustomHelper",
                      [](const UIMaterialHelperEx& g) {
                          // A fresh list for each read: changing it leaves the group's own list as
                          // it was, though the helpers in it are the real ones.
                          std::vector<UIMaterialHelper*> out;
                          // References whose helper is gone are skipped, so positions can shift:
                          // with the second of three gone, the script gets two entries and the
                          // third helper comes second.
                          for (const auto& h : g.mCustomHelper)
                              if (h.Get()) out.push_back(h.Get());
                          return out;
                      })
            .Method("Init", &UIMaterialHelperEx::Init)
            .Method("Reset", &UIMaterialHelperEx::Reset)
            .Method("SetChild", &UIMaterialHelperEx::SetChild, Lua::Defaults(static_cast<Engine::Transform*>(nullptr)), Lua::Names{"parent"})
            .Method("OnLoadSceneObjectOnUI", &UIMaterialHelperEx::OnLoadSceneObjectOnUI, Lua::Names{"trans"})
            .Method("RefreshMaterial", &UIMaterialHelperEx::RefreshMaterial)
            .Method("SetGrayMode", &UIMaterialHelperEx::SetGrayMode, Lua::Defaults(false), Lua::Names{"_mode", "_setAllChildren"})
            .Method("SetZDepth", &UIMaterialHelperEx::SetZDepth, Lua::Names{"depth"})
            .Method("SetBrightness", &UIMaterialHelperEx::SetBrightness, Lua::Names{"v"})
            .Method("SetContrast", &UIMaterialHelperEx::SetContrast, Lua::Names{"v"})
            .Method("SetSaturation", &UIMaterialHelperEx::SetSaturation, Lua::Names{"v"})
            .Method("SetModel", [](UIMaterialHelperEx& g, int mode) { g.SetModel(static_cast<uint8_t>(mode)); }, Lua::Names{"mode"})
            .Method("SetColorMode", &UIMaterialHelperEx::SetColorMode, Lua::Defaults(1.0f, 1.0f, 1.0f),
                    Lua::Names{"_mode", "brightness", "contrast", "saturation"});
        // Registered ahead of StencilMask, which names it as its base.
        Lua::Class<Engine::Mask>("Engine.UI.Mask").Base<Engine::Behaviour>();
        Lua::Class<StencilMask>("Game.UISystem.StencilMask")
            .Base<Engine::Mask>()
            .Property("mMaskMaterial", &StencilMask::mMaskMaterial);
        // A Graphic rather than a Mask, so it shares the property name mMaskMaterial with
        // StencilMask but not its base.
        Lua::Class<StencilCleaner>("Game.UISystem.StencilCleaner")
            .Base<Engine::Graphic>()
            .Property("mMaskMaterial", &StencilCleaner::mMaskMaterial);
        // Both properties have a getter and no setter: scripts can watch the state but not assign
        // it.
        Lua::Class<MaskableEffect>("Game.UISystem.MaskableEffect")
            .Base<Engine::Behaviour>()
            .Property("mIsDirty", [](const MaskableEffect& e) { return e.mIsDirty; })
            .Property("mMatCount", [](const MaskableEffect& e) { return e.mMatCount; });
        Lua::Class<MaskableObject>("Game.UISystem.MaskableObject").Base<Engine::Behaviour>();
        Lua::Class<UIImageModifer>("Game.UISystem.UIImageModifer")
            .Base<Engine::Behaviour>()
            .Property("m_tempMat", [](const UIImageModifer& m) { return m.m_tempMat; });
        // Assignment goes through SetUseMaterial rather than to the field, because the setter also
        // holds the shared pointer and hands the material to the graphics below at once. Writing
        // the field alone would do neither.
        Lua::Class<UISkeletonMaterialHelper>("Game.UISystem.UISkeletonMaterialHelper")
            .Base<Engine::Behaviour>()
            .Property("useMaterial", [](const UISkeletonMaterialHelper& h) { return h.useMaterial.Get(); },
                      [](UISkeletonMaterialHelper& h, const std::shared_ptr<Engine::Material>& m) { h.SetUseMaterial(m); });
        // SetAnimation loops unless the script passes false. The data asset and the texture are
        // written through their setters, while the animation's name and time are bound for
        // reading, so a change of animation goes through SetAnimation.
        Lua::Class<Engine::SkeletonGraphic>("Engine.UI.SkeletonGraphic")
            .Base<Engine::Graphic>()
            .Method("SetAnimation", &Engine::SkeletonGraphic::SetAnimation, Lua::Defaults(true), Lua::Names{"animation", "loop"})
            .Method("BonePosition", &Engine::SkeletonGraphic::BonePosition, Lua::Names{"bone"})
            .Property("AnimationName", &Engine::SkeletonGraphic::CurrentAnimation)
            .Property("AnimationTime", &Engine::SkeletonGraphic::AnimationTime)
            .Property("skeletonDataAsset", [](const Engine::SkeletonGraphic& g) { return g.skeletonDataAsset.Get(); },
                      [](Engine::SkeletonGraphic& g, const std::shared_ptr<Engine::TextAsset>& a) { g.SetSkeletonDataAsset(a); })
            .Property("texture", [](const Engine::SkeletonGraphic& g) { return g.texture.Get(); },
                      [](Engine::SkeletonGraphic& g, const std::shared_ptr<Engine::Texture2D>& t) { g.SetTexture(t); });
        // Inside the initialiser, so the hook is installed once, and after the classes it works
        // with are registered.
        InstallUIMaterialSeam();
        return true;
    }();
    (void)done;
}

}  // namespace Game::UISystem
