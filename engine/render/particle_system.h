#pragma once
// A particle system: an emitter that spawns particles at a rate and in bursts, moves them under
// their start speed and gravity, colours them over their life and draws them as camera-facing
// quads (billboards), all of one system in one draw item. It simulates on the engine's clock in
// the late-update step, so what a frame shows follows from the frame count alone.
//
// Per frame (dt = the frame's delta time, unscaled when asked): live particles age by dt, those
// whose age reached their lifetime go, the rest fall under gravity and move; then the emitter's
// clock advances by dt and the particles due in that stretch are born at the emitter, aged 0.
#include <memory>
#include <utility>
#include <vector>

#include "engine/bundle/asset.h"
#include "engine/math/color.h"
#include "engine/math/random.h"
#include "engine/math/vector.h"
#include "engine/render/renderer.h"

namespace Engine {

enum class ParticleSimulationSpace : int32_t { Local = 0, World = 1 };

// Colour keys over normalised life (0 at birth, 1 at death), linearly blended; with no key the
// colour is white. Keys are kept sorted by time.
class ParticleGradient {
public:
    void SetKeys(std::vector<std::pair<float, Color>> keys);
    const std::vector<std::pair<float, Color>>& Keys() const { return m_keys; }
    Color Evaluate(float t) const;

private:
    std::vector<std::pair<float, Color>> m_keys;
};

struct ParticleBurst {
    float time = 0;  // seconds into the emitter's cycle
    int count = 0;
};

struct Particle {
    Vector3 position;  // in the simulation space
    Vector3 velocity;
    double age = 0;
    float lifetime = 1;
    float size = 1;
    Color color;
};

class ParticleSystem : public Renderer {
    VELMORA_TYPE(ParticleSystem, Renderer)
public:
    // The cycle.
    float duration = 5;      // seconds of one emission cycle
    bool loop = true;        // start the next cycle when one ends; otherwise stop emitting
    bool playOnAwake = true;  // starts before the first update, unless code started or stopped it
    bool useUnscaledTime = false;
    // What a new particle starts with.
    float startLifetime = 5;
    float startSpeed = 5;
    float startSize = 1;
    Color startColor = Color::White();
    float gravityModifier = 0;  // times the physics gravity (0, -9.81, 0)
    // Emission.
    float rateOverTime = 10;  // particles per second
    int maxParticles = 1000;
    std::vector<ParticleBurst> bursts;
    // Directions: within a cone of this half-angle (degrees) around the object's up; 180 is
    // every direction.
    float shapeAngle = 25;
    ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;
    // Over the particle's life.
    bool colorOverLifetimeEnabled = false;
    ParticleGradient colorOverLifetime;
    float sizeOverLifetimeEnd = 1;  // the size at death, a factor of the start size
    int randomSeed = 0;             // the directions' sequence restarts with each Play (taken at its first particle)
    Ref<Material> material;         // null: "Particles/Alpha Blended"; without a _MainTex, a soft round dot

    void Play();
    // Stops emitting; with `clear`, the live particles go too.
    void Stop(bool clear = false);
    void Pause();
    void Clear();
    // Emits `count` particles now.
    void Emit(int count);
    // Advances the system by `seconds` at once, in steps of at most 1/30 s (to start a system
    // already in full flow, say).
    void Simulate(float seconds);

    bool IsPlaying() const { return m_playing && !m_paused; }
    bool IsPaused() const { return m_paused; }
    // Playing, or with particles still alive.
    bool IsAlive() const { return IsPlaying() || !m_particles.empty(); }
    int ParticleCount() const { return static_cast<int>(m_particles.size()); }
    const std::vector<Particle>& Particles() const { return m_particles; }
    // Seconds into the current cycle.
    float GetTime() const { return static_cast<float>(m_time); }

    void Start() override;
    void LateUpdate() override;
    void Emit(DrawList& list, const Camera& camera) override;
    Material* FallbackMaterial() const override;

private:
    void Step(double dt);
    void Spawn(int count);
    void EmitBursts(double from, double to, bool includeFrom);
    std::vector<Particle> m_particles;
    RandomGenerator m_random;
    double m_time = 0;        // in the current cycle
    double m_emitCarry = 0;   // fractional particles owed to the rate
    bool m_playing = false, m_paused = false, m_fresh = true;
    bool m_controlled = false;  // Play, Stop or Pause was called: playOnAwake no longer decides
    bool m_seedPending = true;
};

// The built-in soft round particle texture (white, alpha falling off to the edge).
std::shared_ptr<Texture2D> DefaultParticleTexture();

}  // namespace Engine
