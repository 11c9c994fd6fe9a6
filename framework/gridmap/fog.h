#pragma once
// A fog area over a locked part of the map: its sprites breathe (grow and shrink at random
// intervals), a tap on its colliders reaches the scripts as event 50000, and FadeOut fades it
// away and destroys it.
#include <vector>

#include "engine/core/component.h"
#include "engine/tween/tween.h"

namespace Game::GridMapSystem {

class Fog : public Engine::Behaviour {
    VELMORA_TYPE(Fog, Engine::Behaviour)
public:
    static constexpr int kTapEvent = 50000;
    static constexpr const char* kTapText = "先解开迷雾";

    // Stops taking taps, fades the active sprites out (0.8 to 1.2 s each) and destroys the fog
    // 1.2 s later; at once when it has no sprite.
    void FadeOut();
    bool IsFading() const noexcept { return m_fading; }
    // The breathing sequences now running (one per animated child).
    std::size_t BreathingCount() const { return _sequences.size(); }

    void Start() override;
    void OnDisable() override;

    int index = 0;

private:
    Engine::Routine Breathe();
    Engine::Routine FadeAndDestroy(float wait);
    void StartBreathing(Engine::Transform* child);
    void KillSequences();

    struct Breathing {
        int id;
        Engine::Sequence sequence;
    };
    std::vector<Breathing> _sequences;
    int m_nextBreathing = 0;
    bool m_fading = false;
};

}  // namespace Game::GridMapSystem
