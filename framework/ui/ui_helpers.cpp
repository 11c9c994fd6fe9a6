/*
 * Gives interface code canvas-aware coordinate conversion, a factory for default widgets, and
 * small components that follow a world object, pulse a scale, recolour a toggle's label or report
 * a size change to a script. The conversion helper caches its nearest canvas and goes through
 * world space, so an element moved to another canvas needs that cache renewed before it converts
 * again. The factory assembles widgets from a few shared element functions and returns them
 * without a parent. The components work from the engine's lifecycle calls: the pulse sequence and
 * the toggle listener are made in Awake and released in OnDestroy. The last function registers
 * these types with Lua on its first call.
 */
#include "framework/ui/ui_helpers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/tween/shortcuts.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/mask.h"
#include "engine/ui/raycaster.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_utility.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/scrollbar.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "framework/ui/lua_callback.h"
#include "engine/lua/lua_type.h"
#include "engine/ui/ui_widgets_lua.h"
#include "framework/ui/ui_manager.h"

namespace Game::UISystem {

using namespace Engine;

// No fields are listed for this type: the canvas, rectangle and camera it holds are found from the
// hierarchy by RefreshCanvas.
VELMORA_DEFINE_TYPE(UITransformHelper, "Game.UISystem.UITransformHelper") {}
VELMORA_DEFINE_TYPE(UIFollower, "Game.UISystem.UIFollower") {
    type.Field("target", &UIFollower::target)
        .Field("targetOffset", &UIFollower::targetOffset)
        .Field("isLerp", &UIFollower::isLerp)
        .Field("lerpSpeed", &UIFollower::lerpSpeed);
}
VELMORA_DEFINE_TYPE(BreatheAnim, "Game.UISystem.BreatheAnim") { type.Field("scaleMagin", &BreatheAnim::scaleMagin); }
VELMORA_DEFINE_TYPE(ToggleExtention, "Game.UISystem.ToggleExtention") {
    type.Field("Label", &ToggleExtention::Label)
        .Field("OnLabelColor", &ToggleExtention::OnLabelColor)
        .Field("OffLabelColor", &ToggleExtention::OffLabelColor);
}
VELMORA_DEFINE_TYPE(ContentSizeFitterEx, "Game.UISystem.ContentSizeFitterEx") {}

namespace {

// The nearest canvas at or above the object, inactive ones included.
Canvas* NearestCanvas(const SceneObject& o) {
    for (const Transform* t = o.GetTransform(); t; t = t->Parent())
        if (auto* c = t->GetSceneObject()->GetComponent<Canvas>()) return c;
    return nullptr;
}

// The render mode is read from the root canvas, because a nested canvas is drawn the way its root
// is. Null stands for an overlay canvas, where screen points are used without a camera; the
// rectangle conversions below are given this result as it is.
Camera* CameraOf(const Canvas& c) {
    return RectTransformUtility::EffectiveRenderMode(*c.RootCanvas()) == RenderMode::ScreenSpaceOverlay ? nullptr : c.WorldCamera();
}

}  // namespace

// ---- UITransformHelper

UITransformHelper* UITransformHelper::Get(SceneObject* go) {
    // A null object gives null. The canvas is looked up only when the helper is first added; later
    // calls return the existing helper with what it cached then. After moving the object under
    // another canvas, call RefreshCanvas, or positions are still converted against the old one.
    if (!go) return nullptr;
    if (auto* h = go->GetComponent<UITransformHelper>()) return h;
    auto* h = go->AddComponent<UITransformHelper>();
    h->RefreshCanvas();
    return h;
}

// Sets the three cached references together so that they describe the same canvas. With no canvas
// above the object all three become null, and the conversions take their fallback paths.
void UITransformHelper::RefreshCanvas() {
    Canvas* c = NearestCanvas(*GetSceneObject());
    _canvas = c;
    _canvasLayoutRect = c ? RectTransform::Of(*c->GetSceneObject()) : nullptr;
    _canvasCamera = c ? CameraOf(*c) : nullptr;
}

// With no canvas rectangle the point comes back unchanged, as if canvas and world space were the
// same. CanvasTransformPoint falls back in the same way, so converting there and back still
// returns the starting point.
Vector3 UITransformHelper::CanvasInverseTransformPoint(Vector3 world) const {
    const RectTransform* r = _canvasLayoutRect.Get();
    return r ? r->GetTransform()->InverseTransformPoint(world) : world;
}

Vector3 UITransformHelper::CanvasTransformPoint(Vector3 canvasLocal) const {
    const RectTransform* r = _canvasLayoutRect.Get();
    return r ? r->GetTransform()->TransformPoint(canvasLocal) : canvasLocal;
}

Vector3 UITransformHelper::GetCanvasPosition() const { return CanvasInverseTransformPoint(GetTransform()->Position()); }
// Goes through the world position, so the offsets and scales of the parents between the canvas and
// this element do not matter to the caller.
void UITransformHelper::SetCanvasPosition(Vector3 canvasLocal) { GetTransform()->SetPosition(CanvasTransformPoint(canvasLocal)); }

// The result lies in the canvas plane, hence z is 0. Without a canvas, or when the screen point
// cannot be projected onto the rectangle, the result is (0, 0, 0), which a caller cannot tell from
// a hit on the canvas's own origin.
Vector3 UITransformHelper::transScreenToCanvasPosition(Vector2 screenPos) const {
    const RectTransform* r = _canvasLayoutRect.Get();
    Vector2 local;
    if (!r || !RectTransformUtility::ScreenPointToLocalPointInRectangle(*r, screenPos, _canvasCamera.Get(), local)) return {0, 0, 0};
    return {local.x, local.y, 0};
}

Vector3 UITransformHelper::transCanvasToWorldPosition(Vector3 canvasPos) const { return CanvasTransformPoint(canvasPos); }

// Three cases: with a canvas camera the world point is projected by that camera; for an overlay
// canvas it goes through the root canvas's draw matrix; with no canvas at all the x and y of the
// input are returned. The depth is dropped in each.
Vector2 UITransformHelper::transCanvasToScreenPosition(Vector3 canvasPos) const {
    const Vector3 world = CanvasTransformPoint(canvasPos);
    if (const Camera* cam = _canvasCamera.Get()) {
        const Vector3 s = cam->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    // An overlay canvas draws straight onto the screen.
    const Canvas* c = _canvas.Get();
    if (!c) return {world.x, world.y};
    const Vector3 s = RectTransformUtility::CanvasDrawMatrix(*c->RootCanvas(), nullptr).MultiplyPoint3x4(world);
    return {s.x, s.y};
}

// Widens minV and maxV, which the caller must have seeded, by the world corners of this rectangle
// and those below it. Only active objects with a Graphic count, since a bare container shows
// nothing itself. A rectangle with x -50 and width 100, placed at world x 200 with scale 1,
// contributes 150 and 250.
void UITransformHelper::CaculateRect(RectTransform* rect, Vector3& minV, Vector3& maxV) {
    if (!rect) return;
    SceneObject* o = rect->GetSceneObject();
    if (o->ActiveInHierarchy() && o->GetComponent<Graphic>()) {
        const Rect r = rect->GetRect();
        for (const Vector3 corner : {Vector3{r.x, r.y, 0}, Vector3{r.x + r.width, r.y + r.height, 0}}) {
            const Vector3 w = rect->GetTransform()->TransformPoint(corner);
            minV = {std::min(minV.x, w.x), std::min(minV.y, w.y), std::min(minV.z, w.z)};
            maxV = {std::max(maxV.x, w.x), std::max(maxV.y, w.y), std::max(maxV.z, w.z)};
        }
    }
    // The walk goes on even when this object did not count, so graphics inside a plain container
    // are still measured. A child without a RectTransform ends the walk on its branch, including
    // whatever lies beneath it.
    const Transform* t = rect->GetTransform();
    for (int i = 0; i < t->ChildCount(); ++i)
        if (auto* child = RectTransform::Of(*t->GetChild(i)->GetSceneObject())) CaculateRect(child, minV, maxV);
}

Bounds UITransformHelper::CaculateWorldBounds(RectTransform* rect) {
    // The seeds are reversed extremes, so the first corner measured replaces both. Starting from
    // zero would pull the world origin into the box. With a minimum of (150, 20) and a maximum of
    // (250, 60), the result has centre (200, 40) and size (100, 40).
    Vector3 minV{FLT_MAX, FLT_MAX, FLT_MAX}, maxV{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    CaculateRect(rect, minV, maxV);
    return Bounds::FromCenterSize((minV + maxV) * 0.5f, maxV - minV);
}

Bounds UITransformHelper::CalculateRelativeBounds(RectTransform* rect, Transform* relativeto) {
    Bounds b = CaculateWorldBounds(rect);
    if (!relativeto) return b;
    // A size is a vector: it takes the scale and rotation of `relativeto`, not its position.
    const Matrix4x4 toLocal = relativeto->WorldToLocalMatrix();
    // If `relativeto` has a scale of 2, a world width of 100 becomes 50. A mirrored or turned
    // transform can make components negative, for example -100 under a scale of -1, so the
    // absolute values are taken for the size below.
    const Vector3 size = toLocal.MultiplyVector(b.Size());
    return Bounds::FromCenterSize(toLocal.MultiplyPoint3x4(b.center), {std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)});
}

// ---- UITransformUtils

void UITransformUtils::SetImgAlpha(Image* img, float alpha) {
    if (!img) return;
    // The colour is read first and written back whole, so the red, green and blue set elsewhere
    // survive.
    Color c = img->GetColor();
    c.a = alpha;
    img->SetColor(c);
}

void UITransformUtils::SetTextColor(Text* lab, unsigned r, unsigned g, unsigned b) {
    if (lab) lab->SetColor(Color(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1));
}

namespace {

// Nil, a value that is not a table, a missing key and an entry of another type all give null. A
// script can therefore pass no resources or only some of them, and AddImage then leaves the image
// without a sprite.
std::shared_ptr<Sprite> SpriteIn(const LuaValue& resources, const char* key) {
    if (resources.IsNil() || !resources.Is<LuaTable>()) return nullptr;
    const LuaValue v = resources.As<LuaTable>().Get<LuaValue>(key);
    return v.Is<std::shared_ptr<Sprite>>() ? v.As<std::shared_ptr<Sprite>>() : nullptr;
}

SceneObject* Element(const std::string& name, Transform* parent, Vector2 size) {
    SceneObject* o = SceneObject::Create(name, parent);
    o->AddComponent<RectTransform>()->SetSizeDelta(size);
    return o;
}

// Anchors the element to all four edges of its parent. The size delta is then relative to the
// parent's size, so the inset is taken off twice per axis: an inset of (10, 6) in a parent of 160
// by 30 gives a delta of (-20, -12) and an element of 140 by 18.
RectTransform* Stretch(SceneObject* o, Vector2 inset = {0, 0}) {
    auto* rt = RectTransform::Of(*o);
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetSizeDelta({-inset.x * 2, -inset.y * 2});
    rt->SetAnchoredPosition({0, 0});
    return rt;
}

// Slicing applies only when there is a sprite to slice. Callers pass false for the checkmark, knob
// and arrow, which are drawn whole instead of having their borders kept and their middle
// stretched.
Image* AddImage(SceneObject* o, std::shared_ptr<Sprite> sprite, bool sliced = true) {
    auto* image = o->AddComponent<Image>();
    if (sprite) {
        image->SetSprite(std::move(sprite));
        if (sliced) image->type = ImageType::Sliced;
    }
    return image;
}

Text* AddText(SceneObject* o, const std::string& text, TextAnchor alignment = TextAnchor::MiddleCenter) {
    auto* t = o->AddComponent<Text>();
    t->SetText(text);
    t->alignment = alignment;
    t->SetColor({0.196f, 0.196f, 0.196f, 1});
    return t;
}

}  // namespace

// Returns the widget's main component, whose object the caller still has to place in the
// hierarchy. An empty name or "SceneObject" gives the canvas's object instead of a component, and
// an unsupported name is logged and gives null.
Object* UITransformUtils::CreateDefaultUI(const std::string& type, const LuaValue& resources) {
    std::string name = type;
    // Only the part after the last dot counts, so "Engine.UI.Button" and "Button" build the same
    // widget.
    if (const auto dot = name.rfind('.'); dot != std::string::npos) name = name.substr(dot + 1);
    if (name.empty() || name == "Canvas" || name == "SceneObject") {
        SceneObject* o = SceneObject::Create("Canvas");
        o->SetLayer(Layers::NameToLayer("UI"));
        o->AddComponent<RectTransform>();
        auto* canvas = o->AddComponent<Canvas>();
        // The manager is asked for its camera only if it already exists. Without a manager or a
        // camera the canvas becomes an overlay, which needs no camera to be drawn.
        Camera* uiCamera = UIManager::HasInstance() ? UIManager::Instance().UICamera() : nullptr;
        canvas->renderMode = uiCamera ? RenderMode::ScreenSpaceCamera : RenderMode::ScreenSpaceOverlay;
        canvas->worldCamera = uiCamera;
        auto* scaler = o->AddComponent<CanvasScaler>();
        scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
        scaler->referenceResolution = {1920, 1080};
        o->AddComponent<GraphicRaycaster>();
        if (name == "Canvas") return canvas;
        return o;
    }
    const auto standard = SpriteIn(resources, "standard"), background = SpriteIn(resources, "background"),
               inputField = SpriteIn(resources, "inputField"), knob = SpriteIn(resources, "knob"),
               checkmark = SpriteIn(resources, "checkmark"), dropdown = SpriteIn(resources, "dropdown"), mask = SpriteIn(resources, "mask");
    if (name == "Text") return AddText(Element("Text", nullptr, {160, 30}), "New Text", TextAnchor::UpperLeft);
    if (name == "Image") return AddImage(Element("Image", nullptr, {100, 100}), nullptr);
    if (name == "RawImage") return Element("RawImage", nullptr, {100, 100})->AddComponent<RawImage>();
    if (name == "Button") {
        SceneObject* o = Element("Button", nullptr, {160, 30});
        AddImage(o, standard);
        auto* button = o->AddComponent<Button>();
        Stretch(Element("Text", o->GetTransform(), {0, 0}));
        // The button's object was created just above with no children, so child 0 is the text
        // element made on the previous line.
        AddText(o->GetTransform()->GetChild(0)->GetSceneObject(), "Button");
        return button;
    }
    if (name == "Toggle") {
        SceneObject* o = Element("Toggle", nullptr, {160, 20});
        auto* toggle = o->AddComponent<Toggle>();
        SceneObject* bg = Element("Background", o->GetTransform(), {20, 20});
        RectTransform::Of(*bg)->SetAnchors({0, 1}, {0, 1});
        // The anchor is the parent's top left corner. With a centred pivot, an offset of (10, -10)
        // places the 20 by 20 box flush with that corner.
        RectTransform::Of(*bg)->SetAnchoredPosition({10, -10});
        toggle->targetGraphic = AddImage(bg, standard);
        SceneObject* check = Element("Checkmark", bg->GetTransform(), {20, 20});
        toggle->graphic = AddImage(check, checkmark, false);
        SceneObject* label = Element("Label", o->GetTransform(), {0, 0});
        auto* lrt = Stretch(label);
        // Replaces the symmetric size and position from Stretch to leave room for the box. In the
        // 160 by 20 toggle the label is 132 by 17 and its centre moves 9 to the right, so it runs
        // from x 23 to x 155.
        lrt->SetSizeDelta({-28, -3});
        lrt->SetAnchoredPosition({9, -0.5f});
        AddText(label, "Toggle", TextAnchor::UpperLeft);
        // Switched on last, when the toggle already has its checkmark graphic to show the state
        // with.
        toggle->SetIsOn(true);
        return toggle;
    }
    if (name == "Slider" || name == "Scrollbar") {
        const bool slider = name == "Slider";
        SceneObject* o = Element(name, nullptr, slider ? Vector2{160, 20} : Vector2{160, 20});
        // The slider's track is inset by 5 above and below, so it is 10 high in the 20 high
        // element; the scrollbar's background fills its element.
        AddImage(Stretch(Element("Background", o->GetTransform(), {0, 0}), {0, slider ? 5.0f : 0.0f})->GetSceneObject(), background);
        if (slider) {
            auto* s = o->AddComponent<Slider>();
            SceneObject* fillArea = Stretch(Element("Fill Area", o->GetTransform(), {0, 0}), {10, 5})->GetSceneObject();
            SceneObject* fill = Element("Fill", fillArea->GetTransform(), {10, 0});
            AddImage(fill, standard);
            s->fillRect = RectTransform::Of(*fill);
            // The area is 10 narrower on each side, half the handle's width of 20. The centre of
            // the handle thus travels from x 10 to x 150 and its edges just reach the ends of the
            // 160 wide slider.
            SceneObject* area = Stretch(Element("Handle Slide Area", o->GetTransform(), {0, 0}), {10, 0})->GetSceneObject();
            SceneObject* handle = Element("Handle", area->GetTransform(), {20, 0});
            s->targetGraphic = AddImage(handle, knob, false);
            s->handleRect = RectTransform::Of(*handle);
            return s;
        }
        auto* bar = o->AddComponent<Scrollbar>();
        // The inset of 10 on each side leaves an area of 140 by 0. The handle's size of 20 by 20
        // adds the same amount back, so it has the bar's full height and can reach both ends.
        SceneObject* area = Stretch(Element("Sliding Area", o->GetTransform(), {0, 0}), {10, 10})->GetSceneObject();
        SceneObject* handle = Element("Handle", area->GetTransform(), {20, 20});
        bar->targetGraphic = AddImage(handle, standard);
        bar->handleRect = RectTransform::Of(*handle);
        bar->SetSize(0.2f);
        return bar;
    }
    if (name == "InputField") {
        SceneObject* o = Element("InputField", nullptr, {160, 30});
        AddImage(o, inputField);
        auto* field = o->AddComponent<InputField>();
        SceneObject* placeholder = Element("Placeholder", o->GetTransform(), {0, 0});
        // The placeholder and the typed text use the same inset and alignment, so the one appears
        // exactly where the other will. The placeholder differs by its half transparent colour.
        Stretch(placeholder, {10, 6});
        Text* p = AddText(placeholder, "Enter text...", TextAnchor::MiddleLeft);
        p->SetColor({0.196f, 0.196f, 0.196f, 0.5f});
        SceneObject* text = Element("Text", o->GetTransform(), {0, 0});
        Stretch(text, {10, 6});
        field->textComponent = AddText(text, "", TextAnchor::MiddleLeft);
        field->placeholder = p;
        return field;
    }
    if (name == "Dropdown") {
        SceneObject* o = Element("Dropdown", nullptr, {160, 30});
        AddImage(o, standard);
        auto* d = o->AddComponent<Dropdown>();
        SceneObject* label = Element("Label", o->GetTransform(), {0, 0});
        Stretch(label, {10, 6});
        d->captionText = AddText(label, "", TextAnchor::MiddleLeft);
        SceneObject* arrow = Element("Arrow", o->GetTransform(), {20, 20});
        RectTransform::Of(*arrow)->SetAnchors({1, 0.5f}, {1, 0.5f});
        RectTransform::Of(*arrow)->SetAnchoredPosition({-15, 0});
        AddImage(arrow, dropdown, false);
        SceneObject* tmpl = Element("Template", o->GetTransform(), {0, 150});
        auto* trt = RectTransform::Of(*tmpl);
        // Anchored along the bottom edge with its pivot at the top, the list hangs below the
        // dropdown at the same width. The offset of 2 makes it overlap the edge slightly: it
        // reaches from 2 above the edge to 148 below it.
        trt->SetAnchors({0, 0}, {1, 0});
        trt->SetPivot({0.5f, 1});
        trt->SetAnchoredPosition({0, 2});
        AddImage(tmpl, standard);
        SceneObject* item = Element("Item", tmpl->GetTransform(), {0, 20});
        auto* irt = RectTransform::Of(*item);
        irt->SetAnchors({0, 1}, {1, 1});
        irt->SetPivot({0.5f, 1});
        irt->SetAnchoredPosition({0, 0});
        item->AddComponent<Toggle>();
        SceneObject* itemLabel = Element("Item Label", item->GetTransform(), {0, 0});
        Stretch(itemLabel, {10, 1});
        d->itemText = AddText(itemLabel, "Option", TextAnchor::MiddleLeft);
        d->templateRect = trt;
        // The template is a model for the list and must not show by itself, so it is switched off
        // once its parts are built and assigned.
        tmpl->SetActive(false);
        d->AddOptions(std::vector<std::string>{"Option A", "Option B", "Option C"});
        return d;
    }
    if (name == "ScrollRect") {
        SceneObject* o = Element("Scroll View", nullptr, {200, 200});
        AddImage(o, background);
        auto* scroll = o->AddComponent<ScrollRect>();
        SceneObject* viewport = Element("Viewport", o->GetTransform(), {0, 0});
        auto* vrt = Stretch(viewport);
        AddImage(viewport, mask)->maskable = true;
        viewport->AddComponent<RectMask2D>();
        SceneObject* content = Element("Content", viewport->GetTransform(), {0, 300});
        auto* crt = RectTransform::Of(*content);
        // The content keeps the viewport's width and grows downwards from its top edge. At 300
        // high in a view of 200 it leaves 100 to scroll; the RectMask2D on the viewport clips the
        // rest.
        crt->SetAnchors({0, 1}, {1, 1});
        crt->SetPivot({0, 1});
        crt->SetAnchoredPosition({0, 0});
        scroll->viewport = vrt;
        scroll->SetContent(crt);
        return scroll;
    }
    Debug::LogError(type + " not support");
    return nullptr;
}

// ---- UIFollower

void UIFollower::Awake() { _canvas = GetSceneObject()->GetComponentInParent<Canvas>(); }

// Projects the target plus targetOffset through the main camera, then converts that screen point
// into the canvas rectangle's coordinates. The result is written as this element's local position,
// so it fits when the parent's space matches that of the canvas. Without a target or a main camera
// the element stays where it is, and a point that cannot be placed counts as (0, 0).
void UIFollower::LateUpdate() {
    Transform* t = target.Get();
    const Camera* main = Camera::Main();
    if (!t || !main) return;
    const Vector3 s3 = main->WorldToScreenPoint(t->Position() + targetOffset);
    const Vector2 s{s3.x, s3.y};
    const float dx = s.x - _lastPosition.x, dy = s.y - _lastPosition.y;
    // It moves only on frames in which the target's screen point changed.
    if (dx * dx + dy * dy < 1e-10f) return;
    _lastPosition = s;
    Vector2 local{0, 0};
    if (Canvas* c = _canvas.Get())
        if (const RectTransform* r = RectTransform::Of(*c->GetSceneObject()))
            if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*r, s, CameraOf(*c), local)) local = {0, 0};
    Transform* self = GetTransform();
    if (!isLerp) {
        self->SetLocalPosition({local.x, local.y, 0});
        return;
    }
    // The element covers the fraction f of the remaining distance. With lerpSpeed 5 and a frame of
    // 0.02 s, f is 0.1, and a gap of 100 shrinks to 90. The clamp keeps a long frame from
    // overshooting the target. Any z offset is drawn towards 0 at the same rate.
    const float f = std::clamp(static_cast<float>(Time::DeltaTime()) * lerpSpeed, 0.0f, 1.0f);
    const Vector3 at = self->LocalPosition();
    self->SetLocalPosition({at.x + (local.x - at.x) * f, at.y + (local.y - at.y) * f, at.z + (0 - at.z) * f});
}

