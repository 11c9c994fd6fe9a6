/*
 * Keeps an on/off state per toggle and lets a group hold its members to one being on. A toggle
 * joins its group when enabled and leaves when disabled; m_registeredIn records where it is
 * listed, while the group field only says where it belongs. Changes pass through Toggle::Set,
 * which consults an active group before it plays the effect and tells the listeners. The group
 * works on its members' state directly when it switches the others off.
 */
#include "engine/ui/toggle.h"

#include <algorithm>

#include "engine/core/scene_object.h"

namespace Engine {

VELMORA_DEFINE_TYPE(Toggle, "Engine.UI.Toggle") {
    type.Property("isOn", ValueKind::Bool, [](const Toggle& t) { return t.isOn; }, [](Toggle& t, const Value& v) { t.SetIsOn(v.As<bool>()); })
        .Property("toggleTransition", ValueKind::Int, [](const Toggle& t) { return static_cast<int64_t>(t.toggleTransition); },
                  [](Toggle& t, const Value& v) { t.toggleTransition = static_cast<ToggleTransition>(v.AsInteger()); })
        .Field("graphic", &Toggle::graphic)
        .Field("group", &Toggle::group);
}

VELMORA_DEFINE_TYPE(ToggleGroup, "Engine.UI.ToggleGroup") { type.Field("allowSwitchOff", &ToggleGroup::allowSwitchOff); }

// ---- Toggle

void Toggle::SetGroup(ToggleGroup* value) {
    // Leaves the old group first, so that it no longer counts this toggle among its members.
    if (m_registeredIn && m_registeredIn != value) m_registeredIn->UnregisterToggle(*this);
    group = value;
    m_registeredIn = nullptr;
    // An inactive toggle just stores the group; OnEnable registers it later.
    if (value && IsActiveAndEnabled()) {
        value->RegisterToggle(*this);
        m_registeredIn = value;
        if (isOn) value->NotifyToggleOn(*this);
    }
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (ToggleGroup* g = group.Get()) {
        g->RegisterToggle(*this);
        m_registeredIn = g;
        // An inactive group lists the toggle but switches nothing off; its own OnEnable settles
        // the state through EnsureValidState.
        if (isOn && g->IsActiveAndEnabled()) g->NotifyToggleOn(*this);
    }
    PlayEffect(true);
}

void Toggle::OnDisable() {
    // The group field stays set, so enabling the toggle again brings it back to the same group.
    if (m_registeredIn) m_registeredIn->UnregisterToggle(*this);
    m_registeredIn = nullptr;
    Selectable::OnDisable();
}

void Toggle::Start() { PlayEffect(true); }

void Toggle::SetIsOn(bool value) { Set(value, true); }
void Toggle::SetIsOnWithoutNotify(bool value) { Set(value, false); }

void Toggle::Set(bool value, bool notify) {
    if (isOn == value) return;
    // Written before the group is asked, since AnyTogglesOn must see the new state.
    isOn = value;
    ToggleGroup* g = m_registeredIn;
    if (g && g->IsActiveAndEnabled() && IsActiveAndEnabled()) {
        if (isOn) {
            // The others go off first, so their listeners hear false before this toggle's hear
            // true. Without notify they stay silent as well.
            g->NotifyToggleOn(*this, notify);
        } else if (!g->allowSwitchOff && !g->AnyTogglesOn()) {
            // The last member that was on stays on.
            isOn = true;
            // Returns before the effect and the event: to listeners, a refused switch-off never
            // happened.
            return;
        }
    }
    PlayEffect(toggleTransition == ToggleTransition::None);
    if (notify) onValueChanged.Invoke(isOn);
}

void Toggle::PlayEffect(bool instant) {
    Graphic* g = graphic.Get();
    if (!g) return;
    g->CrossFadeColor(Color(1, 1, 1, isOn ? 1.0f : 0.0f), instant ? 0.0f : 0.1f, true, true);
}

void Toggle::InternalToggle() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    SetIsOn(!isOn);
}

void Toggle::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button != InputButton::Left) return;
    InternalToggle();
}

void Toggle::OnSubmit(BaseEventData&) { InternalToggle(); }

// ---- ToggleGroup

ToggleGroup::~ToggleGroup() {
    // Clears the back pointers, so a toggle that outlives the group does not call into it from
    // OnDisable.
    for (Toggle* t : m_toggles) t->m_registeredIn = nullptr;
}

void ToggleGroup::RegisterToggle(Toggle& toggle) {
    // Registering twice is harmless: SetGroup with the current group comes here again.
    if (std::find(m_toggles.begin(), m_toggles.end(), &toggle) == m_toggles.end()) m_toggles.push_back(&toggle);
    toggle.m_registeredIn = this;
}

void ToggleGroup::UnregisterToggle(Toggle& toggle) {
    std::erase(m_toggles, &toggle);
    if (toggle.m_registeredIn == this) toggle.m_registeredIn = nullptr;
}

void ToggleGroup::NotifyToggleOn(Toggle& toggle, bool sendCallback) {
    // A copy: listeners may move members between groups.
    for (Toggle* t : std::vector<Toggle*>(m_toggles)) {
        // isOn is read at each turn, so a member that a listener has already switched off is not
        // told a second time.
        if (t == &toggle || !t->isOn) continue;
        t->isOn = false;
        t->PlayEffect(t->toggleTransition == ToggleTransition::None);
        if (sendCallback) t->onValueChanged.Invoke(false);
    }
}

bool ToggleGroup::AnyTogglesOn() const {
    return std::any_of(m_toggles.begin(), m_toggles.end(), [](const Toggle* t) { return t->isOn; });
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> on;
    for (Toggle* t : m_toggles)
        if (t->isOn) on.push_back(t);
    return on;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
    for (Toggle* t : m_toggles)
        if (t->isOn) return t;
    return nullptr;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    const bool saved = allowSwitchOff;
    // Without this, Set would refuse to switch off the last member that is on. The group's own
    // setting is restored after the loop.
    allowSwitchOff = true;
    // Walks a copy, because listeners may change the member list.
    for (Toggle* t : std::vector<Toggle*>(m_toggles)) t->Set(false, sendCallback);
    allowSwitchOff = saved;
}

// Members count in the order they registered. With A off, B on and C on, B stays on and C is
// switched off; this second step applies even when switching off is allowed.
void ToggleGroup::EnsureValidState() {
    if (!allowSwitchOff && !AnyTogglesOn() && !m_toggles.empty()) m_toggles.front()->SetIsOn(true);
    // More than one on (set up so, or joined while on): the first keeps its state.
    if (Toggle* first = GetFirstActiveToggle()) NotifyToggleOn(*first);
}

}  // namespace Engine
