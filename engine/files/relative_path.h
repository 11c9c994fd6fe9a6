#pragma once
// Names that come from outside (archives, version files) and are joined to a folder.
#include <string_view>

namespace Engine::Files {

// True for a path that stays inside the folder it is joined to: relative, "/"-separated
// segments that are neither empty, "." nor "..", and no backslash, colon (drive letters) or
// control character.
bool IsSafeRelativePath(std::string_view name);

}  // namespace Engine::Files