// ---- BreatheAnim

void BreatheAnim::Awake() {
    // The scale at this moment is the resting size: the pulse is measured from it and OnDisable
    // returns to it, so a scale set later by other code is lost on the next disable.
    defalutScale = GetTransform()->LocalScale();
    _sequence = Sequence::Create();
    _sequence.AppendInterval(0.05f)
        .Append(Tweening::Scale(*GetTransform(), defalutScale * scaleMagin, 0.8f))
        .AppendInterval(0.05f);
    // One pass lasts 0.05 + 0.8 + 0.05 = 0.9 s and is then played backwards, so a full breath
    // takes 1.8 s with a rest of 0.1 s at each turn. Auto-kill is off because the same sequence is
    // paused and restarted across disables; starting it is left to OnEnable.
    _sequence.SetLoops(-1, LoopType::Yoyo).SetAutoKill(false).SetTarget(this);
    _sequence.Pause();
    _built = true;
}

void BreatheAnim::OnEnable() {
    if (_built && _sequence.IsActive()) _sequence.Restart();
}

void BreatheAnim::OnDisable() {
    // Pausing leaves the scale wherever the pulse had got to, so the resting scale is put back
    // explicitly. The next OnEnable restarts the sequence from its beginning.
    if (_built && _sequence.IsActive()) _sequence.Pause();
    GetTransform()->SetLocalScale(defalutScale);
}

