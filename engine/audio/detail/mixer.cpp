/*
 * Mixes the voices into interleaved stereo. Render() first applies the queued commands, then picks
 * which active voices are heard, adds each voice and its fading tail to the output, and publishes
 * position and state for the main thread. Level changes are ramped over kRampFrames, and a sound
 * that is cut off moves to a tail that fades separately, so the voice itself can restart at once.
 * Clip data is held by raw pointer, so a batch's sequence number is reported as safe only after
 * enough frames have passed for the tails to finish.
 */
#include "engine/audio/detail/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Engine::AudioDetail {
namespace {

constexpr float kSampleScale = 1.0f / 32768.0f;
// With 38 bits for the position, the largest value is just under 2^34 frames.
constexpr double kPositionUnits = 16.0;  // feedback positions in 1/16 frame
constexpr uint64_t kPositionMask = (uint64_t{1} << 38) - 1;

// Sample j of channel c, silence beyond the end of a clip that does not loop.
inline float SampleAt(const AudioData& clip, int64_t j, int c, bool loop) {
    if (j >= clip.frames) {
        if (!loop) return 0.0f;
        j -= clip.frames;
    }
    if (j < 0) j += clip.frames;
    // A mono clip gives the same sample for both output channels.
    return clip.samples[static_cast<size_t>(j * clip.channels + (clip.channels == 2 ? c : 0))];
}

inline bool Outside(const AudioData& clip, double pos) { return pos < 0 || pos >= static_cast<double>(clip.frames); }

inline void Wrap(const AudioData& clip, double& pos) {
    const double length = static_cast<double>(clip.frames);
    // For a clip of 100 frames, 250 becomes 50 and -0.25 becomes 99.75.
    if (pos >= length || pos < 0) pos -= std::floor(pos / length) * length;
    // Rounding can land exactly on the length: a tiny negative position plus 100 gives 100, which
    // is outside the clip.
    if (pos >= length) pos = 0;
}

// Interior frames: both interpolation points inside the clip, no checks per frame.
template <int Channels>
void ResampleInterior(const int16_t* s, double& pos, double step, float& g, float dg, float* out, int n) {
    for (int k = 0; k < n; ++k) {
        const int64_t i = static_cast<int64_t>(pos);
        const float f = static_cast<float>(pos - static_cast<double>(i));
        const int16_t* p = s + i * Channels;
        if constexpr (Channels == 2) {
            const float l = static_cast<float>(p[0]) + static_cast<float>(p[2] - p[0]) * f;
            const float r = static_cast<float>(p[1]) + static_cast<float>(p[3] - p[1]) * f;
            out[2 * k] += l * g;
            out[2 * k + 1] += r * g;
        } else {
            const float m = (static_cast<float>(p[0]) + static_cast<float>(p[1] - p[0]) * f) * g;
            out[2 * k] += m;
            out[2 * k + 1] += m;
        }
        g += dg;
        pos += step;
    }
}

// Renders up to n frames into out from pos; returns the frames rendered (fewer when a clip that
// does not loop ends). Levels are in sample units (already scaled from 16-bit).
int Resample(const AudioData& clip, double& pos, double step, bool loop, float g, float dg, float* out, int n) {
    int done = 0;
    // Interpolation reads samples i and i + 1, so in a clip of 100 frames the fast path needs
    // positions below 99.
    const double lastInterior = static_cast<double>(clip.frames - 1);
    while (done < n) {
        if (step > 0 && pos < lastInterior) {
            // Frames whose next sample is still inside the clip, one short for rounding.
            const double room = (lastInterior - pos) / step;
            // From position 0 with step 2 and a last interior position of 99, room is 49.5 and m
            // is 49. The position is then 98, room is 0.5, and the rest goes through the edge path
            // below.
            const int m = static_cast<int>(std::min<double>(n - done, std::max(0.0, std::floor(room))));
            if (m > 0) {
                if (clip.channels == 2)
                    ResampleInterior<2>(clip.samples.data(), pos, step, g, dg, out + 2 * done, m);
                else
                    ResampleInterior<1>(clip.samples.data(), pos, step, g, dg, out + 2 * done, m);
                done += m;
                continue;
            }
        }
        // One frame at the clip's edge (or played backwards).
        if (Outside(clip, pos)) {
            if (!loop) return done;
            Wrap(clip, pos);
        }
        // Floor, not truncation, goes with the edge handling in SampleAt, which wraps the second
        // point to the clip's start when looping and reads silence there otherwise.
        const auto i = static_cast<int64_t>(std::floor(pos));
        const float f = static_cast<float>(pos - static_cast<double>(i));
        for (int c = 0; c < 2; ++c) {
            const float a = SampleAt(clip, i, c, loop), b = SampleAt(clip, i + 1, c, loop);
            out[2 * done + c] += (a + (b - a) * f) * g;
        }
        g += dg;
        pos += step;
        if (loop) Wrap(clip, pos);
        ++done;
    }
    return done;
}

// Advances without rendering; false when a clip that does not loop ended.
bool Skip(const AudioData& clip, double& pos, double step, bool loop, int n) {
    // One multiplication replaces the per-frame steps, so an unheard voice costs almost nothing
    // however long the block is.
    pos += step * n;
    if (!Outside(clip, pos)) return true;
    if (!loop) return false;
    Wrap(clip, pos);
    return true;
}

// Clip frames per output frame: a 24000 Hz clip at pitch 2 gives a step of 1, and a negative pitch
// gives a negative step.
double StepOf(const AudioData& clip, float pitch) { return static_cast<double>(clip.frequency) / kOutputRate * pitch; }

}  // namespace

