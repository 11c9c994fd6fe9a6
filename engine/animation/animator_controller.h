#pragma once
// An animator controller: parameters, states that play clips, and transitions between states on
// parameter conditions (and an exit time) with a blend duration. Read from JSON (a text asset in
// a bundle); docs/animation.md describes the format. Shared by every animator that plays it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animation_curve.h"

namespace Engine {

enum class AnimatorParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

// What a curve animates: a component (by type name) on the object at `path` below the animator
// ("" the animator's own object), one field, one channel of it (x y z w, r g b a; -1: the
// field is a number).
struct CurveBinding {
    std::string path;
    std::string component;
    std::string field;
    int channel = -1;
};

struct AnimationClip {
    struct Curve {
        CurveBinding binding;
        AnimationCurve curve;
    };
    // Sprite frames: each key shows its sprite from its time on.
    struct SpriteTrack {
        CurveBinding binding;
        std::vector<std::pair<float, std::string>> keys;
    };
    std::string name;
    float length = 1;
    bool loop = false;
    std::vector<Curve> curves;
    std::vector<SpriteTrack> sprites;
};

enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    int parameter = 0;  // index into the parameters
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;
};

struct AnimatorTransition {
    int from = -1;  // -1: from any state (to another one)
    int to = 0;
    float duration = 0;  // seconds of blending
    bool hasExitTime = false;
    float exitTime = 1;  // normalized time of the source state
    std::vector<AnimatorCondition> conditions;
};

struct AnimatorState {
    std::string name;
    int clip = -1;  // -1: an empty state (a second per cycle, animates nothing)
    float speed = 1;
};

class AnimatorController {
public:
    // Throws FormatError naming the asset and, for errors inside one, the state.
    static std::shared_ptr<AnimatorController> Parse(std::string_view json, const std::string& assetName);

    const std::string& Name() const noexcept { return m_name; }
    const std::vector<AnimatorParameter>& Parameters() const noexcept { return m_parameters; }
    const std::vector<AnimatorState>& States() const noexcept { return m_states; }
    const std::vector<AnimationClip>& Clips() const noexcept { return m_clips; }
    const std::vector<AnimatorTransition>& Transitions() const noexcept { return m_transitions; }
    int DefaultState() const noexcept { return m_defaultState; }
    int FindState(std::string_view name) const noexcept;
    int FindParameter(std::string_view name) const noexcept;

private:
    static std::shared_ptr<AnimatorController> ParseChecked(std::string_view json, const std::string& assetName);

    std::string m_name;
    std::vector<AnimatorParameter> m_parameters;
    std::vector<AnimatorState> m_states;
    std::vector<AnimationClip> m_clips;
    std::vector<AnimatorTransition> m_transitions;
    int m_defaultState = 0;
};

}  // namespace Engine
