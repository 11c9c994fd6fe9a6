/*
 * Builds a small scene that runs by itself and logs what the engine does. BuildDemoScene creates a
 * Director, whose Start launches the Play routine; that spawns three Spinner children, lets them
 * turn, destroys one, awaits the nested Count routine and then asks the runtime to quit. Play
 * finds the children again by index, so their creation order matters.
 */
#include "app/demo_scene.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace Velmora {
namespace {

class Spinner : public Engine::Behaviour {
    VELMORA_TYPE(Spinner, Engine::Behaviour)
public:
    float degreesPerSecond = 90;
    void Update() override {
        // The angle is summed here, not read back from the transform: 90 degrees per second and a
        // step of 1/60 s add 1.5 degrees a frame.
        GetTransform()->SetLocalEulerAngles({0, angle += degreesPerSecond * Engine::Time::DeltaTime(), 0});
    }

private:
    float angle = 0;
};

class Director : public Engine::Behaviour {
    VELMORA_TYPE(Director, Engine::Behaviour)
public:
    void Start() override {
        Engine::Debug::Log("demo: director started; spawning three spinners");
        StartRoutine(Play());
    }

private:
    Engine::Routine Play() {
        Engine::SceneObject* spinner = nullptr;
        for (int i = 0; i < 3; ++i) {
            spinner = Engine::SceneObject::Create(fmt::format("spinner-{}", i), GetTransform());
            // The three speeds are 90, 180 and 270 degrees per second, so spinner-2 turns by about
            // 270 degrees during the wait below.
            spinner->AddComponent<Spinner>()->degreesPerSecond = 90.0f * static_cast<float>(i + 1);
            spinner->GetTransform()->SetLocalPosition({static_cast<float>(i) * 2, 0, 0});
        }
        co_await Engine::WaitForSeconds{1.0};
        Engine::Transform* last = GetTransform()->GetChild(2);
        Engine::Debug::Log(fmt::format("demo: after 1 s (frame {}), spinner-2 has turned to {:.0f} degrees",
                                       Engine::Time::FrameCount(), last->LocalEulerAngles().y));
        // The handle is taken before Destroy so that it can still be asked about the object
        // afterwards, when a raw pointer would dangle.
        Engine::Ref<Engine::SceneObject> doomed(GetTransform()->GetChild(0)->GetSceneObject());
        Engine::Object::Destroy(doomed.Get());
        co_await Engine::NextFrame{};
        Engine::Debug::Log(fmt::format("demo: spinner-0 destroyed at the end of the frame; handle reads null: {}",
                                       Engine::IsNull(doomed)));
        // Play goes on only after Count has ended, whose three waits add at least 0.75 s.
        co_await Count();
        Engine::Debug::Log(fmt::format("demo: done after {} frames, {:.2f} s of game time; quitting",
                                       Engine::Time::FrameCount(), Engine::Time::GameTime()));
        Engine::Runtime::Quit();
    }

    Engine::Routine Count() {
        for (int i = 1; i <= 3; ++i) {
            co_await Engine::WaitForSeconds{0.25};
            Engine::Debug::Log(fmt::format("demo: nested routine tick {} at {:.2f} s", i, Engine::Time::GameTime()));
        }
    }
};

}  // namespace

VELMORA_DEFINE_TYPE(Spinner, "Velmora.Demo.Spinner") { type.Field("degreesPerSecond", &Spinner::degreesPerSecond); }
VELMORA_DEFINE_TYPE(Director, "Velmora.Demo.Director") {}

void BuildDemoScene() {
    Engine::SceneObject::Create("Director")->AddComponent<Director>();
}

}  // namespace Velmora