// Serial in bits 40 to 63, ended in 39, virtual in 38, position below. Everything fits one 64-bit
// word, so a single atomic store publishes it as a whole. Position 100.5 is stored as 1608 units.
uint64_t Feedback::Pack(uint32_t serial, bool ended, bool isVirtual, double position) {
    const auto units = static_cast<uint64_t>(std::clamp(position * kPositionUnits, 0.0, static_cast<double>(kPositionMask)));
    return static_cast<uint64_t>(serial & 0xFFFFFFu) << 40 | uint64_t{ended} << 39 | uint64_t{isVirtual} << 38 | units;
}

Feedback Feedback::Unpack(uint64_t bits) {
    return Feedback{static_cast<uint32_t>(bits >> 40), ((bits >> 39) & 1) != 0, ((bits >> 38) & 1) != 0,
                    static_cast<double>(bits & kPositionMask) / kPositionUnits};
}

Mixer::Mixer() {
    // A slot is in the active list at most once, so neither list outgrows this and rendering
    // doesn't allocate for them.
    m_active.reserve(kMaxSources);
    m_order.reserve(kMaxSources);
}

void Mixer::Apply(const Command& c) {
    switch (c.kind) {
        case Command::kSource: ApplySource(c.index, c.source); break;
        case Command::kGroup: m_groups[c.index] = Group{c.parent, c.gain}; break;
        case Command::kFreeGroup:
            // Voices and child groups are detached as well, or they would follow the gain of
            // whichever group gets this slot next.
            m_groups[c.index] = Group{};
            for (auto& v : m_voices)
                if (v.p.group == c.index) v.p.group = -1;
            for (auto& g : m_groups)
                if (g.parent == c.index) g.parent = -1;
            break;
        case Command::kBatchEnd:
            if (m_retireCount == static_cast<int>(m_retire.size())) --m_retireCount;  // keep the latest: later is safe
            // A tail started by this batch can read its old clip for another kRampFrames frames,
            // so the number is held back until those are rendered.
            m_retire[static_cast<size_t>(m_retireCount++)] = Retire{c.seq, m_rendered + kRampFrames};
            break;
    }
}

void Mixer::StartTail(Voice& v) {
    // A voice at level 0 has nothing to fade. Otherwise the tail copies position, step and current
    // level, so later changes to the voice don't touch it.
    if (!v.active || v.level <= 0 || !v.p.clip) return;
    v.tail = Tail{v.p.clip, v.pos, StepOf(*v.p.clip, v.p.pitch), v.level, kRampFrames, v.p.loop};
}

