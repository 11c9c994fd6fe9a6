/*
 * Builds tweens that drive one property of a UI component. Each shortcut hands a getter and a
 * setter to Make, which wraps them around a Ref to the component and sets that component as the
 * tween's target.
 */
#include "engine/tween/ui_shortcuts.h"

namespace Engine::Tweening {
namespace {

template <typename V, typename C, typename Get, typename Set>
Tween Make(C& c, V to, float duration, Get get, Set set) {
    // The closures hold a Ref instead of a plain reference and test it on each call: once the
    // component is gone, reading gives V{} and writing does nothing.
    Ref<C> ref(&c);
    return Tween::To(std::function<V()>([ref, get] { return ref ? get(*ref.Get()) : V{}; }),
                     std::function<void(V)>([ref, set](V v) {
                         if (ref) set(*ref.Get(), v);
                     }),
                     to, duration)
        .SetTarget(static_cast<Object*>(&c));
}

template <int Axis>
Tween AnchorAxis(RectTransform& r, float to, float d) {
    return Make<float>(r, to, d, [](RectTransform& x) { return x.AnchoredPosition()[Axis]; },
                       [](RectTransform& x, float v) {
                           // The position is read anew on each write and only one axis replaced,
                           // so an X and a Y tween can run on the same rectangle together.
                           Vector2 p = x.AnchoredPosition();
                           p[Axis] = v;
                           x.SetAnchoredPosition(p);
                       });
}

}  // namespace

Tween Fade(CanvasGroup& g, float to, float d) {
    return Make<float>(g, to, d, [](CanvasGroup& x) { return x.GetAlpha(); }, [](CanvasGroup& x, float v) { x.SetAlpha(v); });
}

Tween AnchorPos(RectTransform& r, Vector2 to, float d) {
    return Make<Vector2>(r, to, d, [](RectTransform& x) { return x.AnchoredPosition(); },
                         [](RectTransform& x, Vector2 v) { x.SetAnchoredPosition(v); });
}
Tween AnchorPosX(RectTransform& r, float to, float d) { return AnchorAxis<0>(r, to, d); }
Tween AnchorPosY(RectTransform& r, float to, float d) { return AnchorAxis<1>(r, to, d); }
Tween SizeDelta(RectTransform& r, Vector2 to, float d) {
    return Make<Vector2>(r, to, d, [](RectTransform& x) { return x.sizeDelta; },
                         [](RectTransform& x, Vector2 v) { x.SetSizeDelta(v); });
}

}  // namespace Engine::Tweening
