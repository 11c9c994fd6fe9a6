/*
 * Turns the live cameras and renderers into GL draws, frame by frame. Everything shared sits in
 * one State object behind S(): the device, the added passes, two draw lists, the counters and a
 * pool of temporary textures. DrawFrame sorts the cameras and gives each to RenderCamera, which
 * fills the list from renderers and passes, submits it, then runs hooks and image effects; the
 * overlay passes and presenting follow. Submit empties the list it drew, so the same lists serve
 * one camera after another. A start call must come first: without a device DrawFrame and Blit
 * return at once.
 */
#include "engine/render/render_system.h"

#include <algorithm>
#include <map>

#include "engine/core/application.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/detail/backdrop_blur.h"
#include "engine/render/detail/gl_device.h"
#include "engine/render/detail/headless_context.h"
#include "engine/render/image_effect.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"
#include "engine/render/screenshot.h"
#include "engine/render/shader.h"

namespace Engine {

VELMORA_DEFINE_TYPE(ImageEffect, "Engine.ImageEffect") {}

// The base effect hands the image on unchanged. An override has to fill the destination as well,
// since the next effect reads it or the camera's target shows it.
void ImageEffect::OnRenderImage(RenderTexture& source, Texture2D* destination) { RenderSystem::Blit(source, destination); }

namespace {

// The viewport is in pixels of the texture, or of the screen, and may cover only a part of it.
struct Target {
    Texture2D* texture = nullptr;  // null: the screen
    Rect viewport;
};

// Members are destroyed in reverse order, so at exit the pool lets go of its textures first, then
// the device goes, and the headless context last. Stop keeps the same order.
struct State {
    std::unique_ptr<HeadlessContext> headless;
    std::unique_ptr<GlDevice> device;
    std::function<void()> present;
    std::function<void(int&, int&)> drawableSize;
    int serviceToken = -1;
    bool batching = true;
    // Keyed by tokens that only grow, so walking the map runs the passes in the order they were
    // added.
    std::map<int, RenderSystem::Pass> passes;
    int nextPass = 1;
    // The first list gathers the items of a camera or of the overlay, the second the lines that
    // Lines::Draw adds.
    DrawList list, immediate;
    RenderFrameStats stats;
    // Set while RenderCamera gathers, draws and runs the post-render hooks; null makes Lines::Draw
    // drop its line.
    const Camera* current = nullptr;
    Matrix4x4 currentViewProjection;
    Target currentTarget;  // where the camera (or its last image effect) draws
    struct Pooled {
        std::shared_ptr<RenderTexture> texture;
        uint64_t releasedIn;  // the frame it came back in
    };
    std::vector<Pooled> temporaries;
    // Textures handed out and not yet given back. ReleaseTemporary pools a texture only if it
    // finds it here.
    std::vector<std::shared_ptr<RenderTexture>> temporariesInUse;
    uint64_t frame = 0;
};
State& S() {
    static State state;
    return state;
}

void Bind(const Target& t) {
    S().device->BindTarget(t.texture, static_cast<int>(t.viewport.x), static_cast<int>(t.viewport.y),
                           static_cast<int>(t.viewport.width), static_cast<int>(t.viewport.height));
}

int TargetWidth(const Texture2D* t) { return t ? t->Width() : Screen::width; }
int TargetHeight(const Texture2D* t) { return t ? t->Height() : Screen::height; }

// Expects the target to be bound already. The list is finished, drawn and then cleared, so the
// caller can fill it again straight away.
void Submit(DrawList& list, const Matrix4x4& viewProjection, const Target& target) {
    State& s = S();
    list.Finish(s.batching);
    s.stats.items += static_cast<uint32_t>(list.ItemCount());
    if (!list.HasBackdrops()) {
        s.device->Draw(list, viewProjection);
    } else {
        // What lies behind such an item is what the target holds when the draw reaches it.
        std::vector<std::shared_ptr<RenderTexture>> blurred;
        // Draw gets a raw pointer from this callback, so the blurred textures are held until Draw
        // has returned. Released earlier, one could be handed out again for the next blur and
        // overwritten while still needed.
        const GlDevice::BackdropSource source = [&](const DrawBatch& batch) -> Texture2D* {
            blurred.push_back(BlurBackdrop(*s.device, target.texture, TargetWidth(target.texture), TargetHeight(target.texture), batch.backdropBlur));
            ++s.stats.backdropBlurs;
            // Blurring draws elsewhere, so the target is bound again before the rest of the list
            // goes on.
            Bind(target);
            return blurred.back().get();
        };
        s.device->Draw(list, viewProjection, &source);
        for (const auto& t : blurred) RenderSystem::ReleaseTemporary(t);
    }
    list.Clear();
}

// RenderHooks is not a Component, so each component is cast across to it, and then to Behaviour to
// leave out inactive ones. This runs per renderer: an object with two renderers gets two calls for
// a camera.
void CallWillRender(const Renderer& r) {
    for (const auto& c : r.GetSceneObject()->Components())
        if (auto* hook = dynamic_cast<RenderHooks*>(c.get()))
            if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->IsActiveAndEnabled()) hook->OnWillRenderObject();
}

void RenderCamera(Camera& camera) {
    State& s = S();
    Texture2D* finalTexture = camera.targetTexture.get();
    const Rect viewport = camera.PixelRect(TargetWidth(finalTexture), TargetHeight(finalTexture));
    // A camera that covers no pixels stops here, before a texture of zero size could be asked for.
    if (viewport.width <= 0 || viewport.height <= 0) return;
    std::vector<ImageEffect*> effects;
    for (ImageEffect* e : camera.GetSceneObject()->GetComponents<ImageEffect>())
        if (e->IsActiveAndEnabled()) effects.push_back(e);

    Target target{finalTexture, viewport};
    std::shared_ptr<RenderTexture> image;
    // With effects the camera draws into a texture of the viewport's size, starting at its corner.
    // A viewport at (400, 0) of 400 by 600 becomes a 400 by 600 image with a viewport at (0, 0);
    // the last effect brings it back to (400, 0).
    if (!effects.empty()) {
        image = RenderSystem::GetTemporary(static_cast<int>(viewport.width), static_cast<int>(viewport.height));
        target = {image.get(), Rect(0, 0, viewport.width, viewport.height)};
    }
    const bool clearColor = camera.clearFlags == CameraClearFlags::SolidColor;
    // A camera that keeps what lies beneath (depth-only or no clear) draws its effects' image on
    // top of it: the image starts as a copy of that, not as a pooled texture's stale pixels.
    if (image && !clearColor)
        s.device->CopyColor(finalTexture, static_cast<int>(viewport.x), static_cast<int>(viewport.y),
                            static_cast<int>(viewport.width), static_cast<int>(viewport.height), *image);
    Bind(target);
    // Colour is cleared for SolidColor alone, depth for every mode but Nothing.
    s.device->Clear(clearColor, camera.backgroundColor, camera.clearFlags != CameraClearFlags::Nothing);

    const Matrix4x4 viewProjection = camera.ProjectionMatrix() * camera.WorldToCameraMatrix();
    s.current = &camera;
    s.currentViewProjection = viewProjection;
    s.currentTarget = target;
    const bool hooks = RenderHooks::LiveCount() > 0;
    // Has to come before the Emit calls, because Renderer::KeyFor asks the list for distances from
    // this view.
    s.list.SetView(camera.GetTransform()->Position(), camera.GetTransform()->Forward());
    for (Renderer* r : Renderer::All()) {
        // The layer test comes before the hook, so objects this camera does not see get no
        // OnWillRenderObject for it.
        if (!camera.Sees(r->GetSceneObject()->Layer())) continue;
        if (hooks) CallWillRender(*r);
        r->Emit(s.list, camera);
    }
    for (auto& [token, pass] : s.passes) pass(s.list, &camera);
    Submit(s.list, viewProjection, target);

    // The count is read anew, since a hook called during the loop above may have created or
    // destroyed others.
    if (RenderHooks::LiveCount() > 0)
        for (const auto& c : camera.GetSceneObject()->Components())
            if (auto* hook = dynamic_cast<RenderHooks*>(c.get()))
                if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->IsActiveAndEnabled()) {
                    hook->OnPostRender(camera);
                    // Submitted after each hook, so one hook's lines are on the target before the
                    // next hook runs.
                    Submit(s.immediate, viewProjection, target);
                }
    // From here on Lines::Draw does nothing, so an image effect cannot add lines.
    s.current = nullptr;