void Mixer::ApplySource(int slot, const SourceParams& p) {
    Voice& v = m_voices[static_cast<size_t>(slot)];
    // A new serial or clip means a new play. A change of volume, pitch or loop alone keeps
    // position and level, and the sound carries on.
    const bool restart = p.serial != v.p.serial || p.clip != v.p.clip;
    const bool wantsSound = p.playing && !p.paused && p.clip;
    if (restart || !wantsSound) {
        // The old sound fades out on the tail; the voice starts (again) from silence.
        StartTail(v);
        v.level = 0;
        v.target = 0;
        v.rampLeft = 0;
    }
    if (restart) {
        v.pos = p.position;
        v.ended = false;
    }
    v.p = p;
    // An ended voice stays ended until a restart, so a volume change sent after the end doesn't
    // revive it.
    v.active = wantsSound && !v.ended;
    if (v.p.clip && !v.active) v.pos = std::clamp(v.pos, 0.0, static_cast<double>(v.p.clip->frames));
    v.real = false;
    if ((v.active || v.tail.left > 0) && std::find(m_active.begin(), m_active.end(), slot) == m_active.end()) m_active.push_back(slot);
    // Render() publishes only voices that are active when it reaches them, so a pause or stop is
    // reported from here.
    Publish(slot, v);
}

float Mixer::GroupGain(int group) const {
    float gain = 1;
    // The depth limit ends the walk even if parents form a loop. A group at 0.5 under a parent at
    // 0.5 gives 0.25, and no group gives 1.
    for (int depth = 0; group >= 0 && group < kMaxGroups && depth < 32; ++depth) {
        gain *= m_groups[static_cast<size_t>(group)].gain;
        group = m_groups[static_cast<size_t>(group)].parent;
    }
    return gain;
}

void Mixer::ChooseRealVoices() {
    m_order.clear();
    for (int slot : m_active)
        if (m_voices[static_cast<size_t>(slot)].active) m_order.push_back(slot);
    const int maxReal = std::max(0, m_maxReal.load(std::memory_order_relaxed));
    const bool all = static_cast<int>(m_order.size()) <= maxReal;
    if (!all) {
        // Lower priority numbers first, then the louder, then the older slot.
        auto loudness = [&](const Voice& v) { return v.p.mute ? 0.0f : v.p.volume * GroupGain(v.p.group); };
        // Only the split between heard and unheard matters, so a partial ordering is enough. With
        // a limit of 2 and priorities 128, 0 and 128, the 0 is kept along with the louder of the
        // other two. The slot comparison settles ties the same way each block, so equal voices
        // don't swap in and out.
        std::nth_element(m_order.begin(), m_order.begin() + maxReal, m_order.end(), [&](int a, int b) {
            const Voice& va = m_voices[static_cast<size_t>(a)];
            const Voice& vb = m_voices[static_cast<size_t>(b)];
            if (va.p.priority != vb.p.priority) return va.p.priority < vb.p.priority;
            const float la = loudness(va), lb = loudness(vb);
            if (la != lb) return la > lb;
            return a < b;
        });
    }
    for (size_t i = 0; i < m_order.size(); ++i) m_voices[static_cast<size_t>(m_order[i])].real = all || static_cast<int>(i) < maxReal;
    m_playingCount.store(static_cast<int>(m_order.size()), std::memory_order_relaxed);
    m_realCount.store(std::min(static_cast<int>(m_order.size()), maxReal), std::memory_order_relaxed);
}

