#include "engine/ui/ui_types.h"

#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"

namespace Engine {

void RegisterUITypes() {
    (void)Canvas::StaticType();
    (void)CanvasGroup::StaticType();
    (void)RectTransform::StaticType();
}

}  // namespace Engine
