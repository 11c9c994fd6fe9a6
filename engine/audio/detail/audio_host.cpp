/*
 * Collects the frame's audio changes into a batch and passes it to the mixer, either to be
 * rendered here against the clock or pulled by a platform device. Flush() turns dirty sources into
 * commands, closes the batch with a sequence number and stamps retired clip data with it; the data
 * is freed once the mixer reports that number as safe. Slot releases and group changes enter the
 * same batch at once, so they come before the source parameters gathered at flush.
 */
#include "engine/audio/detail/audio_host.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"

namespace Engine::AudioDetail {

Host& Host::Get() {
    // Never destroyed: sources and mixers that outlive main still release their slots here.
    static Host* host = new Host();
    return *host;
}

Host::Host() : m_mixer(std::make_unique<Mixer>()) {
    // Filled from the top down because slots are taken from the back, so slot 0 goes out first.
    for (int i = kMaxSources - 1; i >= 0; --i) m_freeSources.push_back(i);
    for (int i = kMaxGroups - 1; i >= 0; --i) m_freeGroups.push_back(i);
    m_batch.reserve(256);
    Runtime::AddService(FramePhase::Input, [this] { SilentPull(); });
    Runtime::AddService(FramePhase::EndOfFrame, [this] { Flush(); });
    Runtime::AddResetHook([this] { m_silentFrames = 0; });  // the clock starts again at 0
}

uint32_t Host::NextSerial() {
    // Only the low 24 bits are used, so a wrap must skip 0: after 0xFFFFFF comes 0x1000000, whose
    // low bits are 0, and the loop moves on to return 1.
    do ++m_serial;
    while ((m_serial & 0xFFFFFFu) == 0);
    return m_serial & 0xFFFFFFu;
}

int Host::AllocateSource() {
    if (m_freeSources.empty()) {
        Debug::LogError("Audio: more than " + std::to_string(kMaxSources) + " audio sources have played at once; this one does not play");
        return -1;
    }
    const int slot = m_freeSources.back();
    m_freeSources.pop_back();
    return slot;
}

void Host::ReleaseSource(int slot) {
    if (slot < 0) return;
    Command c;
    c.kind = Command::kSource;
    c.index = static_cast<uint16_t>(slot);
    m_batch.push_back(c);
    // Commands keep their order, so the next owner's first command comes after this one.
    m_freeSources.push_back(slot);
}

void Host::MarkDirty(AudioSource& source) { m_dirty.push_back(&source); }

void Host::Forget(AudioSource& source) { std::erase(m_dirty, &source); }

void Host::Retire(std::shared_ptr<const AudioData> data) {
    if (data) m_retired.push_back(Retired{0, std::move(data)});
}

int Host::AllocateGroup() {
    if (m_freeGroups.empty()) return -1;
    const int slot = m_freeGroups.back();
    m_freeGroups.pop_back();
    return slot;
}

void Host::SendGroup(int slot, int parent, float gain) {
    Command c;
    c.kind = Command::kGroup;
    c.index = static_cast<uint16_t>(slot);
    c.parent = static_cast<int16_t>(parent);
    c.gain = gain;
    m_batch.push_back(c);
}

void Host::FreeGroup(int slot) {
    if (slot < 0) return;
    Command c;
    c.kind = Command::kFreeGroup;
    c.index = static_cast<uint16_t>(slot);
    m_batch.push_back(c);
    m_freeGroups.push_back(slot);
}

void Host::Flush() {
    for (AudioSource* source : m_dirty) {
        // Cleared before the parameters are read, so a later change queues the source again.
        source->m_dirty = false;
        if (source->m_slot < 0) continue;
        Command c;
        c.kind = Command::kSource;
        c.index = static_cast<uint16_t>(source->m_slot);
        c.source = source->Params();
        m_batch.push_back(c);
    }
    m_dirty.clear();
    if (!m_batch.empty()) {
        Command end;
        end.kind = Command::kBatchEnd;
        end.seq = ++m_seq;
        m_batch.push_back(end);
        // Data retired since the last batch waits for this one, which carries the commands that
        // stop the mixer using it.
        for (auto& r : m_retired)
            if (r.seq == 0) r.seq = m_seq;
        // A full ring (a device that stopped pulling) keeps the batches, in order, for later.
        if (!m_overflow.empty() || !m_mixer->Commands().PushBatch(m_batch)) {
            // While older batches wait, a new one must queue behind them: pushed directly, it
            // would overtake them and a stale parameter would win.
            m_overflow.insert(m_overflow.end(), m_batch.begin(), m_batch.end());
            if (m_mixer->Commands().PushBatch(m_overflow)) m_overflow.clear();
        }
        m_batch.clear();
    } else if (!m_overflow.empty() && m_mixer->Commands().PushBatch(m_overflow)) {
        m_overflow.clear();
    }
    const uint64_t safe = m_mixer->SafeSeq();
    std::erase_if(m_retired, [safe](const Retired& r) { return r.seq != 0 && r.seq <= safe; });
}

void Host::SilentPull() {
    if (m_device) return;
    // Commands issued between frames (or by a reset) are heard from this frame on.
    Flush();
    // The small term guards against rounding: 799.9999999 frames counts as 800. Working from the
    // total time, not from each delta, keeps fractions of a frame from adding up to drift.
    const auto target = static_cast<int64_t>(std::floor(Time::UnscaledTime() * kOutputRate + 1e-6));
    const int64_t frames = target - m_silentFrames;
    m_silentFrames = target;
    // Blocks of bounded size; a frame without time passing still takes in the commands.
    int64_t done = 0;
    do {
        const int n = static_cast<int>(std::min<int64_t>(frames - done, 4096));
        // Room for at least one frame, so the buffer is not empty when n is 0.
        m_scratch.resize(static_cast<size_t>(std::max(n, 1)) * 2);
        m_mixer->Render(m_scratch.data(), n);
        if (m_capture && n > 0) m_capture(std::span<const float>(m_scratch.data(), static_cast<size_t>(n) * 2));
        done += n;
    } while (done < frames);
}

void Host::OpenDevice() {
    if (m_device) return;
    Flush();
    m_device = OpenPlatformDevice(*m_mixer);
}

void Host::CloseDevice() {
    if (!m_device) return;
    ClosePlatformDevice(m_device);
    m_device = nullptr;
    // Counting resumes from the current time. Otherwise 10 seconds spent on the device would be
    // rendered again here as 480000 frames in one go.
    m_silentFrames = static_cast<int64_t>(std::floor(Time::UnscaledTime() * kOutputRate + 1e-6));
}

}  // namespace Engine::AudioDetail