void Mixer::RenderVoice(Voice& v, float* out, int frames, float target) {
    const AudioData& clip = *v.p.clip;
    const double step = StepOf(clip, v.p.pitch);
    if (target != v.target) {
        v.target = target;
        v.rampLeft = kRampFrames;
        // The ramp starts from the current level, not the old target, so a change in the middle of
        // a ramp causes no jump.
        v.rampStep = (target - v.level) / kRampFrames;
    }
    int done = 0;
    while (done < frames) {
        int n = frames - done;
        float dg = 0;
        if (v.rampLeft > 0) {
            // The block is cut where the ramp ends, so each piece has one constant level step.
            n = std::min(n, v.rampLeft);
            dg = v.rampStep;
        }
        int rendered = n;
        // A voice that is muted, virtual or at zero volume only advances its position once its
        // fade is over.
        if (v.level == 0 && dg == 0) {
            if (!Skip(clip, v.pos, step, v.p.loop, n)) rendered = 0;
        } else {
            rendered = Resample(clip, v.pos, step, v.p.loop, v.level * kSampleScale, dg * kSampleScale, out + 2 * done, n);
        }
        if (v.rampLeft > 0) {
            v.rampLeft -= n;
            // Setting the exact target on the last frame removes rounding error; without it a
            // faded voice might not reach the 0 that the skip above tests for.
            v.level = v.rampLeft == 0 ? v.target : v.level + dg * static_cast<float>(n);
        }
        // The second test catches a clip that used its last frame exactly at the end of the piece,
        // so the end is reported in this block and not the next.
        if (rendered < n || (!v.p.loop && Outside(clip, v.pos))) {
            v.ended = true;
            v.active = false;
            v.pos = 0;
            return;
        }
        done += n;
    }
}

void Mixer::RenderTail(Tail& t, float* out, int frames) {
    const int n = std::min(frames, t.left);
    // Recomputed per block but constant in effect: level 0.8 with 200 frames left falls by 0.004 a
    // frame, and after 50 frames 0.6 over 150 gives the same slope.
    const float dg = -t.level / static_cast<float>(t.left);
    const int rendered = Resample(*t.clip, t.pos, t.step, t.loop, t.level * kSampleScale, dg * kSampleScale, out, n);
    t.level += dg * static_cast<float>(n);
    // A clip that runs out before the fade is over ends the tail early.
    t.left = rendered < n ? 0 : t.left - n;
    if (t.left == 0) t.clip = nullptr;
}

void Mixer::Publish(int slot, Voice& v) {
    m_feedback[static_cast<size_t>(slot)].store(Feedback::Pack(v.p.serial, v.ended, v.active && !v.real, v.pos),
                                                std::memory_order_release);
}

void Mixer::Render(float* out, int frames) {
    m_commands.PopAll([this](const Command& c) { Apply(c); });
    // Voices and tails add to the buffer, so it has to start at zero.
    std::memset(out, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
    ChooseRealVoices();
    for (int slot : m_active) {
        Voice& v = m_voices[static_cast<size_t>(slot)];
        // The tail is drawn before the active check because a stopped or paused voice still has to
        // fade out.
        if (v.tail.left > 0) RenderTail(v.tail, out, frames);
        if (!v.active) continue;
        const float gain = v.p.mute ? 0.0f : v.p.volume * GroupGain(v.p.group);
        // A voice that loses its place gets target 0, so it fades out through the normal ramp, and
        // fades back in when chosen again.
        RenderVoice(v, out, frames, v.real ? gain : 0.0f);
        Publish(slot, v);
    }
    // Removal waits for both voice and tail to finish; ApplySource adds the slot again when
    // needed.
    std::erase_if(m_active, [this](int slot) {
        const Voice& v = m_voices[static_cast<size_t>(slot)];
        return !v.active && v.tail.left == 0;
    });
    m_rendered += static_cast<uint64_t>(frames);
    int kept = 0;
    for (int i = 0; i < m_retireCount; ++i) {
        // Entries are in batch order and their frames never decrease, so the last one stored is
        // the newest safe number. The others are moved to the front for a later block.
        if (m_retire[static_cast<size_t>(i)].frame <= m_rendered)
            m_safeSeq.store(m_retire[static_cast<size_t>(i)].seq, std::memory_order_release);
        else
            m_retire[static_cast<size_t>(kept++)] = m_retire[static_cast<size_t>(i)];
    }
    m_retireCount = kept;
}

}  // namespace Engine::AudioDetail
