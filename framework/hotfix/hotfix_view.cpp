/*
 * Drives the update screen from the events of the AssetUpdater on the same scene object. Awake
 * looks up the widgets and the updater, OnEnable subscribes to its events, and Start shows the
 * versions and begins the check. OnAssetUpdate then turns each outcome into a prompt, a progress
 * display or the way into the game. A new resource version waits for a button: confirm starts the
 * download, cancel goes straight on. The paths that end the screen meet in OnComplete, which
 * schedules the scene load.
 */
#include "framework/hotfix/hotfix_view.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/platform/platform.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "framework/hotfix/asset_updater.h"

namespace Game::Hotfix {

VELMORA_DEFINE_TYPE(HotfixView, "Game.Hotfix.HotfixView") {}

namespace {

// A null root, a missing child and a missing component all come out as null. Widgets under a
// missing panel are therefore null too, and callers test before use.
template <typename T>
T* Below(Engine::Transform* root, std::string_view path) {
    Engine::Transform* t = root ? root->Find(path) : nullptr;
    return t ? t->GetSceneObject()->GetComponent<T>() : nullptr;
}

// Two decimals, as the screen shows sizes.
std::string Megabytes(float mb) { return fmt::format("{:.2f}", mb); }

}  // namespace

void HotfixView::Awake() {
    Engine::Debug::Log(Engine::Platform::PersistentDataPath());
    m_AssetUpdater = GetSceneObject()->GetComponent<AssetUpdater>();
    Engine::Transform* self = GetTransform();
    m_AppVersion = Below<Engine::Text>(self, "LoadingBG/Versions/AppNum");
    m_ResVersion = Below<Engine::Text>(self, "LoadingBG/Versions/ResNum");
    m_Tips = Below<Engine::Text>(self, "Tips");
    m_Progress = Below<Engine::Slider>(self, "Progress");
    m_ProgressValue = Below<Engine::Text>(self, "ProgressValue");
    m_UpdateTips = self->Find("UpdateTips");
    m_UpdateText = Below<Engine::Text>(m_UpdateTips.Get(), "TextNewVersion");
    m_BtnCancel = Below<Engine::Button>(m_UpdateTips.Get(), "BtnCancel");
    m_BtnConfirm = Below<Engine::Button>(m_UpdateTips.Get(), "BtnConfirm");
    // The callbacks hold a Ref instead of a raw this and test it on each click, because the button
    // may still call them when the view is gone.
    Engine::Ref<HotfixView> ref(this);
    // The prompt closes on either answer: left up over "加载游戏中，请稍后." it reads as a
    // button that did nothing.
    if (Engine::Button* cancel = m_BtnCancel.Get()) cancel->onClick.AddListener([ref] {
        if (!ref) return;
        if (Engine::Transform* panel = ref->m_UpdateTips.Get()) panel->GetSceneObject()->SetActive(false);
        ref->OnComplete();
    });
    if (Engine::Button* confirm = m_BtnConfirm.Get()) confirm->onClick.AddListener([ref] {
        if (ref) ref->StartUpdate();
    });
}

// Needs the updater that Awake found. The returned id is kept because OnDisable has to hand it
// back to unsubscribe.
void HotfixView::OnEnable() {
    if (AssetUpdater* updater = m_AssetUpdater.Get()) {
        Engine::Ref<HotfixView> ref(this);
        m_listener = updater->OnStateUpdate.Add([ref](UpdateEvent e, const UpdatePayload& payload) {
            if (ref) ref->OnAssetUpdate(e, payload);
        });
    }
}

void HotfixView::OnDisable() {
    // An id of 0 means not subscribed. Resetting it below keeps a second disable from removing the
    // same listener twice.
    if (AssetUpdater* updater = m_AssetUpdater.Get(); updater && m_listener) updater->OnStateUpdate.Remove(m_listener);
    m_listener = 0;
    m_TipsSequence.Kill();
}

void HotfixView::OnDestroy() {
    // The load, once asked for, goes ahead: it is what replaces this screen.
    if (m_completeTimer) Engine::Timer::Cancel(m_completeTimer);
    m_completeTimer = 0;
}

void HotfixView::Start() {
    SetVersionData();
    CheckUpdate();
}

void HotfixView::SetVersionData() {
    AssetUpdater* updater = m_AssetUpdater.Get();
    if (!updater) return;
    if (Engine::Text* t = m_AppVersion.Get()) t->SetText("v" + updater->AppVersion());
    if (Engine::Text* t = m_ResVersion.Get()) t->SetText("v" + updater->ResVersion());
}

// The result arrives through OnAssetUpdate, so the subscription from OnEnable must be in place
// first. The tip is set before the call, so that an outcome reported during the call is not
// overwritten by the checking message.
void HotfixView::CheckUpdate() {
    ShowTips("检测更新中.");
    if (AssetUpdater* updater = m_AssetUpdater.Get()) updater->CheckVersionFile();
}

void HotfixView::ShowTips(const std::string& text) {
    Engine::Text* tips = m_Tips.Get();
    if (!tips) return;
    tips->GetSceneObject()->SetActive(true);
    tips->SetText(text);
    // The previous animation has to end before a new one starts, or both would keep writing to the
    // same text. The filter uses the same Object pointer that SetTarget receives below.
    Engine::Tweens::Kill(Engine::TweenFilter::Target(static_cast<Engine::Object*>(tips)));
    m_TipsSequence.Kill();
    // The dots grow over 1.5 s, stay 0.5 s, and the line starts again: every 2 s.
    Engine::Ref<Engine::Text> ref(tips);
    Engine::Sequence seq = Engine::Sequence::Create();
    // The text passed in already ends in one dot and the tween adds two, so the line runs from one
    // dot to three. The closing callback puts the one-dot text back for the next round.
    seq.Append(Engine::Tween::To(std::function<std::string()>([ref] { return ref ? ref->GetText() : std::string(); }),
                                 std::function<void(std::string)>([ref](std::string s) {
                                     if (ref) ref->SetText(s);
                                 }),
                                 text + "..", 1.5f, true, Engine::ScrambleMode::None)
                   .SetEase(Engine::Ease::Linear))
        .AppendInterval(0.5f)
        .AppendCallback([ref, text] {
            if (ref) ref->SetText(text);
        });
    seq.SetLoops(-1).SetTarget(static_cast<Engine::Object*>(tips));
    m_TipsSequence = seq;
}

void HotfixView::HideTips() {
    if (Engine::Text* tips = m_Tips.Get()) tips->GetSceneObject()->SetActive(false);
    m_TipsSequence.Kill();
}

// Error, NoUpdate and NewAppVersion all enter the game with what is installed; only NewResVersion
// waits for the player. A payload of an unexpected type is replaced by an empty text or zero
// instead of making std::get throw.
void HotfixView::OnAssetUpdate(UpdateEvent e, const UpdatePayload& payload) {
    switch (e) {
        case UpdateEvent::Error:
            Engine::Debug::Log("Hotfix: error..." +
                               (std::holds_alternative<std::string>(payload) ? std::get<std::string>(payload) : std::string()));
            OnComplete();
            break;
        case UpdateEvent::NoUpdate:
            Engine::Debug::Log("Hotfix: no update...");
            OnComplete();
            break;
        case UpdateEvent::NewAppVersion:
            Engine::Debug::Log("Hotfix: new app version...");
            OnComplete();
            break;
        case UpdateEvent::NewResVersion: {
            // The size is read as int32_t and only then widened, so a payload holding another
            // integer type would show as 0.
            const int64_t size = std::holds_alternative<int32_t>(payload) ? std::get<int32_t>(payload) : 0;
            Engine::Debug::Log("Hotfix: new res size " + std::to_string(size));
            ShowUpdateTips(size);
            break;
        }
        case UpdateEvent::DownloadProgress:
            UpdateProgress(std::holds_alternative<float>(payload) ? std::get<float>(payload) : 0.0f);
            break;
        case UpdateEvent::DownloadComplete: {
            Engine::Debug::Log("Hotfix: donload complete.");
            ShowTips("更新完成");
            Engine::Ref<HotfixView> ref(this);
            // The id is not cleared when the timer fires, so a repeated DownloadComplete does not
            // schedule a second call.
            if (!m_completeTimer)
                m_completeTimer = Engine::Timer::Once(kCompleteDelay, [ref] {
                    if (ref) ref->OnComplete();
                });
            break;
        }
        default: break;
    }
}

void HotfixView::ShowUpdateTips(int64_t fileSize) {
    HideTips();
    // The factor is 1/1024, applied twice to turn bytes into megabytes: 5242880 bytes become 5.00.
    // UpdateProgress reads the stored value later, so this has to run before the download starts.
    m_UpdateSize = static_cast<float>(static_cast<double>(fileSize) * 0.0009765625 * 0.0009765625);
    if (Engine::Transform* panel = m_UpdateTips.Get()) panel->GetSceneObject()->SetActive(true);
    if (Engine::Text* t = m_UpdateText.Get())
        t->SetText("发现新版本，更新包大小为 " + Megabytes(m_UpdateSize) + " MB，是否更新？");
}

// The progress widgets are shown and reset before UpdateResFiles is called, so progress reported
// during that call is not set back to zero.
void HotfixView::StartUpdate() {
    if (Engine::Transform* panel = m_UpdateTips.Get()) panel->GetSceneObject()->SetActive(false);
    if (Engine::Slider* slider = m_Progress.Get()) {
        slider->GetSceneObject()->SetActive(true);
        slider->SetValue(0);
    }
    if (Engine::Text* t = m_ProgressValue.Get()) t->GetSceneObject()->SetActive(true);
    UpdateProgress(0);
    if (AssetUpdater* updater = m_AssetUpdater.Get()) updater->UpdateResFiles();
}

void HotfixView::UpdateProgress(float percent) {
    if (Engine::Slider* slider = m_Progress.Get()) slider->SetValue(percent);
    if (Engine::Text* t = m_ProgressValue.Get())
        t->SetText(Megabytes(m_UpdateSize * percent) + "MB/" + Megabytes(m_UpdateSize) + "MB");
}

void HotfixView::OnComplete() {
    // One way into the game: a second outcome (an error after the download, a late cancel)
    // must not schedule a second load.
    if (m_completing) return;
    // Nothing resets this flag, so the first outcome to get here settles it for the life of the
    // view.
    m_completing = true;
    Engine::Debug::Log("Update completed...");
    ShowTips("加载游戏中，请稍后.");
    // The callback captures nothing from the view, so it can still load the scene after the view
    // has been destroyed.
    m_loadTimer = Engine::Timer::Once(kLoadDelay, [] { Engine::SceneManager::LoadScene(kMainScene); });
}

}  // namespace Game::Hotfix
