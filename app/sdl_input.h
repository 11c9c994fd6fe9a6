#pragma once
// SDL's events as the engine's input: pixels from the bottom left, small finger ids, key names
// in lower case ("a", "return", "left ctrl"); focus, minimising (pause) and closing (quit) as the
// application's events. The window hands it every event it polls.
#include <SDL.h>

#include <map>

namespace Velmora {

class SdlInput {
public:
    // Feeds the event to Engine::Input when it is one the game sees.
    void Translate(const SDL_Event& event);

private:
    static float FlipY(int y);
    // SDL's finger ids are large and arbitrary: the lowest free small id stands for each.
    int FingerId(SDL_FingerID id, bool lifted);

    std::map<SDL_FingerID, int> m_fingers;
    bool m_paused = false;
};

}  // namespace Velmora