    if (!effects.empty()) {
        std::shared_ptr<RenderTexture> source = image;
        // Each effect reads the image before it and writes the next; the last writes to the
        // camera's own target. With two effects the path is image, one temporary, final target.
        for (size_t i = 0; i < effects.size(); ++i) {
            const bool last = i + 1 == effects.size();
            std::shared_ptr<RenderTexture> next = last ? nullptr : RenderSystem::GetTemporary(source->Width(), source->Height());
            // Blit compares its destination with this target to pick the viewport, so it must be
            // set before the effect runs.
            s.currentTarget = last ? Target{finalTexture, viewport} : Target{next.get(), Rect(0, 0, viewport.width, viewport.height)};
            // A throwing effect is logged and the chain goes on, so the source is still released
            // and the remaining effects still run.
            try {
                effects[i]->OnRenderImage(*source, last ? finalTexture : next.get());
            } catch (const std::exception& e) {
                Debug::LogError(std::string(ErrorTypeName(e)) + " in " + effects[i]->GetType().name + ".OnRenderImage: " + e.what());
            }
            // Given back right after its last use, so a longer chain can take it again: with three
            // effects the image may return as the second effect's output.
            RenderSystem::ReleaseTemporary(source);
            source = next;
        }
    }
}

void DrawFrame() {
    State& s = S();
    if (!s.device) return;
    if (s.drawableSize) s.drawableSize(Screen::width, Screen::height);
    s.device->SetScreenSize(Screen::width, Screen::height);
    s.device->ResetDrawCalls();
    s.stats = {};
    // A copy, so that sorting leaves the camera registry's own order alone. The stable sort keeps
    // that order for equal depths: depths 0, -1, 0 draw as -1, then the two zeros as registered.
    std::vector<Camera*> cameras(Camera::AllCameras().begin(), Camera::AllCameras().end());
    std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    if (cameras.empty()) {  // nothing renders: show black rather than old contents
        s.device->BindTarget(nullptr, 0, 0, Screen::width, Screen::height);
        s.device->Clear(true, Color::Black(), true);
    }
    for (Camera* c : cameras) {
        RenderCamera(*c);
        // Counts cameras handled, including one whose empty viewport made RenderCamera return
        // early.
        ++s.stats.cameras;
    }
    // Screen-space overlay: pixels, origin at the bottom left, drawn over every camera.
    if (!s.passes.empty()) {
        s.device->BindTarget(nullptr, 0, 0, Screen::width, Screen::height);
        // Keeps the colours the cameras drew but clears depth, so the scene's depth cannot hide
        // the overlay.
        s.device->Clear(false, Color(), true);
        s.list.SetView({0, 0, 0}, {0, 0, 1});
        for (auto& [token, pass] : s.passes) pass(s.list, nullptr);
        Submit(s.list, Matrix4x4::Ortho(0, static_cast<float>(Screen::width), 0, static_cast<float>(Screen::height), -1000, 1000),
               Target{nullptr, Rect(0, 0, static_cast<float>(Screen::width), static_cast<float>(Screen::height))});
    }
    // Read after the overlay, so its draws are counted too.
    s.stats.drawCalls = s.device->DrawCalls();
    // Pooled textures that no one took again this frame go (a blur that went away keeps none).
    std::erase_if(s.temporaries, [&](const State::Pooled& p) { return p.releasedIn < s.frame; });
    // A texture released in frame 5 survives the sweep at the end of frame 5, as 5 < 5 is false,
    // and goes at the end of frame 6 unless it was taken again. The increment therefore has to
    // follow the sweep.
    ++s.frame;
    if (s.present) {
        // The window may have changed size while the frame was drawn, so its size is asked for
        // again. It goes into locals, leaving Screen at the size the frame was drawn with.
        int w = Screen::width, h = Screen::height;
        if (s.drawableSize) s.drawableSize(w, h);
        s.device->PresentToWindow(w, h);
        s.present();
    }
}

