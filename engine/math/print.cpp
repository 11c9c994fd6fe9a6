// Stream output of the small math types, for logs and test failure messages.
#include <ostream>

#include "engine/math/bounds.h"
#include "engine/math/color.h"
#include "engine/math/rect.h"

namespace Engine {

std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "(x:" << r.x << ", y:" << r.y << ", width:" << r.width << ", height:" << r.height << ')';
}
std::ostream& operator<<(std::ostream& os, const Bounds& b) {
    return os << "(center:" << b.center << ", extents:" << b.extents << ')';
}
std::ostream& operator<<(std::ostream& os, Color c) {
    return os << "RGBA(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ')';
}
std::ostream& operator<<(std::ostream& os, Color32 c) {
    return os << "RGBA(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ')';
}

}  // namespace Engine
