#pragma once
// A UI blur over its rectangle: what lies behind it (everything drawn into its target before it:
// the cameras before its canvas, and the UI before it in its canvas) drawn blurred, tinted by its
// colour. The applied intensity (0 clear, 1 fully blurred) sets how far the blur reaches; through
// its first half the blurred image also fades in over the sharp one. At 0 nothing is drawn and
// nothing is captured.
// BeginBlur(speed) raises the intensity to 1 at `speed` per second of game time, EndBlur(speed)
// lowers it to 0; began / value-changed / ended notifications follow the animation (changed with
// each new value, ended when it arrives).
#include "engine/ui/graphic.h"
#include "engine/ui/ui_event.h"

namespace Engine {

class UIBlur : public Graphic {
    VELMORA_TYPE(UIBlur, Graphic)
public:
    float GetIntensity() const { return intensity; }
    // Clamped to [0, 1]; takes effect with ApplyIntensity.
    void SetIntensity(float value);
    // Draws with the intensity set.
    void ApplyIntensity();
    void BeginBlur(float speed);
    void EndBlur(float speed);
    bool IsBlurring() const { return m_speed != 0; }

    void Update() override;
    float BackdropBlur() const override { return m_applied; }

    float intensity = 0;
    UIEvent<> onBlurBegan{"UIBlur.onBlurBegan"};
    UIEvent<float> onBlurChanged{"UIBlur.onBlurChanged"};
    UIEvent<> onBlurEnded{"UIBlur.onBlurEnded"};

protected:
    Material* DefaultMaterialOfElement() const override;
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    float m_applied = 0;
    float m_speed = 0;  // intensity per second, signed; 0 when still
};

}  // namespace Engine
