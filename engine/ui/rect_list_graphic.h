#pragma once
// A graphic of coloured rectangles in its own local space: an input field draws its selection
// highlight and the underline of composed text with it.
#include <utility>
#include <vector>

#include "engine/ui/graphic.h"

namespace Engine {

class RectListGraphic : public Graphic {
    VELMORA_TYPE(RectListGraphic, Graphic)
public:
    using Quads = std::vector<std::pair<Rect, Color>>;
    // Builds again only when they differ from what it shows.
    void SetQuads(Quads quads);
    const Quads& GetQuads() const { return m_quads; }

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    Quads m_quads;
};

}  // namespace Engine
