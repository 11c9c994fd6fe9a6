/*
 * Builds tweens that move, turn, scale, jump, punch and shake a transform. Every shortcut ends in
 * a tween whose getter and setter hold a Ref to the transform and do nothing once it is gone, and
 * whose target is that transform. Plain values go through Make, single components through Axis on
 * top of it, and offset shapes through Shaped for positions or ShapedProperty for angles and
 * scale. Rotations split on the mode: Euler angles mixed as plain numbers, or quaternions.
 */
#include "engine/tween/shortcuts.h"

namespace Engine::Tweening {
namespace {

// Getter and setter of one transform property that do nothing once the object is gone (a
// nested tween is not checked for its target each frame).
template <typename V, typename Get, typename Set>
Tween Make(Transform& t, V to, float duration, Get get, Set set) {
    // The tween may outlive the transform, so the closures keep a Ref and test it at each call
    // instead of holding the raw reference.
    Ref<Transform> ref(&t);
    return Tween::To(std::function<V()>([ref, get] { return ref ? get(*ref.Get()) : V{}; }),
                     std::function<void(V)>([ref, set](V v) {
                         if (ref) set(*ref.Get(), v);
                     }),
                     to, duration)
        .SetTarget(static_cast<Object*>(&t));
}

// Reads the whole vector at each write and replaces one component, so the other two keep whatever
// they hold then. MoveX and MoveY can therefore run on one transform together, where two
// whole-vector moves would overwrite each other.
template <typename Get, typename Set>
Tween Axis(Transform& t, float to, float duration, int axis, Get get, Set set) {
    // Captures the accessors by value, since the closures live on in the tween after this call
    // returns.
    return Make<float>(t, to, duration, [get, axis](Transform& x) { return get(x)[axis]; },
                       [get, set, axis](Transform& x, float v) {
                           Vector3 p = get(x);
                           p[axis] = v;
                           set(x, p);
                       });
}

// Accessors passed to Make and Axis. They take the transform as an argument and capture nothing,
// so the check for a destroyed object stays in Make alone.
const auto kPos = [](Transform& x) { return x.Position(); };
const auto kSetPos = [](Transform& x, Vector3 v) { x.SetPosition(v); };
const auto kLocalPos = [](Transform& x) { return x.LocalPosition(); };
const auto kSetLocalPos = [](Transform& x, Vector3 v) { x.SetLocalPosition(v); };
const auto kScale = [](Transform& x) { return x.LocalScale(); };
const auto kSetScale = [](Transform& x, Vector3 v) { x.SetLocalScale(v); };

// Takes a maker instead of finished arguments, so jumps, punches and shakes share one guarded
// getter and setter. The maker runs before this returns, which is why the callers may capture
// their parameters by reference.
template <typename Make3>
Tween Shaped(Transform& t, Make3 make, bool local) {
    Ref<Transform> ref(&t);
    std::function<Vector3()> get = [ref, local] { return ref ? (local ? ref->LocalPosition() : ref->Position()) : Vector3{}; };
    std::function<void(Vector3)> set = [ref, local](Vector3 v) {
        if (!ref) return;
        // Start and writes must use the same space; the one flag picks it for both closures.
        local ? ref->SetLocalPosition(v) : ref->SetPosition(v);
    };
    return make(std::move(get), std::move(set)).SetTarget(static_cast<Object*>(&t));
}

// Punches and shakes of the Euler angles or the scale.
template <typename Make3>
Tween ShapedProperty(Transform& t, Make3 make, bool rotation) {
    // Same guard as in Shaped, with the flag choosing between angles and scale. The offsets are
    // added to the values read at the start, component by component.
    Ref<Transform> ref(&t);
    std::function<Vector3()> get = [ref, rotation] {
        return ref ? (rotation ? ref->LocalEulerAngles() : ref->LocalScale()) : Vector3{};
    };
    std::function<void(Vector3)> set = [ref, rotation](Vector3 v) {
        if (!ref) return;
        rotation ? ref->SetLocalEulerAngles(v) : ref->SetLocalScale(v);
    };
    return make(std::move(get), std::move(set)).SetTarget(static_cast<Object*>(&t));
}

// Chooses what is mixed. A quaternion cannot hold whole turns: Euler angles of (0, 360, 0) give
// the same orientation as no rotation. Mixing the angles as a Vector3 keeps the turns, so (0, 0,
// 0) to (0, 720, 0) passes (0, 360, 0) halfway under a linear ease.
Tween RotateTo(Transform& t, Vector3 euler, float duration, RotateMode mode, bool local) {
    if (mode == RotateMode::FastBeyond360) {
        return Make<Vector3>(
            t, euler, duration, [local](Transform& x) { return local ? x.LocalEulerAngles() : x.EulerAngles(); },
            [local](Transform& x, Vector3 v) { local ? x.SetLocalEulerAngles(v) : x.SetEulerAngles(v); });
    }
    // The quaternion argument selects the overloads below, which do not come back here.
    return local ? LocalRotate(t, Quaternion::Euler(euler), duration) : Rotate(t, Quaternion::Euler(euler), duration);
}

}  // namespace

// The Move family reads and writes world positions, the LocalMove family positions relative to the
// parent. The number passed to Axis is the component: 0 for x, 1 for y, 2 for z.
Tween Move(Transform& t, Vector3 to, float d) { return Make<Vector3>(t, to, d, kPos, kSetPos); }
Tween MoveX(Transform& t, float to, float d) { return Axis(t, to, d, 0, kPos, kSetPos); }
Tween MoveY(Transform& t, float to, float d) { return Axis(t, to, d, 1, kPos, kSetPos); }
Tween MoveZ(Transform& t, float to, float d) { return Axis(t, to, d, 2, kPos, kSetPos); }
Tween LocalMove(Transform& t, Vector3 to, float d) { return Make<Vector3>(t, to, d, kLocalPos, kSetLocalPos); }
Tween LocalMoveX(Transform& t, float to, float d) { return Axis(t, to, d, 0, kLocalPos, kSetLocalPos); }
Tween LocalMoveY(Transform& t, float to, float d) { return Axis(t, to, d, 1, kLocalPos, kSetLocalPos); }
Tween LocalMoveZ(Transform& t, float to, float d) { return Axis(t, to, d, 2, kLocalPos, kSetLocalPos); }

Tween Rotate(Transform& t, Vector3 e, float d, RotateMode m) { return RotateTo(t, e, d, m, false); }
Tween LocalRotate(Transform& t, Vector3 e, float d, RotateMode m) { return RotateTo(t, e, d, m, true); }
Tween Rotate(Transform& t, Quaternion to, float d) {
    return Make<Quaternion>(t, to, d, [](Transform& x) { return x.Rotation(); },
                            [](Transform& x, Quaternion q) { x.SetRotation(q); });
}
Tween LocalRotate(Transform& t, Quaternion to, float d) {
    return Make<Quaternion>(t, to, d, [](Transform& x) { return x.LocalRotation(); },
                            [](Transform& x, Quaternion q) { x.SetLocalRotation(q); });
}

Tween Scale(Transform& t, Vector3 to, float d) { return Make<Vector3>(t, to, d, kScale, kSetScale); }
// Drives all three components to one value, so a scale that starts uneven ends even.
Tween Scale(Transform& t, float to, float d) { return Scale(t, Vector3{to, to, to}, d); }
Tween ScaleX(Transform& t, float to, float d) { return Axis(t, to, d, 0, kScale, kSetScale); }
Tween ScaleY(Transform& t, float to, float d) { return Axis(t, to, d, 1, kScale, kSetScale); }
Tween ScaleZ(Transform& t, float to, float d) { return Axis(t, to, d, 2, kScale, kSetScale); }

// The final false selects world space; LocalJump passes true. The destination is absolute unless
// the tween is made relative afterwards.
Tween Jump(Transform& t, Vector3 to, float power, int jumps, float d) {
    return Shaped(t, [&](auto g, auto s) { return Tween::Jump(std::move(g), std::move(s), to, power, jumps, d); }, false);
}
Tween LocalJump(Transform& t, Vector3 to, float power, int jumps, float d) {
    return Shaped(t, [&](auto g, auto s) { return Tween::Jump(std::move(g), std::move(s), to, power, jumps, d); }, true);
}

// Punches and shakes of the position work in local space, so they follow a parent that moves
// meanwhile.
Tween PunchPosition(Transform& t, Vector3 punch, float d, int vibrato, float elasticity) {
    return Shaped(t, [&](auto g, auto s) { return Tween::Punch(std::move(g), std::move(s), punch, d, vibrato, elasticity); },
                  true);
}
Tween PunchRotation(Transform& t, Vector3 punch, float d, int vibrato, float elasticity) {
    return ShapedProperty(
        t, [&](auto g, auto s) { return Tween::Punch(std::move(g), std::move(s), punch, d, vibrato, elasticity); }, true);
}
// The punch is added to the scale, not multiplied: 0.2 on a scale of 1 peaks at 1.2, and on a
// scale of 3 at 3.2.
Tween PunchScale(Transform& t, Vector3 punch, float d, int vibrato, float elasticity) {
    return ShapedProperty(
        t, [&](auto g, auto s) { return Tween::Punch(std::move(g), std::move(s), punch, d, vibrato, elasticity); }, false);
}
Tween ShakePosition(Transform& t, float d, Vector3 strength, int vibrato, float randomness, bool fadeOut, bool ignoreZ) {
    return Shaped(t,
                  [&](auto g, auto s) {
                      // Shake takes the duration before the strength, whereas Punch takes its
                      // vector first.
                      return Tween::Shake(std::move(g), std::move(s), d, strength, vibrato, randomness, fadeOut, ignoreZ);
                  },
                  true);
}
// Passes false for ignoreZ, so z is shaken too; give a strength of 0 in z to keep it still.
Tween ShakeRotation(Transform& t, float d, Vector3 strength, int vibrato, float randomness, bool fadeOut) {
    return ShapedProperty(
        t,
        [&](auto g, auto s) { return Tween::Shake(std::move(g), std::move(s), d, strength, vibrato, randomness, fadeOut, false); },
        true);
}
Tween ShakeScale(Transform& t, float d, Vector3 strength, int vibrato, float randomness, bool fadeOut) {
    return ShapedProperty(
        t,
        [&](auto g, auto s) { return Tween::Shake(std::move(g), std::move(s), d, strength, vibrato, randomness, fadeOut, false); },
        false);
}

}  // namespace Engine::Tweening
