#include "engine/tween/tween.h"

#include <algorithm>
#include <variant>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"

namespace Engine {

struct TweenState {
    using Getter = std::variant<std::monostate, std::function<float()>, std::function<Vector3()>, std::function<Color()>>;
    using Setter = std::variant<std::monostate, std::function<void(float)>, std::function<void(Vector3)>, std::function<void(Color)>>;
    Getter getter;
    Setter setter;
    Vector4 start{}, end{};  // every kind fits in four floats
    bool fromSet = false;
    float duration = 0, delay = 0, elapsed = 0;
    Ease ease = Ease::OutQuad;
    int loops = 1, completedLoops = 0;
    LoopType loopType = LoopType::Restart;
    bool unscaled = false, playing = true, started = false, killed = false, forward = true;
    bool linked = false;
    Ref<Object> link;
    int64_t createdFrame = 0;
    std::function<void()> onUpdate, onComplete, onKill;
};

namespace {

Vector4 Pack(float v) { return {v, 0, 0, 0}; }
Vector4 Pack(const Vector3& v) { return {v.x, v.y, v.z, 0}; }
Vector4 Pack(const Color& c) { return {c.r, c.g, c.b, c.a}; }

struct Tweens {
    std::vector<std::shared_ptr<TweenState>> live;
    int service = 0;
    bool resetHooked = false;
};

Tweens& All() {
    static Tweens tweens;
    return tweens;
}

template <typename F>
void Call(const F& fn, const char* what) {
    if (!fn) return;
    try {
        fn();
    } catch (const std::exception& e) {
        Debug::LogError(std::string(ErrorTypeName(e)) + " in tween " + what + " callback: " + e.what());
    }
}

void Apply(TweenState& s, float progress) {
    const Vector4& a = s.start;
    const Vector4& b = s.end;
    Vector4 v{a.x + (b.x - a.x) * progress, a.y + (b.y - a.y) * progress, a.z + (b.z - a.z) * progress,
              a.w + (b.w - a.w) * progress};
    std::visit(
        [&](auto& set) {
            using S = std::decay_t<decltype(set)>;
            if constexpr (std::is_same_v<S, std::function<void(float)>>) set(v.x);
            else if constexpr (std::is_same_v<S, std::function<void(Vector3)>>) set(Vector3{v.x, v.y, v.z});
            else if constexpr (std::is_same_v<S, std::function<void(Color)>>) set(Color{v.x, v.y, v.z, v.w});
        },
        s.setter);
}

void ReadStart(TweenState& s) {
    if (s.fromSet) return;
    std::visit(
        [&](auto& get) {
            using G = std::decay_t<decltype(get)>;
            if constexpr (!std::is_same_v<G, std::monostate>) s.start = Pack(get());
        },
        s.getter);
}

void Finish(TweenState& s, bool complete) {
    if (s.killed) return;
    if (complete) {
        Apply(s, 1);
        Call(s.onUpdate, "update");
        Call(s.onComplete, "complete");
    }
    s.killed = true;
    Call(s.onKill, "kill");
}

void Advance(TweenState& s) {
    if (s.killed) return;
    if (s.linked && !s.link) {
        Finish(s, false);
        return;
    }
    if (!s.playing) return;
    float dt = Time::FrameCount() == s.createdFrame ? 0.0f : (s.unscaled ? Time::UnscaledDeltaTime() : Time::DeltaTime());
    if (s.delay > 0) {
        s.delay -= dt;
        if (s.delay > 0) return;
        dt = -s.delay;
        s.delay = 0;
    }
    if (!s.started) {
        s.started = true;
        ReadStart(s);
    }
    s.elapsed += dt;
    for (;;) {
        if (s.duration <= 0 || s.elapsed + 1e-6f >= s.duration) {
            const bool more = s.loops < 0 || s.completedLoops + 1 < s.loops;
            if (!more) {
                Finish(s, true);
                return;
            }
            ++s.completedLoops;
            s.elapsed = s.duration > 0 ? s.elapsed - s.duration : 0;
            if (s.loopType == LoopType::Yoyo) {
                std::swap(s.start, s.end);
                s.forward = !s.forward;
            } else if (s.loopType == LoopType::Incremental) {
                Vector4 d{s.end.x - s.start.x, s.end.y - s.start.y, s.end.z - s.start.z, s.end.w - s.start.w};
                s.start = s.end;
                s.end = {s.end.x + d.x, s.end.y + d.y, s.end.z + d.z, s.end.w + d.w};
            }
            if (s.duration <= 0) continue;
            continue;
        }
        break;
    }
    Apply(s, Evaluate(s.ease, s.elapsed / s.duration));
    Call(s.onUpdate, "update");
}

void UpdateAll() {
    auto& all = All();
    // Tweens made by callbacks are appended and start next time round; nothing is erased
    // until the walk is over.
    const std::size_t count = all.live.size();
    for (std::size_t i = 0; i < count && i < all.live.size(); ++i) {
        std::shared_ptr<TweenState> keep = all.live[i];
        Advance(*keep);
    }
    std::erase_if(all.live, [](const auto& s) { return s->killed; });
}

std::shared_ptr<TweenState> Make(float duration) {
    auto& all = All();
    if (!all.service) all.service = Runtime::AddService(FramePhase::AfterRoutines, UpdateAll);
    if (!all.resetHooked) {
        all.resetHooked = true;
        Runtime::AddResetHook([] { All().live.clear(); });
    }
    auto s = std::make_shared<TweenState>();
    s->duration = std::max(0.0f, duration);
    s->createdFrame = Time::FrameCount();
    all.live.push_back(s);
    return s;
}

}  // namespace

Tween Tween::To(std::function<float()> getter, std::function<void(float)> setter, float endValue, float duration) {
    auto s = Make(duration);
    s->getter = std::move(getter);
    s->setter = std::move(setter);
    s->end = Pack(endValue);
    return Tween(s);
}

Tween Tween::To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 endValue, float duration) {
    auto s = Make(duration);
    s->getter = std::move(getter);
    s->setter = std::move(setter);
    s->end = Pack(endValue);
    return Tween(s);
}

