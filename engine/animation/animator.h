#pragma once
// The animator: plays an animator controller on its object and the objects below it. Scripts and
// game code set its parameters; every frame after the routines (docs/frame-order.md, step 6) each
// live animator advances its state, takes the first transition whose conditions hold (from any
// state first, then from the current one, in the controller's order) and writes its clips'
// curves, blending two states while a transition lasts.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animator_controller.h"
#include "engine/core/component.h"
#include "engine/core/value.h"

namespace Engine {

class Sprite;
class TextAsset;
struct FieldInfo;

class Animator : public Behaviour {
    VELMORA_TYPE(Animator, Behaviour)
public:
    // Finds the sprites of sprite frames by name (the asset system sets it; a game or a test may).
    using SpriteLookup = std::function<std::shared_ptr<Sprite>(const std::string& name)>;
    static inline SpriteLookup DefaultSpriteLookup;

    float speed = 1;
    // From a template: the controller's JSON text asset (read when the animator first starts,
    // unless a controller was set before) and the sprites its sprite frames name.
    Ref<TextAsset> controller;
    std::vector<Ref<Sprite>> sprites;

    // Starts the controller from its default state with its parameters' defaults (null stops).
    void SetController(std::shared_ptr<AnimatorController> controller);
    const std::shared_ptr<AnimatorController>& Controller() const noexcept { return m_controller; }
    // Parses and sets a controller; a bad one is logged with its asset and state, and leaves
    // the animator without a controller. Returns whether it took it.
    bool LoadController(std::string_view json, const std::string& assetName);
    void SetSpriteLookup(SpriteLookup lookup) { m_spriteLookup = std::move(lookup); }

    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);

    // Jumps to a state at once (any transition stops).
    void Play(std::string_view stateName, float normalizedTime = 0);
    std::string CurrentStateName() const;
    float NormalizedTime() const;  // of the current state; grows past 1 while a loop repeats
    bool IsInTransition() const noexcept { return m_next >= 0; }
    std::string NextStateName() const;
    bool IsName(std::string_view stateName) const { return CurrentStateName() == stateName; }

    // One step of `seconds` (the frame calls it with the frame's delta time times `speed`).
    void Advance(float seconds);

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Target {
        Ref<Component> component;
        const FieldInfo* field = nullptr;
        int channel = -1;
        int kind = 0;  // how to write it: see animator.cpp
    };
    struct Channel {
        float value = 0, weight = 0;
    };
    struct SpriteSlot {
        Sprite* sprite = nullptr;
        float weight = -1;
    };

    void LoadControllerAsset();
    int ParameterIndex(std::string_view name, AnimatorParameterType type, const char* caller) const;
    void Bind();
    int TargetOf(const CurveBinding& b);
    bool ConditionsHold(const AnimatorTransition& t) const;
    void StartTransition(const AnimatorTransition& t);
    void Sample(int state, float time, float weight);
    void Apply();
    float StateLength(int state) const;
    Sprite* FindSprite(const std::string& name);

    std::shared_ptr<AnimatorController> m_controller;
    SpriteLookup m_spriteLookup;
    std::vector<float> m_floats;  // every parameter's value (ints, bools and triggers too)
    int m_state = -1, m_next = -1;
    float m_time = 0, m_nextTime = 0;             // seconds into each state
    float m_transitionTime = 0, m_transitionDuration = 0;
    std::vector<Target> m_targets;                // one per animated field channel
    std::vector<Channel> m_channels;              // per target, this frame
    std::vector<std::vector<int>> m_curveTargets;   // per clip, per curve: the target index
    std::vector<std::vector<int>> m_spriteTargets;  // per clip, per sprite track
    std::vector<std::vector<std::vector<Ref<Sprite>>>> m_spriteFrames;  // per clip, track, key
    std::vector<std::shared_ptr<Sprite>> m_keepAlive;  // the sprites the lookups gave
    std::vector<SpriteSlot> m_spriteSlots;        // per target, this frame
};

}  // namespace Engine
