/*
 * Calls StaticType() on the UI component classes so that they are present in the type registry
 * before anything looks them up by name. The results are thrown away; the calls matter because
 * each one refers to code of its class, which makes the linker keep that class when the engine is
 * a static library.
 */
#include "engine/ui/ui_types.h"

#include "engine/render/render_types.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/content_fitters.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_module.h"
#include "engine/ui/raycaster.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/mask.h"
#include "engine/ui/mesh_effects.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/input_field.h"
#include "engine/ui/scrollbar.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/skeleton_graphic.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

namespace Engine {

// A new UI component that templates should find by name needs its include above and a line here.
// The casts to void only mark the results as deliberately ignored.
void RegisterUITypes() {
    // The render types are registered ahead of the UI types.
    RegisterRenderTypes();
    (void)Canvas::StaticType();
    (void)CanvasGroup::StaticType();
    (void)RectTransform::StaticType();
    (void)CanvasScaler::StaticType();
    (void)Image::StaticType();
    (void)RawImage::StaticType();
    (void)Text::StaticType();
    (void)EventSystem::StaticType();
    (void)PointerInputModule::StaticType();
    (void)GraphicRaycaster::StaticType();
    (void)PhysicsRaycaster::StaticType();
    (void)Selectable::StaticType();
    (void)Button::StaticType();
    (void)ScrollRect::StaticType();
    (void)Mask::StaticType();
    (void)RectMask2D::StaticType();
    (void)SkeletonGraphic::StaticType();
    (void)LayoutElement::StaticType();
    (void)HorizontalLayoutGroup::StaticType();
    (void)VerticalLayoutGroup::StaticType();
    (void)GridLayoutGroup::StaticType();
    (void)ContentSizeFitter::StaticType();
    (void)AspectRatioFitter::StaticType();
    (void)Shadow::StaticType();
    (void)Outline::StaticType();
    (void)Toggle::StaticType();
    (void)ToggleGroup::StaticType();
    (void)Slider::StaticType();
    (void)Scrollbar::StaticType();
    (void)InputField::StaticType();
    (void)Dropdown::StaticType();
}

}  // namespace Engine
