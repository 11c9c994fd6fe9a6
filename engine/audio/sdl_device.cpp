// The platform audio device: SDL2's, pulling the mixer from SDL's audio thread.
#include "engine/audio/detail/audio_host.h"
#include "engine/core/errors.h"

#ifdef VELMORA_HAS_SDL
#include <SDL.h>
#endif

namespace Engine::AudioDetail {

#ifdef VELMORA_HAS_SDL
struct PlatformDevice {
    SDL_AudioDeviceID id = 0;
};

namespace {
void Pull(void* mixer, Uint8* stream, int bytes) {
    // The size arrives in bytes, and one stereo frame is two floats, so 4096 bytes ask the mixer
    // for 512 frames.
    static_cast<Mixer*>(mixer)->Render(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}
}  // namespace

PlatformDevice* OpenPlatformDevice(Mixer& mixer) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) throw IOError(std::string("cannot open the audio device: ") + SDL_GetError());
    SDL_AudioSpec want{};
    want.freq = kOutputRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = Pull;
    // SDL keeps this address and passes it to each callback, so the mixer has to outlive the
    // device.
    want.userdata = &mixer;
    // SDL converts to whatever the hardware takes.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (id == 0) {
        // The text is copied before the subsystem is shut down, as later SDL calls may replace it.
        std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw IOError("cannot open the audio device: " + why);
    }
    // SDL opens a device paused; from here on Pull runs on SDL's thread, so the mixer must be
    // ready.
    SDL_PauseAudioDevice(id, 0);
    return new PlatformDevice{id};
}

void ClosePlatformDevice(PlatformDevice* device) {
    SDL_CloseAudioDevice(device->id);  // returns once the callback has finished
    // This balances the init made when opening, and comes after the device is closed.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    delete device;
}
#else
struct PlatformDevice {};
PlatformDevice* OpenPlatformDevice(Mixer&) {
    throw NotSupportedError("this build has no audio device (configure with VELMORA_WITH_SDL=ON)");
}
void ClosePlatformDevice(PlatformDevice* device) { delete device; }
#endif

}  // namespace Engine::AudioDetail