void Begin() {
    State& s = S();
    Debug::Log("velmora: drawing with " + s.device->Describe());
    s.serviceToken = Runtime::AddService(FramePhase::Render, DrawFrame);
}

}  // namespace

void RenderSystem::StartHeadless() {
    Stop();
    State& s = S();
    s.headless = std::make_unique<HeadlessContext>();
    // If the device cannot be made, the context is dropped again and the error passed on, so a
    // failed start leaves nothing half set up.
    try {
        s.device = std::make_unique<GlDevice>();
    } catch (...) {
        s.headless.reset();
        throw;
    }
    Begin();
}

void RenderSystem::StartWithCurrentContext(std::function<void()> present, std::function<void(int&, int&)> drawableSize) {
    Stop();
    State& s = S();
    s.device = std::make_unique<GlDevice>();
    s.present = std::move(present);
    s.drawableSize = std::move(drawableSize);
    Begin();
}

// Both start calls run this first, so it must work when nothing was started: a token of -1 means
// no service to remove. Passes and the batching switch are kept across a restart.
void RenderSystem::Stop() {
    State& s = S();
    if (s.serviceToken >= 0) Runtime::RemoveService(s.serviceToken);
    s.serviceToken = -1;
    s.temporaries.clear();
    s.temporariesInUse.clear();
    s.device.reset();
    s.headless.reset();
    s.present = nullptr;
    s.drawableSize = nullptr;
}

bool RenderSystem::IsDrawing() { return S().device != nullptr; }

