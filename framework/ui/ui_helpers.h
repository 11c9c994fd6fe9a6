#pragma once
// Small UI components and helpers the screens and scripts use: canvas-space conversions for an
// element (UITransformHelper), default toolkit controls made in code (UITransformUtils), an
// element that follows a world object on screen (UIFollower), a breathing scale animation
// (BreatheAnim), toggle label colours (ToggleExtention) and a content size fitter that tells a
// script when its size changed (ContentSizeFitterEx).
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/lua/lua.h"
#include "engine/math/bounds.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/tween/tween.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/content_fitters.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"


namespace Game::UISystem {

class UITransformHelper : public Engine::Behaviour {
    VELMORA_TYPE(UITransformHelper, Engine::Behaviour)
public:
    // The element's helper, added (and its canvas looked up) when it has none.
    static UITransformHelper* Get(Engine::SceneObject* go);
    // The nearest canvas at or above the element (inactive ones too), its rectangle and camera.
    void RefreshCanvas();

    Engine::Vector3 GetCanvasPosition() const;
    void SetCanvasPosition(Engine::Vector3 canvasLocal);
    Engine::Vector3 CanvasInverseTransformPoint(Engine::Vector3 world) const;
    Engine::Vector3 CanvasTransformPoint(Engine::Vector3 canvasLocal) const;
    // The screen point in the canvas rectangle's plane (z 0); (0, 0, 0) when it cannot be converted.
    Engine::Vector3 transScreenToCanvasPosition(Engine::Vector2 screenPos) const;
    Engine::Vector3 transCanvasToWorldPosition(Engine::Vector3 canvasPos) const;
    Engine::Vector2 transCanvasToScreenPosition(Engine::Vector3 canvasPos) const;

    // Widens min/max by the world corners of every active element with a graphic in the subtree.
    static void CaculateRect(Engine::RectTransform* rect, Engine::Vector3& minV, Engine::Vector3& maxV);
    static Engine::Bounds CaculateWorldBounds(Engine::RectTransform* rect);
    // The world box with its centre in `relativeto`'s space and its size as a vector there.
    static Engine::Bounds CalculateRelativeBounds(Engine::RectTransform* rect, Engine::Transform* relativeto);

    Engine::Canvas* GetCanvas() const { return _canvas.Get(); }
    Engine::RectTransform* GetCanvasLayoutRect() const { return _canvasLayoutRect.Get(); }
    Engine::Camera* GetCanvasCamera() const { return _canvasCamera.Get(); }

    Engine::Ref<Engine::Canvas> _canvas;
    Engine::Ref<Engine::RectTransform> _canvasLayoutRect;
    Engine::Ref<Engine::Camera> _canvasCamera;
};

class UITransformUtils {
public:
    // Keeps r, g, b; nothing for a null image.
    static void SetImgAlpha(Engine::Image* img, float alpha);
    // The integers as they are (not divided by 255), alpha 1; nothing for a null text.
    static void SetTextColor(Engine::Text* lab, unsigned r, unsigned g, unsigned b);
    // A default control of the type (by its registered or short name; "" or the canvas or scene
    // object type makes a canvas) with the sprites of `resources` ("standard", "background",
    // "inputField", "knob", "checkmark", "dropdown", "mask"); the canvas type returns the canvas,
    // the others their component; other types log "<type> not support" and give null.
    static Engine::Object* CreateDefaultUI(const std::string& type, const Engine::LuaValue& resources);
};

class UIFollower : public Engine::Behaviour {
    VELMORA_TYPE(UIFollower, Engine::Behaviour)
public:
    Engine::Ref<Engine::Transform> target;
    Engine::Vector3 targetOffset;
    bool isLerp = false;
    float lerpSpeed = 10;

    void Awake() override;
    void LateUpdate() override;

private:
    Engine::Ref<Engine::Canvas> _canvas;
    Engine::Vector2 _lastPosition{-1e30f, -1e30f};
};

class BreatheAnim : public Engine::Behaviour {
    VELMORA_TYPE(BreatheAnim, Engine::Behaviour)
public:
    float scaleMagin = 1.1f;
    Engine::Vector3 defalutScale{1, 1, 1};

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    Engine::Sequence _sequence;
    bool _built = false;
};

class ToggleExtention : public Engine::Behaviour {
    VELMORA_TYPE(ToggleExtention, Engine::Behaviour)
public:
    Engine::Ref<Engine::Text> Label;
    Engine::Color OnLabelColor = Engine::Color::White();
    Engine::Color OffLabelColor = Engine::Color::White();

    void Awake() override;
    void OnDestroy() override;

private:
    void Paint(bool isOn);
    int m_token = 0;
};

class ContentSizeFitterEx : public Engine::ContentSizeFitter {
    VELMORA_TYPE(ContentSizeFitterEx, Engine::ContentSizeFitter)
public:
    void SetOnRectChange(const Engine::LuaValue& self, const Engine::LuaFunction& func);
    void Clear();

    Engine::LuaFunction mRectChangeFunc;
    Engine::LuaValue mCaller;

protected:
    void OnFittedSizeChanged() override;
};

void BindUIHelpers();

}  // namespace Game::UISystem
