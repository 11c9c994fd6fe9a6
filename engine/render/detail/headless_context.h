#pragma once
// A GL ES 3.0 context without a display: EGL on Mesa's surfaceless platform (llvmpipe when no
// GPU is there). Made current on construction.
#include <memory>

namespace Engine {

class HeadlessContext {
public:
    // Throws IOError naming what was tried and why it failed.
    HeadlessContext();
    ~HeadlessContext();
    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;

private:
    void* m_display = nullptr;
    void* m_context = nullptr;
};

}  // namespace Engine
