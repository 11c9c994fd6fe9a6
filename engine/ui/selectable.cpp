/*
 * Turns pointer, selection and canvas-group events into one visible state on a target graphic. The
 * handlers record a flag and then call EvaluateAndTransition, which has CurrentSelectionState
 * derive the state from the flags and DoStateTransition show it as a tint or a sprite. Enabled
 * widgets stand in one shared list, joined in OnEnable and left in OnDisable or the destructor.
 * The type registration exposes the nested colours and sprites as flat properties.
 */
#include "engine/ui/selectable.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"

namespace Engine {

namespace {
// The member pointer is a template argument, so both lambdas reach the right colour without
// capturing anything.
template <Color ColorBlock::*M>
void ColorField(TypeBuilder<Selectable>& type, const char* name) {
    type.Property(name, ValueKind::Color, [](const Selectable& s) { return s.colors.*M; },
                  [](Selectable& s, const Value& v) { s.colors.*M = v.As<Color>(); });
}
// Gives null for a value that holds no object reference and for an object that is not a sprite, so
// writing either one clears the sprite slot.
Sprite* SpriteOf(const Value& v) { return v.Is<Ref<Object>>() ? dynamic_cast<Sprite*>(v.As<Ref<Object>>().Get()) : nullptr; }
}  // namespace

VELMORA_DEFINE_TYPE(Selectable, "Engine.UI.Selectable") {
    type.Field("interactable", &Selectable::interactable)
        .Field("transition", &Selectable::transition)
        .Field("targetGraphic", &Selectable::targetGraphic);
    ColorField<&ColorBlock::normalColor>(type, "normalColor");
    ColorField<&ColorBlock::highlightedColor>(type, "highlightedColor");
    ColorField<&ColorBlock::pressedColor>(type, "pressedColor");
    ColorField<&ColorBlock::selectedColor>(type, "selectedColor");
    ColorField<&ColorBlock::disabledColor>(type, "disabledColor");
    type.Property("colorMultiplier", ValueKind::Float, [](const Selectable& s) { return static_cast<double>(s.colors.colorMultiplier); },
                  [](Selectable& s, const Value& v) { s.colors.colorMultiplier = static_cast<float>(v.AsNumber()); })
        .Property("fadeDuration", ValueKind::Float, [](const Selectable& s) { return static_cast<double>(s.colors.fadeDuration); },
                  [](Selectable& s, const Value& v) { s.colors.fadeDuration = static_cast<float>(v.AsNumber()); });
    type.Property("highlightedSprite", ValueKind::Object, [](const Selectable& s) { return Ref<Object>(s.spriteState.highlightedSprite.Get()); },
                  [](Selectable& s, const Value& v) { s.spriteState.highlightedSprite = SpriteOf(v); })
        .Property("pressedSprite", ValueKind::Object, [](const Selectable& s) { return Ref<Object>(s.spriteState.pressedSprite.Get()); },
                  [](Selectable& s, const Value& v) { s.spriteState.pressedSprite = SpriteOf(v); })
        .Property("selectedSprite", ValueKind::Object, [](const Selectable& s) { return Ref<Object>(s.spriteState.selectedSprite.Get()); },
                  [](Selectable& s, const Value& v) { s.spriteState.selectedSprite = SpriteOf(v); })
        .Property("disabledSprite", ValueKind::Object, [](const Selectable& s) { return Ref<Object>(s.spriteState.disabledSprite.Get()); },
                  [](Selectable& s, const Value& v) { s.spriteState.disabledSprite = SpriteOf(v); });
}

namespace {
// A function-local static is built on the first call, whatever order globals initialise in. The
// pointers are raw and own nothing, so an entry must be gone before its widget is.
std::vector<Selectable*>& Live() {
    static std::vector<Selectable*> live;
    return live;
}
}  // namespace

// Returns the list itself, not a copy: enabling or disabling a widget while looping over it
// changes the vector and can invalidate the loop's iterators.
const std::vector<Selectable*>& Selectable::AllSelectables() { return Live(); }

bool Selectable::IsInteractable() const { return interactable && m_groupsAllowInteraction; }

void Selectable::SetInteractable(bool value) {
    if (interactable == value) return;
    interactable = value;
    // A widget that stops taking input gives up the selection first, so the state evaluated below
    // follows that change.
    if (!interactable)
        if (EventSystem* system = EventSystem::Current(); system && system->CurrentSelectedGameObject() == GetSceneObject())
            system->SetSelectedGameObject(nullptr);
    EvaluateAndTransition();
}

void Selectable::Select() {
    EventSystem* system = EventSystem::Current();
    // Does nothing without an event system, or while one reports that a selection is already under
    // way, so selection changes do not nest.
    if (!system || system->AlreadySelecting()) return;
    system->SetSelectedGameObject(GetSceneObject());
}

// The order of the tests is the priority: a selected widget under the pointer reports Selected,
// not Highlighted, and a press counts only while the pointer is still over the widget.
SelectionState Selectable::CurrentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (m_pointerDown && m_pointerInside) return SelectionState::Pressed;
    if (m_hasSelection) return SelectionState::Selected;
    if (m_pointerInside) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

Image* Selectable::GetImage() const { return dynamic_cast<Image*>(targetGraphic.Get()); }

void Selectable::DoStateTransition(SelectionState state, bool instant) {
    // An inactive widget ignores fades but still accepts instant changes, which lets OnDisable
    // reset the look.
    if (!IsActiveAndEnabled() && !instant) return;
    Color tint = colors.normalColor;
    // Stays null for Normal, so a sprite swap back to Normal removes the override.
    Sprite* sprite = nullptr;
    switch (state) {
    case SelectionState::Normal: break;
    case SelectionState::Highlighted: tint = colors.highlightedColor; sprite = spriteState.highlightedSprite.Get(); break;
    case SelectionState::Pressed: tint = colors.pressedColor; sprite = spriteState.pressedSprite.Get(); break;
    case SelectionState::Selected: tint = colors.selectedColor; sprite = spriteState.selectedSprite.Get(); break;
    case SelectionState::Disabled: tint = colors.disabledColor; sprite = spriteState.disabledSprite.Get(); break;
    }
    Graphic* g = targetGraphic.Get();
    if (!g) return;
    switch (transition) {
    case SelectableTransition::ColorTint: {
        // The multiplier scales alpha too and nothing is clamped here: a multiplier of 2 turns the
        // default pressed tint into 1.5686 per colour channel with alpha 2.
        const float m = colors.colorMultiplier;
        g->CrossFadeColor({tint.r * m, tint.g * m, tint.b * m, tint.a * m}, instant ? 0.0f : colors.fadeDuration, true, true);
        break;
    }
    case SelectableTransition::SpriteSwap:
        if (Image* image = GetImage()) image->SetOverrideSprite(sprite);
        break;
    case SelectableTransition::None: break;
    }
}

void Selectable::EvaluateAndTransition(bool instant) { DoStateTransition(CurrentSelectionState(), instant); }

void Selectable::OnPointerDown(PointerEventData& eventData) {
    if (eventData.button != InputButton::Left) return;
    if (IsInteractable()) Select();
    // Recorded even when input is refused; CurrentSelectionState tests for Disabled first, so the
    // press does not show.
    m_pointerDown = true;
    EvaluateAndTransition();
}

void Selectable::OnPointerUp(PointerEventData& eventData) {
    if (eventData.button != InputButton::Left) return;
    m_pointerDown = false;
    EvaluateAndTransition();
}

void Selectable::OnPointerEnter(PointerEventData&) {
    m_pointerInside = true;
    EvaluateAndTransition();
}

void Selectable::OnPointerExit(PointerEventData&) {
    // m_pointerDown is left set, so a held pointer that comes back shows Pressed again.
    m_pointerInside = false;
    EvaluateAndTransition();
}

void Selectable::OnSelect(BaseEventData&) {
    m_hasSelection = true;
    EvaluateAndTransition();
}

void Selectable::OnDeselect(BaseEventData&) {
    m_hasSelection = false;
    EvaluateAndTransition();
}

void Selectable::OnCanvasGroupChanged() {
    const bool allow = CanvasGroup::GroupsAllowInteraction(*GetSceneObject());
    // Skips the instant transition when the answer is unchanged, which would otherwise cut short a
    // running fade.
    if (allow == m_groupsAllowInteraction) return;
    m_groupsAllowInteraction = allow;
    EvaluateAndTransition(true);
}

void Selectable::Awake() {
    // A graphic assigned beforehand wins; otherwise the one on the same object is used, if there
    // is one.
    if (!targetGraphic) targetGraphic = GetSceneObject()->GetComponent<Graphic>();
}

void Selectable::OnEnable() {
    Live().push_back(this);
    // Group permission and selection may have changed while the widget was disabled, so both are
    // read afresh before the first state is shown.
    m_groupsAllowInteraction = CanvasGroup::GroupsAllowInteraction(*GetSceneObject());
    if (EventSystem* system = EventSystem::Current()) m_hasSelection = system->CurrentSelectedGameObject() == GetSceneObject();
    EvaluateAndTransition(true);
}

void Selectable::OnDisable() {
    std::erase(Live(), this);
    m_pointerInside = m_pointerDown = m_hasSelection = false;
    // Normal is passed directly because CurrentSelectionState would give Disabled for a widget
    // that is not interactable.
    DoStateTransition(SelectionState::Normal, true);
}

// Covers destruction without a preceding OnDisable; if the entry is already gone, the erase finds
// nothing.
Selectable::~Selectable() { std::erase(Live(), this); }

}  // namespace Engine
