#pragma once
// The base of the widgets a player presses: whether it takes input (its own interactable flag
// and every canvas group above it), and how it shows its state on its target graphic — a colour
// tint faded over fadeDuration, or a sprite swap on an image. States: normal, highlighted (the
// pointer is over it), pressed (a pointer is down on it and over it), selected (the event
// system's selected object), disabled. A press selects it.
#include <vector>

#include "engine/bundle/asset.h"
#include "engine/core/component.h"
#include "engine/math/color.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/graphic.h"

namespace Engine {

class Graphic;
class Image;

enum class SelectableTransition : int32_t { None = 0, ColorTint = 1, SpriteSwap = 2 };
enum class SelectionState : int32_t { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };

struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.9608f, 0.9608f, 0.9608f, 1};
    Color pressedColor{0.7843f, 0.7843f, 0.7843f, 1};
    Color selectedColor{0.9608f, 0.9608f, 0.9608f, 1};
    Color disabledColor{0.7843f, 0.7843f, 0.7843f, 0.502f};
    float colorMultiplier = 1;  // the tint is the state's colour times this
    float fadeDuration = 0.1f;  // seconds of unscaled time
};

struct SpriteState {
    Ref<Sprite> highlightedSprite, pressedSprite, selectedSprite, disabledSprite;
};

class Selectable : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler,
                   public ICanvasGroupChangeHandler {
    VELMORA_TYPE(Selectable, Behaviour)
public:
    // Live selectables, in the order they were enabled.
    static const std::vector<Selectable*>& AllSelectables();

    // Its own flag and the canvas groups above it both allow input.
    bool IsInteractable() const;
    bool Interactable() const { return interactable; }
    void SetInteractable(bool value);
    // Makes it the event system's selected object.
    void Select();
    SelectionState CurrentSelectionState() const;
    Graphic* TargetGraphic() const { return targetGraphic.Get(); }
    // The target graphic as an image (sprite swap), or null.
    Image* GetImage() const;

    bool interactable = true;
    SelectableTransition transition = SelectableTransition::ColorTint;
    Ref<Graphic> targetGraphic;
    ColorBlock colors;
    SpriteState spriteState;

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;
    void OnSelect(BaseEventData& eventData) override;
    void OnDeselect(BaseEventData& eventData) override;
    void OnCanvasGroupChanged() override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    ~Selectable() override;

protected:
    // Shows the state (instant: no fade).
    virtual void DoStateTransition(SelectionState state, bool instant);
    void EvaluateAndTransition(bool instant = false);

    bool m_pointerInside = false;
    bool m_pointerDown = false;
    bool m_hasSelection = false;
    bool m_groupsAllowInteraction = true;
};

}  // namespace Engine
