/*
 * Reveals a text element glyph by glyph by rewriting its mesh. Update only advances the counters
 * (glyph index and fade step) and marks the text's vertices dirty; the mesh itself changes in
 * ModifyMesh, which passes the fresh vertices to the effect object of the current mode. ModifyMesh
 * also restarts the reveal when the text differs from the last one seen, and records the vertex
 * count from which Update knows the last glyph. Init derives the step count and creates the effect
 * object, so it has to run before an effect is used.
 */
#include "framework/ui/text_show_alpha.h"

#include <algorithm>
#include <cmath>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/type_registry.h"
#include "engine/ui/text.h"

namespace Game::UISystem {

using Engine::UIVertex;
using Engine::VertexHelper;

VELMORA_DEFINE_TYPE(TextShowAlpha, "Game.UISystem.TextShowAlpha") {
    type.Field("EachEffectTime", &TextShowAlpha::EachEffectTime);
    type.Field("UpdateMeshTime", &TextShowAlpha::UpdateMeshTime);
    type.Field("TextShowMode", &TextShowAlpha::TextShowMode);
}

namespace {

constexpr int kStreamPerGlyph = 6;
// Positions in a glyph's six stream vertices.
constexpr int kTL = 0, kTR = 1, kBR = 2, kBL = 4;

// Clamping keeps fade steps outside the range usable: 0.5 gives 128, 1.5 gives 255 and -1 gives 0.
uint8_t Alpha(float a) { return static_cast<uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f)); }

// The bounds check drops writes for a glyph the stream does not have, such as an index past the
// end of a shorter mesh.
void SetAlphaAt(std::vector<UIVertex>& verts, size_t at, float a) {
    if (at < verts.size()) verts[at].color.a = Alpha(a);
}

template <typename T>
T Mid(const T& a, const T& b) {
    return (a + b) * 0.5f;
}

UIVertex Midpoint(const UIVertex& a, const UIVertex& b) {
    UIVertex m;
    m.position = Mid(a.position, b.position);
    m.normal = Mid(a.normal, b.normal);
    m.tangent = Mid(a.tangent, b.tangent);
    // The sums are formed as int, so two channels of 255 do not overflow a byte; the half is cut
    // off, 255 and 0 giving 127.
    m.color = {static_cast<uint8_t>((a.color.r + b.color.r) / 2), static_cast<uint8_t>((a.color.g + b.color.g) / 2),
               static_cast<uint8_t>((a.color.b + b.color.b) / 2), static_cast<uint8_t>((a.color.a + b.color.a) / 2)};
    m.uv0 = Mid(a.uv0, b.uv0);
    m.uv1 = Mid(a.uv1, b.uv1);
    m.uv2 = Mid(a.uv2, b.uv2);
    m.uv3 = Mid(a.uv3, b.uv3);
    return m;
}

int CompleteGlyphs(const std::vector<UIVertex>& stream) { return static_cast<int>(stream.size()) / kStreamPerGlyph; }

}  // namespace

// --- effects

void WordAlphaEffectBase::RebuildQuads(VertexHelper& vh, const std::vector<UIVertex>& stream, int lastGlyph) {
    // The stream is a separate copy, so the helper can be emptied and refilled from it. Each glyph
    // goes from six vertices back to four by leaving out the two duplicates.
    vh.Clear();
    const int glyphs = std::min(lastGlyph, CompleteGlyphs(stream));
    for (int g = 0; g < glyphs; ++g) {
        const UIVertex* s = &stream[static_cast<size_t>(g) * kStreamPerGlyph];
        const int base = vh.CurrentVertCount();
        vh.AddVert(s[kTL]);
        vh.AddVert(s[kTR]);
        vh.AddVert(s[kBL]);
        vh.AddVert(s[kBR]);
        vh.AddTriangle(base, base + 1, base + 2);
        vh.AddTriangle(base + 1, base + 3, base + 2);
    }
}

