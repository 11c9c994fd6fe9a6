#pragma once
// A toggle: a selectable switched on and off by clicks (or submit), showing its state with its
// graphic (a checkmark: shown when on, faded or at once). In a toggle group, at most one member
// is on: switching one on switches the others off; unless the group allows switching off, a
// click on the member that is on leaves it on.
#include <vector>

#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace Engine {

class ToggleGroup;

enum class ToggleTransition : int32_t { None = 0, Fade = 1 };

class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
    VELMORA_TYPE(Toggle, Selectable)
public:
    bool IsOn() const { return isOn; }
    // Changes the state and tells the listeners (and the group) when it changed.
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);
    ToggleGroup* Group() const { return group.Get(); }
    void SetGroup(ToggleGroup* value);

    bool isOn = false;
    ToggleTransition toggleTransition = ToggleTransition::Fade;
    Ref<Graphic> graphic;
    Ref<ToggleGroup> group;
    UIEvent<bool> onValueChanged{"Toggle.onValueChanged"};

    void OnPointerClick(PointerEventData& eventData) override;
    void OnSubmit(BaseEventData& eventData) override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

private:
    friend class ToggleGroup;
    void Set(bool value, bool notify);
    void InternalToggle();
    void PlayEffect(bool instant);
    ToggleGroup* m_registeredIn = nullptr;
};

class ToggleGroup : public Behaviour {
    VELMORA_TYPE(ToggleGroup, Behaviour)
public:
    // Switches every other member off (the one given stays as it is).
    void NotifyToggleOn(Toggle& toggle, bool sendCallback = true);
    void RegisterToggle(Toggle& toggle);
    void UnregisterToggle(Toggle& toggle);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    // The first member that is on, or null.
    Toggle* GetFirstActiveToggle() const;
    void SetAllTogglesOff(bool sendCallback = true);
    // Without switch-off, one member must be on: the first when none is.
    void EnsureValidState();
    const std::vector<Toggle*>& Toggles() const { return m_toggles; }

    bool allowSwitchOff = false;

    void Start() override { EnsureValidState(); }
    void OnEnable() override { EnsureValidState(); }
    ~ToggleGroup() override;

private:
    std::vector<Toggle*> m_toggles;
};

}  // namespace Engine
