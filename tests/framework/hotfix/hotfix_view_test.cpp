// The update screen against the patch server of the hot-update tests, on the simulated clock:
// the size offered, the progress text halfway, "Cancel" and a failed check loading "Main" 2 s
// later, an installed update 3 s + 2 s later, and one load of "Main" however many outcomes.
#include "tests/framework/hotfix/updater_fixture.h"

#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "framework/hotfix/hotfix_view.h"

namespace HotfixTest {
namespace {

using E = UpdateEvent;

// Drives a real view and updater through simulated frames and checks what the player would see.
// SetUp registers a scene provider that only counts and times requests for "Main". Each test
// publishes a patch or sets a server fault where it needs one, builds the element tree with
// Screen, then steps frames until an updater event or for a fixed time. The updater's events land
// in the inherited list, so a test can tell which outcome ended the wait before it checks texts
// and delays.
class HotfixViewTest : public UpdaterTest {
protected:
    void SetUp() override {
        UpdaterTest::SetUp();
        // The callback holds this, so it must be removed before the fixture goes away. It claims
        // "Main" without filling the scene, which is enough to observe the request.
        provider = Engine::SceneManager::AddSceneProvider([this](std::string_view name, Engine::Scene&) {
            if (name != "Main") return false;
            ++mainLoads;
            mainLoadedAt = Engine::Time::GameTime();
            return true;
        });
    }
    void TearDown() override {
        Engine::SceneManager::RemoveSceneProvider(provider);
        UpdaterTest::TearDown();
    }
    // Walks the path one segment at a time and creates only what is missing, so
    // "LoadingBG/Versions/AppNum" and "LoadingBG/Versions/ResNum" end up under the same "Versions"
    // object.
    Engine::Transform* Child(Engine::Transform* parent, const std::string& path) {
        Engine::Transform* at = parent;
        size_t start = 0;
        while (start <= path.size()) {
            const size_t slash = path.find('/', start);
            const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            Engine::Transform* next = at->Find(name);
            if (!next) {
                next = Engine::SceneObject::Create(name, at)->GetTransform();
                next->GetSceneObject()->AddComponent<Engine::RectTransform>();
            }
            at = next;
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        return at;
    }
    template <typename T>
    T* With(Engine::Transform* t) {
        // Adds a component on every call without looking for an existing one, so use it once per
        // path and type.
        return t->GetSceneObject()->AddComponent<T>();
    }
    // The screen's elements at their paths, the updater and the view on one object.
    HotfixView* Screen(bool withUpdater = true) {
        auto* root = Engine::SceneObject::Create("HotfixView");
        root->AddComponent<Engine::RectTransform>();
        Engine::Transform* r = root->GetTransform();
        for (const char* p : {"LoadingBG/Versions/AppNum", "LoadingBG/Versions/ResNum", "Tips", "ProgressValue", "UpdateTips/TextNewVersion"})
            With<Engine::Text>(Child(r, p));
        With<Engine::Slider>(Child(r, "Progress"));
        With<Engine::Button>(Child(r, "UpdateTips/BtnCancel"));
        With<Engine::Button>(Child(r, "UpdateTips/BtnConfirm"));
        Child(r, "UpdateTips")->GetSceneObject()->SetActive(false);
        // The root stays inactive until the updater, the recording listener and the view are all
        // attached, so nothing starts on a half-built screen and no event goes unrecorded.
        root->SetActive(false);
        if (withUpdater) {
            auto* updater = root->AddComponent<AssetUpdater>();
            updater->OnStateUpdate.Add([this](UpdateEvent e, const UpdatePayload& p) { events.push_back({e, p}); });
        }
        auto* view = root->AddComponent<HotfixView>();
        root->SetActive(true);
        return view;
    }
    // A reference the view failed to bind reads as "(none)", so the comparison fails with a
    // readable text instead of a crash.
    static std::string TextOf(Engine::Text* t) { return t ? t->GetText() : "(none)"; }
    bool PanelShown(HotfixView* v) { return v->m_UpdateTips && v->m_UpdateTips->GetSceneObject()->ActiveSelf(); }
    // Runs simulated frames until the scene was asked for or the limit.
    void RunSeconds(double seconds) {
        // Assumes 60 frames per simulated second and rounds to the nearest frame: 1.9 s gives 114
        // steps. A zero or negative time runs none.
        const int frames = static_cast<int>(seconds * 60 + 0.5);
        for (int i = 0; i < frames; ++i) Engine::Runtime::Step();
    }

    int provider = 0;
    int mainLoads = 0;
    // Stays at -1 until a load happens; a repeated load overwrites it, so the count has to be
    // checked as well.
    double mainLoadedAt = -1;
};

TEST_F(HotfixViewTest, OffersTheSizeShowsProgressAndLoadsMainAfterTheDownload) {
    // 2621440 bytes are 2.5 * 1024 * 1024, so the two files together are offered as 5.00 MB and
    // the first one done reads 2.50MB.
    const std::string half(2621440, 'x');
    Publish("1.0.0", {kInstalled, "220501.0900"}, {{"a.abws", half, "220501.0900"}, {"b.abws", half, "220501.0900"}});
    HotfixView* view = Screen();
    Engine::Runtime::Step();  // Start: versions shown, the check begins
    EXPECT_EQ(TextOf(view->m_AppVersion.Get()), "v1.0.0");
    EXPECT_EQ(TextOf(view->m_ResVersion.Get()), std::string("v") + kInstalled);
    // rfind from position 0 is a prefix test; the number of dots after it changes with time.
    EXPECT_EQ(TextOf(view->m_Tips.Get()).rfind("检测更新中.", 0), 0u);
    // Waiting for the failure outcomes too ends the wait as soon as one arrives, and the next
    // assertion then reports it.
    ASSERT_TRUE(RunUntilEvent({E::NewResVersion, E::Error, E::NoUpdate}));
    ASSERT_EQ(events.back().event, E::NewResVersion) << ErrorsText();
    EXPECT_TRUE(PanelShown(view));
    EXPECT_EQ(TextOf(view->m_UpdateText.Get()), "发现新版本，更新包大小为 5.00 MB，是否更新？");
    EXPECT_FALSE(view->m_Tips->GetSceneObject()->ActiveSelf());

    std::vector<std::string> progressTexts;
    // Reads the label inside the event, so each entry is the text on screen at that progress
    // report: nothing, one file, both files.
    view->m_AssetUpdater->OnStateUpdate.Add([&](UpdateEvent e, const UpdatePayload&) {
        if (e == E::DownloadProgress) progressTexts.push_back(TextOf(view->m_ProgressValue.Get()));
    });
    view->m_BtnConfirm->onClick.Invoke();
    EXPECT_FALSE(PanelShown(view));
    EXPECT_EQ(TextOf(view->m_ProgressValue.Get()), "0.00MB/5.00MB");
    ASSERT_TRUE(RunUntilEvent({E::DownloadComplete}));
    EXPECT_EQ(progressTexts, (std::vector<std::string>{"0.00MB/5.00MB", "2.50MB/5.00MB", "5.00MB/5.00MB"}));
    EXPECT_FLOAT_EQ(view->m_Progress->GetValue(), 1);
    EXPECT_EQ(TextOf(view->m_Tips.Get()).rfind("更新完成", 0), 0u);
    const double done = Engine::Time::GameTime();
    // Runs past the expected 5 s so that a second load would still be counted.
    RunSeconds(6);
    EXPECT_EQ(mainLoads, 1);
    EXPECT_NEAR(mainLoadedAt - done, 5.0, 0.05);  // 3 s, then the 2 s of loading
    EXPECT_TRUE(Logged(Engine::LogType::Log, "Hotfix: donload complete."));
    EXPECT_TRUE(Logged(Engine::LogType::Log, "Update completed..."));
}

TEST_F(HotfixViewTest, CancelLoadsMainTwoSecondsLaterWithoutDownloading) {
    Publish("1.0.0", {kInstalled, "220501.0900"}, {{"a.abws", std::string(5242880, 'y'), "220501.0900"}});
    HotfixView* view = Screen();
    ASSERT_TRUE(RunUntilEvent({E::NewResVersion, E::Error, E::NoUpdate}));
    EXPECT_EQ(TextOf(view->m_UpdateText.Get()), "发现新版本，更新包大小为 5.00 MB，是否更新？");
    // The check has already made its requests; clearing them here means any path logged later
    // comes from after the cancel.
    server->ClearRequestLog();
    view->m_BtnCancel->onClick.Invoke();
    const double cancelled = Engine::Time::GameTime();
    EXPECT_FALSE(PanelShown(view));
    EXPECT_EQ(TextOf(view->m_Tips.Get()).rfind("加载游戏中，请稍后.", 0), 0u);
    RunSeconds(1.9);
    EXPECT_EQ(mainLoads, 0);
    RunSeconds(0.2);
    EXPECT_EQ(mainLoads, 1);
    // The tolerance is just over one frame of 1/60 s.
    EXPECT_NEAR(mainLoadedAt - cancelled, 2.0, 0.02);
    EXPECT_TRUE(server->RequestedPaths().empty());  // nothing downloaded
    EXPECT_FALSE(fs::exists(Data() / "ResVersion.json"));
}

TEST_F(HotfixViewTest, AFailedCheckLoadsMainTwoSecondsAfterTheError) {
    // Set before the first frame, because the check begins when the view starts.
    server->SetFaults(R"({"/zorvakin/patch/test-2/VersionList.json": {"kind": "status", "code": 500}})");
    Screen();
    ASSERT_TRUE(RunUntilEvent({E::Error, E::NoUpdate, E::NewResVersion}));
    ASSERT_EQ(events.back().event, E::Error);
    const double failed = Engine::Time::GameTime();
    RunSeconds(2.1);
    EXPECT_EQ(mainLoads, 1);
    EXPECT_NEAR(mainLoadedAt - failed, 2.0, 0.02);
    // Relies on the assertion above that the last event is an error, whose payload is read as a
    // string; std::get throws for any other alternative.
    EXPECT_TRUE(Logged(Engine::LogType::Log, "Hotfix: error..." + std::get<std::string>(events.back().payload)));
}

// Without an updater the check never ends: the status line alone, over a few of its loops.
TEST_F(HotfixViewTest, TheStatusLineGrowsTwoDotsAndStartsAgainEveryTwoSeconds) {
    HotfixView* view = Screen(false);
    Engine::Runtime::Step();  // Start: "检测更新中." and its sequence
    const double start = Engine::Time::GameTime();
    // Times count from start, not from the previous call, so rounding does not add up: at(1.6)
    // after at(0.1) runs 90 frames. Calls must go forward in time.
    const auto at = [&](double seconds) {
        RunSeconds(start + seconds - Engine::Time::GameTime());
        return TextOf(view->m_Tips.Get());
    };
    EXPECT_EQ(at(0.1), "检测更新中.");
    EXPECT_EQ(at(1.6), "检测更新中...");  // grown over 1.5 s
    EXPECT_EQ(at(1.9), "检测更新中...");  // held 0.5 s
    EXPECT_EQ(at(2.1), "检测更新中.");    // and again from the start
    EXPECT_EQ(at(3.6), "检测更新中...");
    EXPECT_EQ(at(4.1), "检测更新中.");
    view->HideTips();
    EXPECT_FALSE(view->m_Tips->GetSceneObject()->ActiveSelf());
    // 5.7 s would be 1.7 s into the third loop, where a running sequence would show three dots;
    // one dot proves it stopped.
    EXPECT_EQ(at(5.7), "检测更新中.");  // the sequence is gone with the line
    EXPECT_EQ(mainLoads, 0);
}

TEST_F(HotfixViewTest, TwoOutcomesLoadMainOnce) {
    Publish("1.0.0", {kInstalled});  // nothing new
    HotfixView* view = Screen();
    ASSERT_TRUE(RunUntilEvent({E::NoUpdate, E::Error}));
    // Calls the handler directly, without the updater, while the load from the first outcome is
    // still pending. The 6 s below outlast even the 5 s path of a completed download, so an extra
    // load would show in the count.
    view->OnAssetUpdate(E::Error, std::string("late"));
    view->OnAssetUpdate(E::DownloadComplete, {});
    view->m_BtnCancel->onClick.Invoke();
    RunSeconds(6);
    EXPECT_EQ(mainLoads, 1);
}

}  // namespace
}  // namespace HotfixTest