void BreatheAnim::OnDestroy() {
    // The sequence loops without end and does not kill itself, so it has to be ended here, before
    // the transform it scales is gone.
    if (_built && _sequence.IsActive()) _sequence.Kill();
}

// ---- ToggleExtention

void ToggleExtention::Awake() {
    Toggle* toggle = GetSceneObject()->GetComponent<Toggle>();
    if (!toggle) return;
    // The listener hears only later changes, so the current state is painted once by hand.
    Paint(toggle->IsOn());
    // The callback holds a reference that it checks on each call instead of a bare `this`, so a
    // change arriving after this component is gone does nothing.
    Ref<ToggleExtention> self(this);
    m_token = toggle->onValueChanged.AddListener([self](bool on) {
        if (ToggleExtention* e = self.Get()) e->Paint(on);
    });
}

void ToggleExtention::OnDestroy() {
    // The token is set only if Awake found a toggle. The toggle is looked up again because it may
    // have been removed in the meantime.
    if (Toggle* toggle = GetSceneObject()->GetComponent<Toggle>(); toggle && m_token) toggle->onValueChanged.RemoveListener(m_token);
}

void ToggleExtention::Paint(bool isOn) {
    // An unassigned or destroyed label is skipped.
    if (Text* label = Label.Get()) label->SetColor(isOn ? OnLabelColor : OffLabelColor);
}

