#pragma once
// The component that hosts routines started on the application's behalf (asynchronous loads
// from scripts, scene and UI switches). The application root registers itself when created.
namespace Engine {
class Behaviour;
}

namespace GameFramework {

class RoutineHost {
public:
    static void Set(Engine::Behaviour* host);
    // Throws InvalidOperationError "GameRoot未加载" while no root exists.
    static Engine::Behaviour& Get();
    static bool Exists();
};

}  // namespace GameFramework
