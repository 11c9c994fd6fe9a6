/*
 * Simulates particles on the CPU and writes them out as camera-facing quads. Time enters through
 * Step(), called by LateUpdate() each frame and in slices by Simulate(). Step() ages, drops and
 * moves the live particles, then passes the births due from the rate and from EmitBursts() to
 * Spawn(), the one place that adds to m_particles. Drawing later reads that vector without
 * changing it. Play(), Stop() and Pause() simulate nothing themselves: they set flags that the
 * next Step() obeys.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"

namespace Engine {

namespace {

// Ages and cycle times are sums of frame steps: a particle whose age is within this of its
// lifetime has lived it out, whatever the rounding of the sum.
constexpr double kTimeSlack = 1e-6;
const Vector3 kGravity{0, -9.81f, 0};

float Number(const Value& v, float fallback = 0) {
    return v.Kind() == ValueKind::Int || v.Kind() == ValueKind::Float ? static_cast<float>(v.AsNumber()) : fallback;
}

// Bursts travel as [[time, count], ...], gradients as [[t, r, g, b, a], ...]: plain numbers that
// template JSON and Lua tables write alike.
Value BurstsToValue(const std::vector<ParticleBurst>& bursts) {
    ValueList out;
    for (const auto& b : bursts) out.push_back(ValueList{Value(b.time), Value(b.count)});
    return out;
}

// A value that isn't a list gives no bursts, and entries that aren't lists of at least two are
// skipped. The count is cut toward zero: [1.5, 10.9] means 10 particles at 1.5 s.
std::vector<ParticleBurst> BurstsFromValue(const Value& v) {
    std::vector<ParticleBurst> out;
    if (!v.Is<ValueList>()) return out;
    for (const Value& item : v.As<ValueList>())
        if (item.Is<ValueList>() && item.As<ValueList>().size() >= 2)
            out.push_back({Number(item.As<ValueList>()[0]), static_cast<int>(Number(item.As<ValueList>()[1]))});
    return out;
}

Value GradientToValue(const ParticleGradient& g) {
    ValueList out;
    for (const auto& [t, c] : g.Keys()) out.push_back(ValueList{Value(t), Value(c.r), Value(c.g), Value(c.b), Value(c.a)});
    return out;
}

// A missing or non-numeric alpha becomes 1, so [0.5, 1, 0, 0] is opaque red at half life. The old
// keys are replaced even when the value isn't a list, which leaves the gradient empty.
void GradientFromValue(ParticleGradient& g, const Value& v) {
    std::vector<std::pair<float, Color>> keys;
    if (v.Is<ValueList>())
        for (const Value& item : v.As<ValueList>()) {
            if (!item.Is<ValueList>() || item.As<ValueList>().size() < 4) continue;
            const ValueList& k = item.As<ValueList>();
            keys.emplace_back(Number(k[0]), Color(Number(k[1]), Number(k[2]), Number(k[3]), k.size() > 4 ? Number(k[4], 1) : 1.0f));
        }
    g.SetKeys(std::move(keys));
}

}  // namespace

VELMORA_DEFINE_TYPE(ParticleSystem, "Engine.ParticleSystem") {
    type.Field("duration", &ParticleSystem::duration)
        .Field("loop", &ParticleSystem::loop)
        .Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("useUnscaledTime", &ParticleSystem::useUnscaledTime)
        .Field("startLifetime", &ParticleSystem::startLifetime)
        .Field("startSpeed", &ParticleSystem::startSpeed)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("startColor", &ParticleSystem::startColor)
        .Field("gravityModifier", &ParticleSystem::gravityModifier)
        .Field("rateOverTime", &ParticleSystem::rateOverTime)
        .Field("maxParticles", &ParticleSystem::maxParticles)
        .Property("bursts", ValueKind::List, [](const ParticleSystem& p) { return BurstsToValue(p.bursts); },
                  [](ParticleSystem& p, const Value& v) { p.bursts = BurstsFromValue(v); })
        .Field("shapeAngle", &ParticleSystem::shapeAngle)
        .Field("simulationSpace", &ParticleSystem::simulationSpace)
        .Field("colorOverLifetimeEnabled", &ParticleSystem::colorOverLifetimeEnabled)
        .Property("colorOverLifetime", ValueKind::List, [](const ParticleSystem& p) { return GradientToValue(p.colorOverLifetime); },
                  [](ParticleSystem& p, const Value& v) { GradientFromValue(p.colorOverLifetime, v); })
        .Field("sizeOverLifetimeEnd", &ParticleSystem::sizeOverLifetimeEnd)
        .Field("randomSeed", &ParticleSystem::randomSeed)
        .Field("material", &ParticleSystem::material);
}

// The sort is stable so that keys sharing a time keep the order given. With red then blue both at
// 0.5, Evaluate() reaches red at 0.5 and carries on from blue just after: a hard change.
void ParticleGradient::SetKeys(std::vector<std::pair<float, Color>> keys) {
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    m_keys = std::move(keys);
}

Color ParticleGradient::Evaluate(float t) const {
    if (m_keys.empty()) return Color::White();
    if (t <= m_keys.front().first) return m_keys.front().second;
    for (size_t i = 1; i < m_keys.size(); ++i)
        if (t <= m_keys[i].first) {
            const auto& [t0, c0] = m_keys[i - 1];
            const auto& [t1, c1] = m_keys[i];
            return Color::Lerp(c0, c1, t1 > t0 ? (t - t0) / (t1 - t0) : 1.0f);
        }
    return m_keys.back().second;
}

// Before the first update rather than at creation: a script that adds the component sets its
// fields (the seed, playOnAwake) first.
void ParticleSystem::Start() {
    if (playOnAwake && !m_controlled) Play();
}

// Resumes when paused, does nothing when already running, and otherwise starts a cycle from 0.
// Only that new start resets clock, carry and seed, so a resumed system continues its direction
// sequence. Particles still alive from an earlier run stay.
void ParticleSystem::Play() {
    m_controlled = true;
    if (m_playing && m_paused) {
        m_paused = false;
        return;
    }
    if (m_playing) return;
    m_playing = true;
    m_paused = false;
    m_fresh = true;
    m_time = 0;
    m_emitCarry = 0;
    m_seedPending = true;
}

void ParticleSystem::Stop(bool clear) {
    m_controlled = true;
    m_playing = false;
    m_paused = false;
    if (clear) Clear();
}

void ParticleSystem::Pause() {
    m_controlled = true;
    // A stopped system with particles left can be paused too, which freezes them; Play() then
    // starts a new cycle, as m_playing is false.
    if (m_playing || !m_particles.empty()) m_paused = true;
}

void ParticleSystem::Clear() { m_particles.clear(); }

void ParticleSystem::Emit(int count) { Spawn(count); }

void ParticleSystem::Simulate(float seconds) {
    // Steps of a 30th of a second at most, so that what is born along the way spreads out.
    constexpr double kStep = 1.0 / 30;
    // Each slice is a full Step(): 0.05 s runs as 1/30 and then 1/60. A paused system doesn't
    // advance, and a stopped one only ages and moves what is alive.
    for (double left = seconds; left > kTimeSlack; left -= kStep) Step(std::min(left, kStep));
}

void ParticleSystem::LateUpdate() { Step(useUnscaledTime ? Time::UnscaledDeltaTime() : Time::DeltaTime()); }

void ParticleSystem::Step(double dt) {
    if (m_paused || dt <= 0) return;
    const bool world = simulationSpace == ParticleSimulationSpace::World;
    Vector3 gravity = kGravity * gravityModifier;
    // Local particles keep their velocity in the emitter's axes, so world-down is turned into
    // those axes; otherwise gravity would tilt with the object.
    if (!world && gravityModifier != 0) gravity = Quaternion::Inverse(GetTransform()->Rotation()) * gravity;
    const auto fdt = static_cast<float>(dt);
    // The predicate both ages and tests, which works because erase_if calls it exactly once per
    // particle.
    std::erase_if(m_particles, [dt](Particle& p) {
        p.age += dt;
        return p.age >= p.lifetime - kTimeSlack;
    });
    for (Particle& p : m_particles) {
        p.velocity = p.velocity + gravity * fdt;
        p.position = p.position + p.velocity * fdt;
    }
    if (!m_playing) return;

    // The floor keeps the loop below finite: with a duration of 0, subtracting the cycle would
    // never bring the clock down.
    const double cycle = std::max(static_cast<double>(duration), 1e-3);
    double from = m_time, to = m_time + dt;
    // The rate's particles, then the bursts the clock passed, cycle by cycle.
    m_emitCarry += std::max(rateOverTime, 0.0f) * dt;
    // Whole particles are born and the fraction waits. At 10 per second and steps of 1/60 s the
    // carry grows by about 0.167, so the sixth step owes one; the slack lets a sum just short of 1
    // count.
    const auto owed = static_cast<int>(std::floor(m_emitCarry + kTimeSlack));
    m_emitCarry = std::max(m_emitCarry - owed, 0.0);
    Spawn(owed);
    // One pass per cycle touched, so a long step skips no burst. Looping with duration 1, m_time 0
    // and dt 2.5, the passes cover 0 to 1, 0 to 1 and 0 to 0.5: a burst at 0.2 comes due three
    // times.
    while (true) {
        const bool ends = to >= cycle - kTimeSlack;
        EmitBursts(from, std::min(to, cycle), m_fresh);
        m_fresh = false;
        if (!ends) break;
        if (!loop) {
            m_playing = false;
            m_time = cycle;
            return;
        }
        to -= cycle;
        from = 0;
        // Lets the new cycle take its bursts at 0, which the open lower bound would leave out. The
        // flag carries over to the next step if the cycle ended exactly here.
        m_fresh = true;
        if (to < kTimeSlack) {  // the cycle ended on this step: its bursts at 0 wait for the next
            to = 0;
            break;
        }
    }
    m_time = std::max(to, 0.0);
}

// Bursts whose time lies in (from, to], or [from, to] at the start of a cycle.
void ParticleSystem::EmitBursts(double from, double to, bool includeFrom) {
    for (const ParticleBurst& b : bursts) {
        const double t = b.time;
        if ((t > from + kTimeSlack || (includeFrom && t >= from - kTimeSlack)) && t <= to + kTimeSlack) Spawn(b.count);
    }
}

void ParticleSystem::Spawn(int count) {
    // With 995 alive and maxParticles 1000, a request for 20 gives 5. The other 15 are dropped,
    // not postponed: Step() has already taken them off the carry.
    count = std::min(count, std::max(maxParticles, 0) - static_cast<int>(m_particles.size()));
    if (count <= 0) return;
    // Reached only when a particle is really born, so randomSeed can still be changed after Play()
    // until then.
    if (m_seedPending) {
        m_random.Seed(randomSeed);
        m_seedPending = false;
    }
    const bool world = simulationSpace == ParticleSimulationSpace::World;
    const Transform* t = GetTransform();
    // World particles take the emitter's pose now and no longer follow it; local ones start at
    // zero and get the transform when drawn.
    const Quaternion rotation = world ? t->Rotation() : Quaternion::Identity();
    const Vector3 origin = world ? t->Position() : Vector3::Zero();
    const float maxAngle = std::clamp(shapeAngle, 0.0f, 180.0f) * Mathf::Deg2Rad;
    for (int i = 0; i < count; ++i) {
        // Uniform over the cone's cap: cos(angle) uniform between cos(maxAngle) and 1.
        const float cosA = m_random.Range(std::cos(maxAngle), 1.0f);
        const float sinA = std::sqrt(std::max(0.0f, 1.0f - cosA * cosA));
        const float around = m_random.Range(0.0f, 2.0f * Mathf::PI);
        const Vector3 dir{sinA * std::cos(around), cosA, sinA * std::sin(around)};
        Particle p;
        p.position = origin;
        p.velocity = rotation * dir * startSpeed;
        p.lifetime = std::max(startLifetime, 1e-3f);
        p.size = startSize;
        p.color = startColor;
        m_particles.push_back(p);
    }
}

void ParticleSystem::Emit(DrawList& list, const Camera& camera) {
    if (m_particles.empty()) return;
    Material* m = DrawnMaterial();
    static const std::shared_ptr<Texture2D> dot = DefaultParticleTexture();
    Texture2D* texture = m->GetTexture("_MainTex") ? nullptr : dot.get();
    const Transform* t = GetTransform();
    const bool world = simulationSpace == ParticleSimulationSpace::World;
    const Matrix4x4& toWorld = t->LocalToWorldMatrix();
    // Half axes, so a size of 1 gives a quad one unit wide. They are in world space: the object's
    // scale spreads local particles apart but doesn't enlarge them.
    const Vector3 right = camera.GetTransform()->Right() * 0.5f, up = camera.GetTransform()->Up() * 0.5f;
    RenderVertex* v = list.AddQuads(KeyFor(m, texture, list, t->Position()), m_particles.size());
    for (const Particle& p : m_particles) {
        const float life = static_cast<float>(p.age / p.lifetime);
        Color c = p.color;
        if (colorOverLifetimeEnabled) c = c * colorOverLifetime.Evaluate(life);
        const float size = p.size * Mathf::Lerp(1.0f, sizeOverLifetimeEnd, life);
        const Vector3 at = world ? p.position : toWorld.MultiplyPoint3x4(p.position);
        const Vector3 r = right * size, u = up * size;
        const Color32 c32 = c.ToColor32();
        v[0] = {at - r + u, c32, {0, 1}, {}, {}, {}};
        v[1] = {at + r + u, c32, {1, 1}, {}, {}, {}};
        v[2] = {at + r - u, c32, {1, 0}, {}, {}, {}};
        v[3] = {at - r - u, c32, {0, 0}, {}, {}, {}};
        v += 4;
    }
}

Material* ParticleSystem::FallbackMaterial() const {
    if (Material* m = material.Get()) return m;
    static const std::shared_ptr<Material> fallback = DefaultMaterial("Particles/Alpha Blended");
    return fallback.get();
}

std::shared_ptr<Texture2D> DefaultParticleTexture() {
    static const std::shared_ptr<Texture2D> texture = [] {
        constexpr int n = 32;
        std::vector<uint8_t> px(n * n * 4, 255);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Distance from the centre is measured at pixel centres, and alpha is a smoothstep
                // of 1 - d. Pixel (15, 15) has d near 0.044 and gets 254; the corners lie beyond 1
                // and get 0.
                const float dx = (static_cast<float>(x) + 0.5f) / n * 2 - 1, dy = (static_cast<float>(y) + 0.5f) / n * 2 - 1;
                const float d = std::sqrt(dx * dx + dy * dy);
                const float a = Mathf::Clamp01(1.0f - d);
                px[(static_cast<size_t>(y) * n + x) * 4 + 3] = static_cast<uint8_t>(std::lround(255.0f * a * a * (3 - 2 * a)));
            }
        return std::make_shared<Texture2D>("Default-Particle", n, n, std::move(px));
    }();
    return texture;
}

}  // namespace Engine
