#pragma once
// Easing curves: map normalised time t in [0, 1] to progress.
namespace Engine {

enum class Ease {
    Linear, InSine, OutSine, InOutSine, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart, InExpo, OutExpo, InOutExpo, InBack, OutBack, InOutBack,
    InElastic, OutElastic, OutBounce, InBounce, InOutBounce
};

float Evaluate(Ease ease, float t);

}  // namespace Engine
