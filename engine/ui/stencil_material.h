#pragma once
// Shared stencil variants of materials. Masks and the elements below them ask for a copy of their
// material with a stencil state; elements that ask for the same variant of the same material get
// the same instance, so they keep batching together. A variant lives while someone holds it.
#include <memory>

#include "engine/bundle/asset.h"

namespace Engine {

namespace StencilMaterial {

std::shared_ptr<Material> Add(Material* base, int reference, StencilOp operation, CompareFunction comparison, int colorWriteMask,
                              uint8_t readMask = 255, uint8_t writeMask = 255);
// Variants alive now (tests and statistics).
size_t LiveCount();

}  // namespace StencilMaterial

}  // namespace Engine
