#pragma once
// A glyph-by-glyph reveal of a text element: a mesh effect that draws the glyphs up to the one
// being revealed and fades that one in, whole or from its left edge to its right, one step per
// frame at most (UpdateMeshTime apart), each glyph taking ceil(EachEffectTime / UpdateMeshTime)
// steps. The text's mesh has 4 vertices per glyph; the vertex stream the effects rewrite has 6
// (top-left, top-right, bottom-right, bottom-right, bottom-left, top-left).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/timer/timer.h"
#include "engine/ui/graphic.h"

namespace Engine {
class Text;
}

namespace Game::UISystem {

enum class TextShowType : int32_t { NULL_ = 0, WHOLE_WORD = 1, LEFT_TO_RIGHT = 2 };

// Rewrites the text's mesh for glyph k (1-based) at step u of its fade.
class WordAlphaEffectBase {
public:
    virtual ~WordAlphaEffectBase() = default;
    void Init(float alphaOffset, int wordUpdateTimes) {
        _alphaOffset = alphaOffset;
        _wordUpdateTimes = wordUpdateTimes;
    }
    virtual void ModifyMesh(Engine::VertexHelper& vh, int currentWordIndex, int updateNum);
    // Sets the alphas of glyph k's six stream vertices.
    virtual void SetColor(std::vector<Engine::UIVertex>& verts, int currentWordIndex, int updateNum) = 0;

    int _wordUpdateTimes = 0;
    float _alphaOffset = 0;

protected:
    // Glyphs 1..lastGlyph as quads (triangles (0, 1, 2), (1, 3, 2)); later ones are not drawn.
    static void RebuildQuads(Engine::VertexHelper& vh, const std::vector<Engine::UIVertex>& stream, int lastGlyph);
};

// Every complete glyph unchanged.
class NullEffect : public WordAlphaEffectBase {
public:
    void ModifyMesh(Engine::VertexHelper& vh, int currentWordIndex, int updateNum) override;
    void SetColor(std::vector<Engine::UIVertex>&, int, int) override {}
};

// Glyph k at alpha a * u; glyphs after it hidden.
class ChangeWholeWordAlpha : public WordAlphaEffectBase {
public:
    void SetColor(std::vector<Engine::UIVertex>& verts, int currentWordIndex, int updateNum) override;
};

// Glyph k's left edge at alpha 2u * a, its right edge at (2u - n) * a, split at the middle so
// the fade runs across the glyph; glyphs after it hidden.
class LeftToRightAlpha : public WordAlphaEffectBase {
public:
    void ModifyMesh(Engine::VertexHelper& vh, int currentWordIndex, int updateNum) override;
    void SetColor(std::vector<Engine::UIVertex>& verts, int currentWordIndex, int updateNum) override;
};

class TextShowAlpha : public Engine::Behaviour, public Engine::IMeshModifier {
    VELMORA_TYPE(TextShowAlpha, Engine::Behaviour)
public:
    float EachEffectTime = 0.02f;
    float UpdateMeshTime = 0.01f;
    TextShowType TextShowMode = TextShowType::NULL_;

    // Restarts the reveal and runs it unless the mode is NULL.
    void Run();
    // Jumps to the end: the next step ends the reveal and calls the completion callback.
    void Stop();
    // Jumps to the end, then after delayTime seconds of game time shows `content` (a new reveal).
    void ChangeContent(const std::string& content, float delayTime = 1);
    void ChangeEffectMode(TextShowType mode);
    void AddCompleteListener(std::function<void()> complete) { _onComplete = std::move(complete); }
    bool IsRunning() const { return _isRunning; }

    void ModifyMesh(Engine::VertexHelper& vh) override;
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    int _currentWordIndex = 1;
    int _updateNum = 0;
    int _wordUpdateTimes = 0;
    float _alphaOffset = 0;
    double _updateWordTime = 0;
    std::string _oldText;
    int initVertexCount = 0;

private:
    void Init();
    Engine::Text* TextComponent();
    void Rebuild();

    bool _isRunning = false;
    Engine::Ref<Engine::Text> _text;
    std::unique_ptr<WordAlphaEffectBase> _wordAlphaEffect;
    std::function<void()> _onComplete;
    Engine::Timer::Id _pendingChange = 0;
};

}  // namespace Game::UISystem
