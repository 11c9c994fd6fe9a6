#include "engine/ui/ui_types.h"

#include "engine/render/render_types.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/image.h"
#include "engine/ui/mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/skeleton_graphic.h"
#include "engine/ui/text.h"

namespace Engine {

void RegisterUITypes() {
    RegisterRenderTypes();
    (void)Canvas::StaticType();
    (void)CanvasGroup::StaticType();
    (void)RectTransform::StaticType();
    (void)CanvasScaler::StaticType();
    (void)Image::StaticType();
    (void)RawImage::StaticType();
    (void)Text::StaticType();
    (void)Mask::StaticType();
    (void)RectMask2D::StaticType();
    (void)SkeletonGraphic::StaticType();
}

}  // namespace Engine