// ---- ContentSizeFitterEx

void ContentSizeFitterEx::SetOnRectChange(const LuaValue& self, const LuaFunction& func) {
    // There is one slot: a second call replaces the earlier pair. The function and its self are
    // stored together, as OnFittedSizeChanged passes mCaller along with the function.
    mCaller = self;
    mRectChangeFunc = func;
}

void ContentSizeFitterEx::Clear() {
    // Both are dropped, so this component no longer keeps the script's object or function
    // referenced.
    mCaller = LuaValue();
    mRectChangeFunc = LuaFunction();
}

void ContentSizeFitterEx::OnFittedSizeChanged() { CallLogged(mRectChangeFunc, *this, "OnRectChange", mCaller); }

}  // namespace Game::UISystem

namespace Game::UISystem {

void BindUIHelpers() {
    // A static local is initialised once, so further calls register nothing again. If a
    // registration throws, the initialisation counts as not done and the next call runs it anew.
    static const bool done = [] {
        namespace Lua = Engine::Lua;
        // The toolkit's widgets are bound ahead of the classes below, which take its types as
        // arguments and, for ContentSizeFitterEx, derive from one.
        Lua::BindUIWidgets();
        using H = UITransformHelper;
        // Get accepts an object or a transform, and a null transform is passed on as a null
        // object, which gives null. Screen points may be Vector2 or Vector3, with z ignored. The
        // three cached references have a getter only, so scripts can read them but change them
        // just through RefreshCanvas.
        Lua::Class<H>("Game.UISystem.UITransformHelper")
            .Base<Behaviour>()
            .Static("Get", [](SceneObject* go) { return H::Get(go); }, Lua::Names{"go"})
            .Static("Get", [](Transform* t) { return H::Get(t ? t->GetSceneObject() : nullptr); }, Lua::Names{"transform"})
            .Method("RefreshCanvas", &H::RefreshCanvas)
            .Property("CanvasPosition", &H::GetCanvasPosition, &H::SetCanvasPosition)
            .Method("CanvasInverseTransformPoint", &H::CanvasInverseTransformPoint, Lua::Names{"vector"})
            .Method("CanvasTransformPoint", &H::CanvasTransformPoint, Lua::Names{"vector"})
            .Method("transScreenToCanvasPosition", [](const H& h, Vector2 p) { return h.transScreenToCanvasPosition(p); }, Lua::Names{"screenPos"})
            .Method("transScreenToCanvasPosition", [](const H& h, Vector3 p) { return h.transScreenToCanvasPosition({p.x, p.y}); },
                    Lua::Names{"screenPos"})
            .Method("transCanvasToWorldPosition", &H::transCanvasToWorldPosition, Lua::Names{"canvasPos"})
            .Method("transCanvasToScreenPosition", &H::transCanvasToScreenPosition, Lua::Names{"canvasPos"})
            .Static("CaculateWorldBounds", &H::CaculateWorldBounds, Lua::Names{"rect"})
            .Static("CalculateRelativeBounds", &H::CalculateRelativeBounds, Lua::Defaults(static_cast<Transform*>(nullptr)),
                    Lua::Names{"rect", "relativeto"})
            .Property("_canvas", &H::GetCanvas)
            .Property("_canvasLayoutRect", &H::GetCanvasLayoutRect)
            .Property("_canvasCamera", &H::GetCanvasCamera);
        Lua::Class<UITransformUtils>("Game.UISystem.UITransformUtils")
            .Static("SetImgAlpha", &UITransformUtils::SetImgAlpha, Lua::Names{"img", "alpha"})
            .Static("SetTextColor", [](Text* lab, int r, int g, int b) {
                // Negative numbers are raised to 0 first, since converting -1 to unsigned would
                // wrap to a huge value.
                UITransformUtils::SetTextColor(lab, static_cast<unsigned>(std::max(r, 0)), static_cast<unsigned>(std::max(g, 0)), static_cast<unsigned>(std::max(b, 0)));
            }, Lua::Names{"lab", "r", "g", "b"})
            .Static("CreateDefaultUI", [](const LuaValue& type, const LuaValue& resources) {
                std::string name;
                // A type may be given as its name or as a type reference, which supplies its full
                // name. Nil leaves the name empty and so builds the canvas object; anything else
                // raises ArgumentError.
                if (type.Is<std::string>()) name = type.As<std::string>();
                else if (type.Is<Lua::TypeRef>()) name = type.As<Lua::TypeRef>().FullName();
                else if (!type.IsNil()) throw ArgumentError("CreateDefaultUI: expected a type");
                return UITransformUtils::CreateDefaultUI(name, resources);
            }, Lua::Defaults(LuaValue(), LuaValue()), Lua::Names{"type", "resources"});
        // The target is held through a reference object, so it is exposed by a getter and setter
        // that deal in plain transforms; the other members are bound as fields.
        Lua::Class<UIFollower>("Game.UISystem.UIFollower")
            .Base<Behaviour>()
            .Property("target", [](const UIFollower& f) { return f.target.Get(); }, [](UIFollower& f, Transform* t) { f.target = t; })
            .Field("targetOffset", &UIFollower::targetOffset)
            .Field("isLerp", &UIFollower::isLerp)
            .Field("lerpSpeed", &UIFollower::lerpSpeed);
        Lua::Class<BreatheAnim>("Game.UISystem.BreatheAnim").Base<Behaviour>().Field("scaleMagin", &BreatheAnim::scaleMagin);
        // Scripts get the two colours but not Label, which is listed only in the type definition
        // above. Changing a colour takes effect at the next toggle change, when Paint reads it.
        Lua::Class<ToggleExtention>("Game.UISystem.ToggleExtention")
            .Base<Behaviour>()
            .Field("OnLabelColor", &ToggleExtention::OnLabelColor)
            .Field("OffLabelColor", &ToggleExtention::OffLabelColor);
        Lua::Class<ContentSizeFitterEx>("Game.UISystem.ContentSizeFitterEx")
            .Base<ContentSizeFitter>()
            .Method("SetOnRectChange", &ContentSizeFitterEx::SetOnRectChange, Lua::Names{"self", "func"})
            .Method("Clear", &ContentSizeFitterEx::Clear);
        return true;
    }();
    (void)done;
}

}  // namespace Game::UISystem
