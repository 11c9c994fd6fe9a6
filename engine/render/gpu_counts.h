#pragma once
// How many GPU objects are alive: textures (render targets included) and shader programs. Every
// one belongs to an asset and goes when the asset's content is released.
namespace Engine {

struct GpuCounts {
    int textures = 0;
    int programs = 0;
};

GpuCounts GpuObjectCounts();

}  // namespace Engine