void WordAlphaEffectBase::ModifyMesh(VertexHelper& vh, int currentWordIndex, int updateNum) {
    std::vector<UIVertex> stream;
    vh.GetUIVertexStream(stream);
    SetColor(stream, currentWordIndex, updateNum);
    RebuildQuads(vh, stream, currentWordIndex);
}

void NullEffect::ModifyMesh(VertexHelper& vh, int, int) {
    std::vector<UIVertex> stream;
    vh.GetUIVertexStream(stream);
    RebuildQuads(vh, stream, CompleteGlyphs(stream));
}

void ChangeWholeWordAlpha::SetColor(std::vector<UIVertex>& verts, int currentWordIndex, int updateNum) {
    // For index 0, which Stop sets on an empty mesh, the offset wraps to a huge size_t and
    // SetAlphaAt ignores the writes.
    const size_t first = static_cast<size_t>(currentWordIndex - 1) * kStreamPerGlyph;
    for (int i = 0; i < kStreamPerGlyph; ++i) SetAlphaAt(verts, first + i, _alphaOffset * static_cast<float>(updateNum));
}

void LeftToRightAlpha::SetColor(std::vector<UIVertex>& verts, int currentWordIndex, int updateNum) {
    const size_t first = static_cast<size_t>(currentWordIndex - 1) * kStreamPerGlyph;
    // The left edge fades in during the first half of the steps, the right edge during the second.
    // With 4 steps and an offset of 0.25, step 1 gives left 0.5 and right -0.5, clamped to 0; step
    // 2 gives 1 and 0; step 3 gives 1.5, clamped to 1, and 0.5.
    const float left = 2.0f * static_cast<float>(updateNum) * _alphaOffset;
    const float right = (2.0f * static_cast<float>(updateNum) - static_cast<float>(_wordUpdateTimes)) * _alphaOffset;
    for (int i : {kTL, kBL, 5}) SetAlphaAt(verts, first + i, left);
    for (int i : {kTR, kBR, 3}) SetAlphaAt(verts, first + i, right);
}

void LeftToRightAlpha::ModifyMesh(VertexHelper& vh, int currentWordIndex, int updateNum) {
    std::vector<UIVertex> stream;
    vh.GetUIVertexStream(stream);
    SetColor(stream, currentWordIndex, updateNum);
    vh.Clear();
    const int glyphs = std::min(currentWordIndex, CompleteGlyphs(stream));
    for (int g = 0; g < glyphs; ++g) {
        const UIVertex* s = &stream[static_cast<size_t>(g) * kStreamPerGlyph];
        const int base = vh.CurrentVertCount();
        vh.AddVert(s[kTL]);
        vh.AddVert(s[kTR]);
        vh.AddVert(s[kBL]);
        vh.AddVert(s[kBR]);
        // The midpoints turn the glyph into two quads, each with its own alpha ramp. Glyphs
        // already revealed are split the same way.
        vh.AddVert(Midpoint(s[kTL], s[kTR]));
        vh.AddVert(Midpoint(s[kBL], s[kBR]));
        vh.AddTriangle(base + 0, base + 4, base + 2);
        vh.AddTriangle(base + 4, base + 5, base + 2);
        vh.AddTriangle(base + 4, base + 1, base + 5);
        vh.AddTriangle(base + 1, base + 3, base + 5);
    }
}

// --- the component

Engine::Text* TextShowAlpha::TextComponent() {
    if (!_text) _text = GetSceneObject()->GetComponent<Engine::Text>();
    return _text.Get();
}

void TextShowAlpha::Awake() { TextComponent(); }