std::string RenderSystem::Describe() { return S().device ? S().device->Describe() : "nothing (the null renderer)"; }

void RenderSystem::RenderFrame() { DrawFrame(); }

std::vector<uint8_t> RenderSystem::ReadScreen(int& width, int& height) {
    if (!S().device) throw InvalidOperationError("nothing is drawn: start the render system first");
    S().device->SetScreenSize(Screen::width, Screen::height);
    // At least 1 by 1, so a caller does not get an empty size from a screen of zero width or
    // height.
    width = std::max(Screen::width, 1);
    height = std::max(Screen::height, 1);
    return S().device->ReadScreen();
}

void RenderSystem::WriteScreenshot(const std::string& path) {
    int w = 0, h = 0;
    const auto pixels = ReadScreen(w, h);
    WritePng(path, w, h, pixels);
}

RenderFrameStats RenderSystem::LastFrame() { return S().stats; }

void RenderSystem::Finish() {
    if (S().device) S().device->Finish();
}

void RenderSystem::SetBatching(bool on) { S().batching = on; }

int RenderSystem::AddPass(Pass pass) {
    const int token = S().nextPass++;
    S().passes[token] = std::move(pass);
    return token;
}

void RenderSystem::RemovePass(int token) { S().passes.erase(token); }

void RenderSystem::Blit(Texture2D& source, Texture2D* destination, Material* material) {
    State& s = S();
    if (!s.device) return;
    static std::shared_ptr<Material> copy;
    if (!material) {
        if (!copy) copy = std::make_shared<Material>("Blit", "Hidden/Blit");
        material = copy.get();
    }
    // If the destination is where the camera is drawing, its viewport is kept: for a camera on the
    // right half of an 800 by 600 screen, a blit to null fills only that half. Any other
    // destination is covered whole.
    Target t = s.currentTarget.texture == destination ? s.currentTarget
                                                      : Target{destination, Rect(0, 0, static_cast<float>(TargetWidth(destination)),
                                                                                 static_cast<float>(TargetHeight(destination)))};
    Bind(t);
    s.device->DrawFullTarget(*material, &source);
}

std::shared_ptr<RenderTexture> RenderSystem::GetTemporary(int width, int height) {
    State& s = S();
    // Only an exact size match is reused, and its old pixels are still in it, so the user must
    // clear or cover them.
    const auto it = std::find_if(s.temporaries.begin(), s.temporaries.end(), [&](const State::Pooled& p) {
        return p.texture->Width() == width && p.texture->Height() == height;
    });
    std::shared_ptr<RenderTexture> t;
    if (it != s.temporaries.end()) {
        t = it->texture;
        s.temporaries.erase(it);
    } else {
        t = std::make_shared<RenderTexture>("TempBuffer", width, height);
    }
    s.temporariesInUse.push_back(t);
    return t;
}

void RenderSystem::ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture) {
    State& s = S();
    if (!texture) return;
    // A texture that is not in use, such as one released twice or kept across a Stop, is ignored.
    // Without this check the pool could hand the same texture to two users.
    if (std::erase(s.temporariesInUse, texture)) s.temporaries.push_back({texture, s.frame});
    // New entries go to the back, so the ninth pushes out the one released longest ago.
    if (s.temporaries.size() > 8) s.temporaries.erase(s.temporaries.begin());
}

void Lines::Draw(Vector3 from, Vector3 to, Color color, Material* material) {
    State& s = S();
    if (!s.current) return;
    static std::shared_ptr<Material> fallback;
    if (!material) {
        if (!fallback) fallback = std::make_shared<Material>("Lines", "Hidden/Lines");
        material = fallback.get();
    }
    DrawKey key;
    key.material = material;
    key.lines = true;
    key.queue = material->RenderQueue();
    const uint32_t indices[2] = {0, 1};
    // The list provides room for the two vertices, which are filled in below through the returned
    // pointer.
    RenderVertex* v = s.immediate.AddMesh(key, 2, indices, 2);
    const Color32 c = color.ToColor32();
    v[0] = RenderVertex{from, c, {}, {}, {}, {}};
    v[1] = RenderVertex{to, c, {}, {}, {}, {}};
}

std::shared_ptr<Material> DefaultMaterial(const std::string& shaderName) {
    static std::map<std::string, std::shared_ptr<Material>> defaults;
    auto& m = defaults[shaderName];
    if (!m) m = std::make_shared<Material>("Default " + shaderName, shaderName);
    // Tried again on each call while the shader is missing, so a material made before its shader
    // was loaded gets it later.
    if (!m->ShaderObject())
        if (auto shader = Shader::Find(shaderName)) m->SetShaderObject(shader, shader->Queue());
    return m;
}

}  // namespace Engine
