#pragma once
// Tweens of a transform's placement. Each returns a playing tween whose target is the
// transform, so Tweens::Kill(TweenFilter::Target(transform)) stops them and destroying the
// object kills them quietly. The start value is read when the tween starts.
#include "engine/core/transform.h"
#include "engine/tween/tween.h"

namespace Engine::Tweening {

// Fast: the shortest way to the end rotation. FastBeyond360: the Euler angles themselves,
// so (0, 720, 0) turns twice.
enum class RotateMode { Fast = 0, FastBeyond360 = 1 };

Tween Move(Transform& t, Vector3 to, float duration);
Tween MoveX(Transform& t, float to, float duration);
Tween MoveY(Transform& t, float to, float duration);
Tween MoveZ(Transform& t, float to, float duration);
Tween LocalMove(Transform& t, Vector3 to, float duration);
Tween LocalMoveX(Transform& t, float to, float duration);
Tween LocalMoveY(Transform& t, float to, float duration);
Tween LocalMoveZ(Transform& t, float to, float duration);

Tween Rotate(Transform& t, Vector3 eulerAngles, float duration, RotateMode mode = RotateMode::Fast);
Tween LocalRotate(Transform& t, Vector3 eulerAngles, float duration, RotateMode mode = RotateMode::Fast);
Tween Rotate(Transform& t, Quaternion to, float duration);
Tween LocalRotate(Transform& t, Quaternion to, float duration);

Tween Scale(Transform& t, Vector3 to, float duration);
Tween Scale(Transform& t, float to, float duration);
Tween ScaleX(Transform& t, float to, float duration);
Tween ScaleY(Transform& t, float to, float duration);
Tween ScaleZ(Transform& t, float to, float duration);

// Jumps along y while moving to `to`.
Tween Jump(Transform& t, Vector3 to, float power, int numJumps, float duration);
Tween LocalJump(Transform& t, Vector3 to, float power, int numJumps, float duration);

Tween PunchPosition(Transform& t, Vector3 punch, float duration, int vibrato = 10, float elasticity = 1);
Tween PunchRotation(Transform& t, Vector3 punch, float duration, int vibrato = 10, float elasticity = 1);
Tween PunchScale(Transform& t, Vector3 punch, float duration, int vibrato = 10, float elasticity = 1);
Tween ShakePosition(Transform& t, float duration, Vector3 strength, int vibrato = 10, float randomness = 90,
                    bool fadeOut = true, bool ignoreZ = false);
Tween ShakeRotation(Transform& t, float duration, Vector3 strength, int vibrato = 10, float randomness = 90,
                    bool fadeOut = true);
Tween ShakeScale(Transform& t, float duration, Vector3 strength, int vibrato = 10, float randomness = 90,
                 bool fadeOut = true);

}  // namespace Engine::Tweening