Tween Tween::To(std::function<Color()> getter, std::function<void(Color)> setter, Color endValue, float duration) {
    auto s = Make(duration);
    s->getter = std::move(getter);
    s->setter = std::move(setter);
    s->end = Pack(endValue);
    return Tween(s);
}

Tween Tween::DelayedCall(float delay, std::function<void()> fn) {
    auto s = Make(0);
    s->delay = std::max(0.0f, delay);
    s->onComplete = std::move(fn);
    return Tween(s);
}

#define VELMORA_TWEEN_GUARD \
    if (!m_state) throw NullReferenceError("the tween is empty");

Tween& Tween::From(float startValue) {
    VELMORA_TWEEN_GUARD
    m_state->start = Pack(startValue);
    m_state->fromSet = true;
    return *this;
}
Tween& Tween::From(const Vector3& startValue) {
    VELMORA_TWEEN_GUARD
    m_state->start = Pack(startValue);
    m_state->fromSet = true;
    return *this;
}
Tween& Tween::SetEase(Ease ease) {
    VELMORA_TWEEN_GUARD
    m_state->ease = ease;
    return *this;
}
Tween& Tween::SetDelay(float seconds) {
    VELMORA_TWEEN_GUARD
    m_state->delay = std::max(0.0f, seconds);
    return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
    VELMORA_TWEEN_GUARD
    m_state->loops = loops == 0 ? 1 : loops;
    m_state->loopType = type;
    return *this;
}
Tween& Tween::SetUnscaled(bool unscaled) {
    VELMORA_TWEEN_GUARD
    m_state->unscaled = unscaled;
    return *this;
}
Tween& Tween::SetLink(Object* target) {
    VELMORA_TWEEN_GUARD
    m_state->linked = true;
    m_state->link = target;
    return *this;
}
Tween& Tween::OnUpdate(std::function<void()> fn) {
    VELMORA_TWEEN_GUARD
    m_state->onUpdate = std::move(fn);
    return *this;
}
Tween& Tween::OnComplete(std::function<void()> fn) {
    VELMORA_TWEEN_GUARD
    m_state->onComplete = std::move(fn);
    return *this;
}
Tween& Tween::OnKill(std::function<void()> fn) {
    VELMORA_TWEEN_GUARD
    m_state->onKill = std::move(fn);
    return *this;
}
#undef VELMORA_TWEEN_GUARD

void Tween::Kill(bool complete) {
    if (!m_state || m_state->killed) return;
    if (complete && !m_state->started) {
        m_state->started = true;
        ReadStart(*m_state);
    }
    Finish(*m_state, complete);
}

void Tween::Pause() {
    if (m_state) m_state->playing = false;
}
void Tween::Play() {
    if (m_state) m_state->playing = true;
}
bool Tween::IsActive() const { return m_state && !m_state->killed; }
bool Tween::IsPlaying() const { return IsActive() && m_state->playing; }
float Tween::Elapsed() const { return m_state ? m_state->elapsed : 0; }

int Tween::ActiveCount() {
    return static_cast<int>(std::count_if(All().live.begin(), All().live.end(), [](const auto& s) { return !s->killed; }));
}

int Tween::KillLinked(const Object* target, bool complete) {
    int killed = 0;
    for (auto& s : std::vector(All().live)) {
        if (!s->killed && s->linked && s->link.Get() == target) {
            Finish(*s, complete);
            ++killed;
        }
    }
    return killed;
}

}  // namespace Engine
