// Sound effects, clips and the playlist of the audio manager.
#include <algorithm>
#include <limits>

#include "engine/audio/audio_request.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/platform/platform.h"
#include "engine/resources/resources.h"
#include "framework/audio/audio_manager.h"
#include "framework/core/singleton.h"

namespace GameFramework::Audios {

// ---- sound effects ----

std::vector<SoundEffect*> AudioManager::SoundFxPool() const {
    // Empty references in sfxPool are skipped, so a position in this list can differ from the
    // index IndexOfSoundFxPool returns for the same effect.
    std::vector<SoundEffect*> pool;
    for (const auto& effect : sfxPool)
        if (effect) pool.push_back(effect.Get());
    return pool;
}

// Builds a silent, configured child but neither starts it nor adds it to sfxPool. The caller sets
// loop, volume, pitch and countdown, pools the effect and then calls Play; without the pooling
// step ManageSoundEffects would not count it down.
SoundEffect* AudioManager::CreateSoundFx(const ClipPtr& clip, Engine::Vector2 location) {
    Engine::SceneObject* object = Engine::SceneObject::Create("TempAudio");
    object->GetTransform()->SetParent(GetTransform(), false);
    object->GetTransform()->SetPosition(Engine::Vector3(location.x, location.y, 0));
    auto* effect = object->AddComponent<SoundEffect>();
    auto* source = object->AddComponent<Engine::AudioSource>();
    source->playOnAwake = false;
    source->spatialBlend = 0;
    source->rolloffMode = Engine::AudioRolloffMode::Logarithmic;
    source->SetOutputAudioMixerGroup(_soundFxMixerGroup.Get());
    source->SetClip(clip.get());
    // With effects switched off the effect is still created, only muted, so callers get a source
    // either way.
    source->SetMute(!_soundFxOn);
    effect->audioSource = source;
    effect->clip = clip;
    return effect;
}

// Matches by clip name, not by clip object, so two different clips with the same name share one
// singleton.
SoundEffect* AudioManager::FindPooledSingleton(const ClipPtr& clip) const {
    for (const auto& effect : sfxPool)
        if (effect && effect->singleton && effect->Name() == clip->GetName()) return effect.Get();
    return nullptr;
}

Engine::AudioSource* AudioManager::PlaySFX(ClipPtr clip, Engine::Vector2 location, float duration, float volume, bool singleton,
                                           float pitch, std::function<void()> callback) {
    if (duration <= 0 || !clip) return nullptr;
    // A pooled singleton is reused whatever this call passes for singleton. Only its countdown
    // starts again: the source is not restarted, and the new location, volume, pitch and callback
    // are dropped while the first call's stay in force.
    if (SoundEffect* pooled = FindPooledSingleton(clip)) {
        pooled->time = pooled->duration = duration;
        return pooled->Source();
    }
    SoundEffect* effect = CreateSoundFx(clip, location);
    Engine::AudioSource* source = effect->Source();
    // A 2 s clip asked to last 5 s loops until the countdown cuts it off; a 5 s clip asked to last
    // 2 s plays once and is stopped early.
    source->SetLoop(clip->Length() < duration);
    // With a global volume of 0.5 and a requested 0.8 the source plays at 0.4, while
    // originalVolume keeps the unscaled 0.8.
    source->SetVolume(_soundFxVolume * volume);
    source->SetPitch(pitch);
    effect->time = effect->duration = duration;
    effect->originalVolume = volume;
    effect->singleton = singleton;
    effect->callback = std::move(callback);
    sfxPool.emplace_back(effect);
    source->Play();
    return source;
}

Engine::AudioSource* AudioManager::RepeatSFX(ClipPtr clip, Engine::Vector2 location, int repeat, float volume, bool singleton,
                                             float pitch, std::function<void()> callback) {
    if (!clip) return nullptr;
    if (repeat == 0) return PlayOneShot(std::move(clip), location, volume, pitch, std::move(callback));
    // Three repeats of a 2 s clip give a 6 s countdown. A negative repeat gives infinity, which
    // ManageSoundEffects does not decrement, so such an effect lasts until its source stops or its
    // object goes away.
    const float countdown = repeat > 0 ? clip->Length() * static_cast<float>(repeat) : std::numeric_limits<float>::infinity();
    if (SoundEffect* pooled = FindPooledSingleton(clip)) {
        pooled->time = pooled->duration = countdown;
        return pooled->Source();
    }
    SoundEffect* effect = CreateSoundFx(clip, location);
    Engine::AudioSource* source = effect->Source();
    // The source loops even for a single repeat; the countdown, not the source, ends the effect.
    source->SetLoop(true);
    source->SetVolume(_soundFxVolume * volume);
    source->SetPitch(pitch);
    effect->singleton = singleton;
    effect->originalVolume = volume;
    effect->time = effect->duration = countdown;
    effect->callback = std::move(callback);
    sfxPool.emplace_back(effect);
    source->Play();
    return source;
}

// Skips the singleton lookup and marks the effect as no singleton, so calls with the same clip
// overlap, each with its own source and callback.
Engine::AudioSource* AudioManager::PlayOneShot(ClipPtr clip, Engine::Vector2 location, float volume, float pitch,
                                               std::function<void()> callback) {
    if (!clip) return nullptr;
    SoundEffect* effect = CreateSoundFx(clip, location);
    Engine::AudioSource* source = effect->Source();
    source->SetLoop(false);
    source->SetVolume(_soundFxVolume * volume);
    source->SetPitch(pitch);
    effect->singleton = false;
    effect->originalVolume = volume;
    effect->time = effect->duration = clip->Length();
    effect->callback = std::move(callback);
    sfxPool.emplace_back(effect);
    source->Play();
    return source;
}

int AudioManager::IndexOfSoundFxPool(const std::string& name, bool singleton) const {
    for (size_t i = 0; i < sfxPool.size(); ++i)
        if (sfxPool[i] && sfxPool[i]->Name() == name && sfxPool[i]->singleton == singleton) return static_cast<int>(i);
    return -1;
}

bool AudioManager::HasPossiblyFinished(const SoundEffect& effect) {
    const Engine::AudioSource* source = effect.Source();
    if (!source) return true;
    // A source that stopped by itself (a clip played out sooner than its countdown: a higher
    // pitch, a re-triggered singleton, a long frame) is finished; a paused one is not.
    if (!source->IsPlaying() && !source->IsPaused()) return true;
    // Reached only by a source that is playing or paused. A paused one counts as finished only
    // when its position is back at 0 and at most 0.09 s of countdown remain.
    return !source->IsPlaying() && FloatEquals(source->GetTime(), 0) && effect.time <= 0.09f;
}

void AudioManager::ManageSoundEffects() {
    const float delta = Engine::Time::DeltaTime();
    // Walks from the newest effect to the oldest, so erasing an entry does not shift the ones
    // still to be visited.
    for (size_t i = sfxPool.size(); i-- > 0;) {
        SoundEffect* effect = sfxPool[i].Get();
        if (!effect) {
            sfxPool.erase(sfxPool.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        Engine::AudioSource* source = effect->Source();
        // The countdown moves only while the source plays, so a paused effect keeps its remaining
        // time. It follows frame time and takes no account of pitch.
        if (source && source->IsPlaying() && std::isfinite(effect->time)) effect->time -= delta;
        if (effect->time <= 0.0001f || HasPossiblyFinished(*effect)) {
            if (source) source->Stop();
            // The callback is moved out and the effect unpooled and destroyed before the call,
            // because the callback may itself start or stop effects and so change sfxPool. Nothing
            // uses the index or the effect afterwards.
            auto callback = std::move(effect->callback);
            sfxPool.erase(sfxPool.begin() + static_cast<std::ptrdiff_t>(i));
            Engine::Object::Destroy(effect->GetSceneObject());
            if (callback) {
                // An exception derived from std::exception is logged here so that it does not
                // escape into the per-frame update.
                try {
                    callback();
                } catch (const std::exception& e) {
                    Engine::Debug::LogError(e.what());
                }
            }
            break;  // at most one effect ends per frame
        }
    }
}

// Works on the effects found in the loaded scenes rather than on sfxPool.
void AudioManager::PauseAllSFX() {
    for (SoundEffect* effect : AllSoundEffects())
        if (auto* source = effect->Source(); source && source->IsPlaying()) source->Pause();
}

void AudioManager::ResumeAllSFX() {
    for (SoundEffect* effect : AllSoundEffects())
        if (auto* source = effect->Source(); source && !source->IsPlaying()) source->UnPause();
}

// Ends the effects without calling their callbacks; those run only from ManageSoundEffects, which
// no longer sees the effects once the pool is cleared.
void AudioManager::StopAllSFX() {
    for (SoundEffect* effect : AllSoundEffects())
        if (auto* source = effect->Source()) {
            source->Stop();
            Engine::Object::Destroy(effect->GetSceneObject());
        }
    sfxPool.clear();
}

// ---- clips and the playlist ----

ClipPtr AudioManager::LoadClip(const std::string& path, bool add_to_playlist) {
    ClipPtr clip = Engine::Resources::Load<Engine::AudioClip>(path);
    if (!clip) {
        // Builds the path for the error text only. A data path of "/game/" and a clip path of
        // "sfx/hit" give "/game/Resources/sfx/hit", the trailing slash being trimmed to avoid a
        // double one.
        std::string location = Engine::Platform::DataPath();
        while (!location.empty() && location.back() == '/') location.pop_back();
        location += "/Resources/" + path;
        Engine::Debug::LogError("AudioClip '" + path + "' not found at location " + location);
        return nullptr;
    }
    if (add_to_playlist) AddToPlaylist(clip);
    return clip;
}

void AudioManager::LoadClip(const std::string& path, Engine::AudioType audio_type, bool add_to_playlist, ClipCallback callback) {
    StartRoutine(Download(path, audio_type, add_to_playlist, std::move(callback)));
}

// The parameters are taken by value because the coroutine outlives the LoadClip call that starts
// it; a reference to the caller's path could dangle after the first wait.
Engine::Routine AudioManager::Download(std::string url, Engine::AudioType type, bool add_to_playlist, ClipCallback callback) {
    auto request = Engine::AudioClipRequest::Get(url, type);
    co_await Engine::WaitUntil{[&] { return request->IsDone(); }};
    // A failure is logged but does not end the routine, so the callback still runs and the caller
    // learns that the download is over.
    if (request->Result() != Engine::WebRequestResult::Success) {
        std::string error = request->Error();
        // Without an error text the status code stands in, for example "HTTP 404".
        if (error.empty()) error = "HTTP " + std::to_string(request->ResponseCode());
        Engine::Debug::Log("Error downloading audio clip at " + url + " : " + error);
    }
    ClipPtr clip = request->GetClip();
    request.reset();
    // The clip joins the playlist before the callback runs, so the callback can already find it
    // there by name.
    if (clip && add_to_playlist) AddToPlaylist(clip);
    if (callback) callback(clip);
}

// Null is ignored, while a clip added twice is stored twice.
void AudioManager::AddToPlaylist(ClipPtr clip) {
    if (clip) _playlist.push_back(std::move(clip));
}

void AudioManager::RemoveFromPlaylist(const ClipPtr& clip) {
    if (!clip) return;
    auto same = std::find(_playlist.begin(), _playlist.end(), clip);
    const bool named = std::any_of(_playlist.begin(), _playlist.end(), [&](const ClipPtr& c) { return c->GetName() == clip->GetName(); });
    if (!named) return;
    // Compares clip objects, not names, and erases only the first match, so a second entry of the
    // same clip stays.
    if (same != _playlist.end()) _playlist.erase(same);
    // The list ends up in name order, not in the order of adding; entries with equal names keep
    // their relative order.
    std::stable_sort(_playlist.begin(), _playlist.end(), [](const ClipPtr& a, const ClipPtr& b) { return a->GetName() < b->GetName(); });
}

// With duplicate names the earliest entry wins.
ClipPtr AudioManager::GetClipFromPlaylist(const std::string& clip_name) const {
    for (const auto& clip : _playlist)
        if (clip->GetName() == clip_name) return clip;
    Engine::Debug::LogWarning(clip_name + " does not exist in the playlist.");
    return nullptr;
}

void AudioManager::LoadPlaylist(const std::string& path, bool overwrite) {
    auto clips = Engine::Resources::LoadAll<Engine::AudioClip>(path);
    // An overwrite that finds no clips keeps the old playlist instead of emptying it.
    if (overwrite && !clips.empty()) _playlist.clear();
    for (auto& clip : clips) _playlist.push_back(std::move(clip));
}

}  // namespace GameFramework::Audios
