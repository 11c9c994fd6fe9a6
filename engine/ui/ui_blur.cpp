#include "engine/ui/ui_blur.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/core/type_registry.h"
#include "engine/render/render_system.h"

namespace Engine {

VELMORA_DEFINE_TYPE(UIBlur, "Engine.UI.UIBlur") { type.Field("intensity", &UIBlur::intensity); }

void UIBlur::SetIntensity(float value) { intensity = std::clamp(value, 0.0f, 1.0f); }

void UIBlur::ApplyIntensity() {
    m_applied = intensity;
    SetVerticesDirty();
}

void UIBlur::BeginBlur(float speed) {
    m_speed = speed > 0 ? speed : 0;
    onBlurBegan.Invoke();
    if (m_speed == 0) {  // no speed: at once
        SetIntensity(1);
        ApplyIntensity();
        onBlurChanged.Invoke(intensity);
        onBlurEnded.Invoke();
    }
}

void UIBlur::EndBlur(float speed) {
    m_speed = speed > 0 ? -speed : 0;
    onBlurBegan.Invoke();
    if (m_speed == 0) {
        SetIntensity(0);
        ApplyIntensity();
        onBlurChanged.Invoke(intensity);
        onBlurEnded.Invoke();
    }
}

void UIBlur::Update() {
    if (m_speed == 0) return;
    SetIntensity(intensity + m_speed * Time::DeltaTime());
    ApplyIntensity();
    const bool arrived = m_speed > 0 ? intensity >= 1 : intensity <= 0;
    if (arrived) m_speed = 0;
    onBlurChanged.Invoke(intensity);
    if (arrived) onBlurEnded.Invoke();
}

Material* UIBlur::DefaultMaterialOfElement() const {
    static const std::shared_ptr<Material> material = DefaultMaterial("UI/Blur");
    return material.get();
}

void UIBlur::OnPopulateMesh(VertexHelper& vh) {
    // The blurred image fades in over the sharp one through the first half of the intensity
    // (a small image's short blur would show its coarseness at once), then reaches on.
    const auto a = static_cast<uint8_t>(std::lround(static_cast<float>(color.ToColor32().a) * std::min(1.0f, 2 * m_applied)));
    // Nothing to show: no mesh, so the canvas neither captures nor draws anything for it.
    if (m_applied <= 0 || a == 0) {
        vh.Clear();
        return;
    }
    Graphic::OnPopulateMesh(vh);
    for (int i = 0; i < vh.CurrentVertCount(); ++i) {
        UIVertex v;
        vh.PopulateUIVertex(v, i);
        v.color.a = a;
        vh.SetUIVertex(v, i);
    }
}

}  // namespace Engine
