#pragma once
// How a scroll rectangle drives a scrollbar (the scrollbar widget implements it): the scroll
// rectangle sets the bar's value (its normalised position along that axis) and size (the visible
// fraction of the content) without being told back, and listens to the player's changes of the
// value. The scroll rectangle shows and hides the bar's object by its visibility mode.
#include <functional>

namespace Engine {

class RectTransform;

class IScrollbarLink {
public:
    virtual ~IScrollbarLink() = default;
    virtual float GetValue() const = 0;
    // Sets the value without calling the value-changed listeners.
    virtual void SetValueWithoutNotify(float value) = 0;
    // The handle's length as a fraction of the bar (0..1).
    virtual void SetSize(float size) = 0;
    // Listeners of the value the player changes; returns a token for the removal.
    virtual int AddValueChangedListener(std::function<void(float)> listener) = 0;
    virtual void RemoveValueChangedListener(int token) = 0;
};

}  // namespace Engine
