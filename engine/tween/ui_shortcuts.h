#pragma once
// Tweens of UI elements: a canvas group's alpha and a layout rectangle's position and size.
// Target and lifetime as for the transform shortcuts (engine/tween/shortcuts.h).
//
// The graphic and text colour (Color / Fade of a Graphic, Text) and the slider value join this
// file once those UI types exist, in the same form: Tween Color(Graphic&, Color, float), ...
#include "engine/tween/tween.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"

namespace Engine::Tweening {

Tween Fade(CanvasGroup& group, float to, float duration);

Tween AnchorPos(RectTransform& rect, Vector2 to, float duration);
Tween AnchorPosX(RectTransform& rect, float to, float duration);
Tween AnchorPosY(RectTransform& rect, float to, float duration);
Tween SizeDelta(RectTransform& rect, Vector2 to, float duration);

}  // namespace Engine::Tweening