void TextShowAlpha::Init() {
    _updateWordTime = Engine::Time::GameTime();
    _currentWordIndex = 1;
    _updateNum = 0;
    if (UpdateMeshTime <= 0) throw Engine::ArgumentOutOfRangeError("TextShowAlpha: UpdateMeshTime must be positive");
    // The default times give 0.02 / 0.01 = 2 steps and an offset of 0.5. The minimum of 1 keeps an
    // EachEffectTime of 0 from causing a division by zero below.
    _wordUpdateTimes = std::max(1, static_cast<int>(std::ceil(static_cast<double>(EachEffectTime) / UpdateMeshTime)));
    _alphaOffset = 1.0f / static_cast<float>(_wordUpdateTimes);
    switch (TextShowMode) {
        case TextShowType::NULL_: _wordAlphaEffect = std::make_unique<NullEffect>(); break;
        case TextShowType::WHOLE_WORD: _wordAlphaEffect = std::make_unique<ChangeWholeWordAlpha>(); break;
        case TextShowType::LEFT_TO_RIGHT: _wordAlphaEffect = std::make_unique<LeftToRightAlpha>(); break;
        default:
            throw Engine::ArgumentError("TextShowAlpha: unknown TextShowType " + std::to_string(static_cast<int>(TextShowMode)));
    }
    _wordAlphaEffect->Init(_alphaOffset, _wordUpdateTimes);
}

void TextShowAlpha::Rebuild() {
    if (Engine::Text* text = TextComponent()) text->SetVerticesDirty();
}

void TextShowAlpha::Run() {
    Init();
    _isRunning = TextShowMode != TextShowType::NULL_;
    Rebuild();
}

void TextShowAlpha::Stop() {
    _currentWordIndex = initVertexCount / 4;
    _updateNum = _wordUpdateTimes;
    Rebuild();
}

void TextShowAlpha::ChangeContent(const std::string& content, float delayTime) {
    Stop();
    if (_pendingChange) Engine::Timer::Cancel(_pendingChange);
    // The timer can fire after the component is gone, so the callback holds a Ref and tests it.
    Engine::Ref<TextShowAlpha> self(this);
    _pendingChange = Engine::Timer::Once(delayTime, [self, content] {
        if (!self) return;
        self->_pendingChange = 0;
        if (Engine::Text* text = self->TextComponent()) text->SetText(content);
    });
}

void TextShowAlpha::ChangeEffectMode(TextShowType mode) {
    TextShowMode = mode;
    Init();
    Rebuild();
}

void TextShowAlpha::ModifyMesh(VertexHelper& vh) {
    if (!IsActiveAndEnabled()) return;
    // Counted before the effect runs, because the left-to-right effect emits six vertices per
    // glyph and Update divides by 4.
    initVertexCount = vh.CurrentVertCount();
    Engine::Text* text = TextComponent();
    if (text && text->GetText() != _oldText) {
        _oldText = text->GetText();
        // No Rebuild is needed after this: the mesh being built right now already uses the reset
        // counters.
        Init();
        _isRunning = TextShowMode != TextShowType::NULL_;
    }
    if (!_wordAlphaEffect) Init();
    _wordAlphaEffect->ModifyMesh(vh, _currentWordIndex, _updateNum);
}

void TextShowAlpha::Update() {
    if (!_isRunning) return;
    const double now = Engine::Time::GameTime();
    if (now - _updateWordTime <= UpdateMeshTime) return;
    _updateWordTime = now;
    if (_updateNum == _wordUpdateTimes) {
        if (_currentWordIndex < initVertexCount / 4) {
            ++_currentWordIndex;
            _updateNum = 0;
        } else {
            // Cleared before the callback, so a callback that calls Run leaves the new reveal
            // running.
            _isRunning = false;
            if (_onComplete) {
                try {
                    _onComplete();
                } catch (const std::exception& e) {
                    Engine::Debug::LogError(std::string("TextShowAlpha completion: ") + e.what());
                }
            }
        }
    }
    // A new glyph therefore starts at step 1. After the last glyph the step goes one past the end,
    // which the clamp in Alpha absorbs.
    ++_updateNum;
    Rebuild();
}

void TextShowAlpha::OnDestroy() {
    if (_pendingChange) Engine::Timer::Cancel(_pendingChange);
    _pendingChange = 0;
}

}  // namespace Game::UISystem
