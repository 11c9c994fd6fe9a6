/*
 * Loads the built-in update scene, follows the updater's events and can answer the update prompt
 * by itself. The constructor loads the scene, finds its HotfixView and listens to that view's
 * updater; OnEvent keeps the outcome and the time the prompt appeared. AfterFrame, meant to be
 * called once per frame, waits for the delay, touches the chosen button, lifts the touch on its
 * next call, and returns true once another scene is active.
 */
#include "app/update_scene.h"

#include "app/builtin_scenes.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/render/screen_capture.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_utility.h"
#include "engine/ui/slider.h"
#include "framework/hotfix/asset_updater.h"
#include "framework/hotfix/hotfix_view.h"

namespace Velmora {
namespace {

using Game::Hotfix::UpdateEvent;

// Where the element's middle is on the screen, in pixels from the bottom left, as the pointer
// must touch it; nothing when it is on no screen canvas.
std::optional<Engine::Vector2> ScreenCenter(const Engine::SceneObject& element) {
    const auto* rect = element.GetComponent<Engine::RectTransform>();
    const auto* canvas = element.GetComponentInParent<Engine::Canvas>();
    Engine::Canvas* root = canvas ? canvas->RootCanvas() : nullptr;
    // A canvas seen through a camera is no screen canvas, so it gives nothing, like an element
    // without a canvas.
    if (!rect || !root || Engine::RectTransformUtility::EventCameraOf(*root)) return std::nullopt;
    Engine::RectTransformUtility::FitScreenCanvas(*root);
    const Engine::Vector2 middle = rect->GetRect().Center();
    const Engine::Vector3 at = (Engine::RectTransformUtility::CanvasDrawMatrix(*root, nullptr) * rect->GetTransform()->LocalToWorldMatrix())
                                   .MultiplyPoint({middle.x, middle.y, 0});
    return Engine::Vector2{at.x, at.y};
}

void Touch(Engine::InputEventKind kind, Engine::Vector2 at) {
    Engine::InputEvent e;
    e.kind = kind;
    e.position = at;
    Engine::Input::Feed(e);
}

}  // namespace

std::optional<std::string> UpdateScene::Description() { return ReadBuiltinScene(kName); }

UpdateScene::UpdateScene(const std::string& description, UpdateSceneOptions options) : m_options(options) {
    // Created from scene data by type name.
    (void)Game::Hotfix::AssetUpdater::StaticType();
    (void)Game::Hotfix::HotfixView::StaticType();
    // Must exist before LoadScene, which is given only the scene's name and not its description.
    m_bundles = std::make_unique<BuiltinSceneBundles>(description);
    Engine::SceneManager::LoadScene(kName);
    // Runs the pending load at once, so that the constructor can search the scene's objects below.
    Engine::SceneManager::ProcessPendingLoad();
    if (Engine::SceneManager::GetActiveScene().Name() != kName) throw Engine::FormatError("the update scene did not load");
    for (Engine::SceneObject* root : Engine::SceneManager::GetActiveScene().RootObjects())
        for (auto* view : root->GetComponentsInChildren<Game::Hotfix::HotfixView>(true))
            if (!m_view) m_view = view;
    auto* view = m_view.Get();
    if (!view || !view->m_AssetUpdater) throw Engine::FormatError("the update scene has no HotfixView with an AssetUpdater on its object");
    // After the view's own listener (subscribed when it was enabled): the screen has changed
    // when this one runs.
    m_listener = view->m_AssetUpdater->OnStateUpdate.Add([this](UpdateEvent e, const Game::Hotfix::UpdatePayload& p) { OnEvent(e, p); });
}

UpdateScene::~UpdateScene() {
    // The listener captures this, so it must not outlive the object; the view may already be gone
    // with its scene.
    if (auto* view = m_view.Get(); view && view->m_AssetUpdater) view->m_AssetUpdater->OnStateUpdate.Remove(m_listener);
}

void UpdateScene::OnEvent(UpdateEvent e, const Game::Hotfix::UpdatePayload& payload) {
    m_outcome.OnEvent(e, payload);
    if (e == UpdateEvent::NewResVersion) {
        // AfterFrame counts the answer's delay from here; until this is set, nothing is pressed.
        m_promptShownAt = Engine::Time::GameTime();
        if (m_options.screenshots) Engine::ScreenCapture::CaptureScreenshot("update_prompt.png");
    }
    // The frame the bar first stands between its ends: a frame in the middle of the download.
    if (const auto* value = std::get_if<float>(&payload);
        e == UpdateEvent::DownloadProgress && value && *value > 0 && *value < 1 && m_options.screenshots && !m_progressShot) {
        // Set once, so of the progress values 0, 0.3 and 0.6 only 0.3 takes a picture.
        m_progressShot = true;
        Engine::ScreenCapture::CaptureScreenshot("update_progress.png");
    }
}

void UpdateScene::Press(Engine::Button& button) {
    const auto at = ScreenCenter(*button.GetSceneObject());
    if (!at) {
        Engine::Debug::LogError("velmora: the update prompt's " + button.GetSceneObject()->GetName() + " is on no screen canvas; it cannot be pressed");
        return;
    }
    Touch(Engine::InputEventKind::TouchDown, *at);
    // The lift waits for the next AfterFrame, so that the touch is held from one frame into the
    // next.
    m_release = *at;
}

bool UpdateScene::AfterFrame() {
    if (Engine::SceneManager::GetActiveScene().Name() != kName) return true;
    // Comes before the prompt's tests, since m_answered is already set and would end the call with
    // the finger still down.
    if (m_release) {
        Touch(Engine::InputEventKind::TouchUp, *m_release);
        m_release.reset();
        return false;
    }
    auto* view = m_view.Get();
    if (!view || !m_options.answer || m_answered || !m_promptShownAt) return false;
    if (Engine::Time::GameTime() - *m_promptShownAt < kAnswerDelay) return false;
    const bool shown = view->m_UpdateTips && view->m_UpdateTips->GetSceneObject()->ActiveInHierarchy();
    Engine::Button* button = m_options.accept ? view->m_BtnConfirm.Get() : view->m_BtnCancel.Get();
    if (!shown || !button) return false;
    // Set even if Press then finds no place to touch, so the prompt is answered at most once and
    // that error is not logged on each frame.
    m_answered = true;
    Game::Hotfix::LogResUpdateAnswer(m_outcome.OfferedBytes().value_or(0), m_options.accept);
    Press(*button);
    return false;
}

Game::Hotfix::UpdatePhaseResult UpdateScene::Result() const {
    // Works on a copy, so that asking for the result leaves the run's own outcome unchanged; an
    // update not done by then counts as declined.
    Game::Hotfix::UpdateOutcome outcome = m_outcome;
    if (!outcome.IsDone()) outcome.Decline();
    return outcome.Result();
}

}  // namespace Velmora
